/*
 * Builds the shapes for one size at construction, then draws a kind by adding the position to its
 * points and passing them to Polygon, which uses the pen and brush already selected in the DC.
 */
#include "Graphics/arrowgraphics.h"

#include <new>

#include "Graphics/draw/arrowshapes.h"

namespace {

class ArrowGraphicsImpl final : public ArrowGraphics {
 public:
  explicit ArrowGraphicsImpl(int n) { buildArrowShapes(n, shapes_); }
  void Draw(GdiDC* dc, int kind, int x, int y) override {
    if (!dc || kind < 1 || kind > 8) return;
    const ArrowShape& s = shapes_[kind];
    GdiPoint pts[kArrowMaxPoints];
    for (int i = 0; i < s.count; ++i) pts[i] = {s.x[i] + x, s.y[i] + y};
    dc->Polygon(pts, s.count);
  }
  // The table is indexed directly, so kind must be 0 to 8.
  int GetWidth(int kind) override { return shapes_[kind].xExtent; }
  int GetHeight(int kind) override { return shapes_[kind].yExtent; }

 private:
  ArrowShape shapes_[kArrowKinds];
};

}  // namespace

ArrowGraphics* createArrowGraphics(int n) { return new (std::nothrow) ArrowGraphicsImpl(n); }
