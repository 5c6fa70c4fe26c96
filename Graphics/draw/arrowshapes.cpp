/*
 * Derives a few integer measures from the size in 64 bits, composes the arrow and head outlines
 * from them, and narrows the numbers to 32 bits only on storing them.
 */
#include "Graphics/draw/arrowshapes.h"

#include <algorithm>
#include <initializer_list>

namespace {

// xy holds x, y pairs; the full arrows use all seven points, so a longer outline needs a larger
// kArrowMaxPoints.
void set(ArrowShape& s, std::initializer_list<int64_t> xy, int64_t xExt, int64_t yExt) {
  s.count = static_cast<int>(xy.size() / 2);
  int i = 0;
  for (auto it = xy.begin(); it != xy.end(); it += 2, ++i) {
    s.x[i] = static_cast<int32_t>(it[0]);
    s.y[i] = static_cast<int32_t>(it[1]);
  }
  s.xExtent = static_cast<int32_t>(xExt);
  s.yExtent = static_cast<int32_t>(yExt);
}

}  // namespace

// The origin is the middle of the tail for kinds 1 and 3 and the tip for kinds 2 and 4 to 8.
void buildArrowShapes(int n, ArrowShape (&out)[kArrowKinds]) {
  // Sixty-four bits: 19 * r passes 2^31 for the largest sizes.
  const int64_t r = (static_cast<int64_t>(n) - 1) / 2;       // half the breadth of a head
  const int64_t W = 2 * r + 1;
  // For n = 15, r is 7, W 15, h 2, d 19 and E 26; n = 16 gives the same.
  const int64_t h = std::max<int64_t>(2 * ((r - 1) / 3) + 1, 1) / 2;  // half the breadth of a shaft
  const int64_t d = 19 * r / 7;                                // shaft length
  const int64_t E = r + d;
  set(out[0], {}, E, W);
  set(out[1], {0, h, d, h, d, r, E, 0, d, -r, d, -h, 0, -h}, E, W);
  set(out[2], {0, 0, r, r, r, h, E, h, E, -h, r, -h, r, -r}, E, W);
  set(out[3], {h, 0, h, d, r, d, 0, E, -r, d, -h, d, -h, 0}, W, E);
  set(out[4], {0, 0, r, r, h, r, h, E, -h, E, -h, r, -r, r}, W, E);
  set(out[5], {0, 0, -r, -r, -r, r}, 2 * r, 2 * r);
  set(out[6], {0, 0, r, r, r, -r}, 2 * r, 2 * r);
  set(out[7], {0, 0, r, r, -r, r}, 2 * r, 2 * r);
  set(out[8], {0, 0, -r, -r, r, -r}, 2 * r, 2 * r);
}
