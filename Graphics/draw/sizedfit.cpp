/*
 * Fits an area into a window and derives the unit that scales design lengths to pixels. Both fit
 * functions fill a local result and copy it to out only on success, so a false return leaves out
 * untouched. The two conversions take such a unit and saturate at the 32-bit limits.
 */
#include "Graphics/draw/sizedfit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kUnitSpan = 100000;
constexpr double kScaledBase = 800.0;

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool usableFactor(double f) { return std::isfinite(f) && f > 0.0; }

// A unit from a double, or 0 when it is not within 1 .. 2^31 - 1.
int32_t unitOf(double v) {
  // The range is tested before the cast, because converting an out-of-range double to an integer
  // is undefined.
  if (!std::isfinite(v) || v < 1.0 || v >= 2147483648.0) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace

bool fitSizedArea(int32_t W, int32_t H, int32_t a, int32_t b, double scale, SizedFit& out) {
  if (W < 1 || H < 1 || a < 1 || b < 1 || !usableFactor(scale)) return false;
  SizedFit f;
  f.windowWidth = f.fittedWidth = W;
  f.windowHeight = f.fittedHeight = H;
  if (a >= b) {
    // At 16 : 9, 800 x 600 gives d = 450, centred with 75 pixels above; 800 x 300 also gives 450,
    // which is too high, so the width shrinks to 533 with 133 at the left.
    int64_t d = static_cast<int64_t>(W) * b / a;  // the height that fits at full width
    f.unit = unitOf(static_cast<double>(std::min<int64_t>(H, d)) * scale);
    if (d > H) {
      f.fittedWidth = static_cast<int32_t>(static_cast<int64_t>(H) * a / b);
      f.offsetX = (W - f.fittedWidth) / 2;
    } else {
      f.fittedHeight = static_cast<int32_t>(d);
      f.offsetY = static_cast<int32_t>((H - d) / 2);
    }
  } else {
    int64_t d = static_cast<int64_t>(H) * a / b;  // the width that fits at full height
    f.unit = unitOf(static_cast<double>(std::min<int64_t>(W, d)) * scale);
    if (d > W) {
      f.fittedHeight = static_cast<int32_t>(static_cast<int64_t>(W) * b / a);
      f.offsetY = (H - f.fittedHeight) / 2;
    } else {
      f.fittedWidth = static_cast<int32_t>(d);
      f.offsetX = static_cast<int32_t>((W - d) / 2);
    }
  }
  // Also catches extreme ratios whose shorter side rounds down to 0.
  if (f.unit < 1) return false;
  out = f;
  return true;
}

bool fitSizedScaled(int32_t W, int32_t H, double factor, SizedFit& out) {
  if (W < 1 || H < 1 || !usableFactor(factor)) return false;
  SizedFit f;
  f.windowWidth = f.fittedWidth = W;
  f.windowHeight = f.fittedHeight = H;
  f.unit = unitOf(kScaledBase / factor);
  if (f.unit < 1) return false;
  out = f;
  return true;
}

// 50000 units at unit 450 give (22500000 + 50000) / 100000 = 225 pixels.
int32_t sizedToPixels(int64_t u, int32_t unit) {
  // |u| < 2^32 after the 32-bit callers, unit < 2^31: the product fits 64 bits.
  return clamp32((u * unit + kUnitSpan / 2) / kUnitSpan);
}

// The way back: 225 pixels at unit 450 give 50000 units. A unit below 1 yields 0, which also
// avoids dividing by zero.
int32_t sizedToUnits(int64_t p, int32_t unit) {
  if (unit < 1) return 0;
  return clamp32((p * kUnitSpan + unit / 2) / unit);
}
