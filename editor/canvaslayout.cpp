#include "editor/canvaslayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/fncblkdef.h"

namespace {

constexpr int64_t kLogicColumn = 6400;  // width of a logic block column
constexpr int64_t kIoColumn = 4800;     // width of an I/O column and height of its rows
constexpr double kUnitSpan = 100000.0;
constexpr double kScaledBase = 800.0;  // pixels per 100000 units at factor 1
constexpr int64_t kUnitsPerPixel = 125;  // at zoom 100

// The contents report 32-bit extents, never below 0; project data may say
// anything, so keep them there and the products below fit 64 bits.
int64_t extent(int64_t v) { return std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()); }

// The factor's unit as the scaled drawing tools take it, or 0 when unusable.
int32_t unitOf(double scale) {
  const double v = kScaledBase / scale;
  if (!std::isfinite(v) || v < 1.0 || v >= 2147483648.0) return 0;
  return static_cast<int32_t>(v);
}

// The widest image whose height for the page (at least the window's) keeps
// within the largest side and the pixel budget.
int64_t widestImage(int64_t W, int64_t H, int64_t minHeight) {
  double w = kCanvasMaxSide;
  w = std::min(w, static_cast<double>(kCanvasMaxSide) * static_cast<double>(W) / static_cast<double>(H) + 1.0);
  w = std::min(w, std::sqrt(static_cast<double>(kCanvasPixelBudget) * static_cast<double>(W) / static_cast<double>(H)) + 1.0);
  if (minHeight > 0) w = std::min(w, static_cast<double>(kCanvasPixelBudget / minHeight));
  int64_t n = static_cast<int64_t>(std::max(w, 0.0));
  // The bounds above are approximate; step down to the exact one.
  while (n > 0) {
    const int64_t h = std::max(n * H / W, minHeight);
    if (h <= kCanvasMaxSide && n * h <= kCanvasPixelBudget) break;
    --n;
  }
  return n;
}

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t blockColumnWidth(int32_t type) { return (blockTypeFlagsOf(type) & 3) != 0 ? kIoColumn : kLogicColumn; }

double fitScale(int64_t units, int64_t pixels) {
  if (units < 1 || pixels < 1) return 0.0;
  return static_cast<double>(units) * kScaledBase / (kUnitSpan * static_cast<double>(pixels));
}

int64_t canvasPageWidth(const CanvasExtents& e) {
  return std::max(extent(e.maxLogicX) + kLogicColumn + kIoColumn, extent(e.pageWidth));
}

int64_t canvasPageHeight(const CanvasExtents& e, int64_t bottomMargin) {
  return std::max(extent(e.maxLogicY) + extent(bottomMargin),
                  extent(e.maxIoRow) * kIoColumn + kIoColumn + kPageTopMargin);
}

CanvasLayout layoutCanvas(const CanvasExtents& e, int32_t zoom, int32_t clientWidth, int32_t clientHeight) {
  CanvasLayout L;
  const int64_t W = canvasPageWidth(e);
  const int64_t H = canvasPageHeight(e);
  L.pageWidth = W;
  L.pageHeight = H;
  if (clientWidth < 1) return L;
  const int64_t minHeight = std::clamp<int64_t>(clientHeight, 0, kCanvasMaxSide);

  // The width and scale the zoom asks for; the fitted scales are computed
  // in floating point (integer arithmetic truncated them to 0 for a page
  // under 100000 units).
  double want = 0.0;
  double scale = 0.0;
  if (zoom > 0) {
    // zoom / 100 x W / 125 pixels, truncated; exact in 64 bits.
    want = static_cast<double>(static_cast<int64_t>(zoom) * W / (100 * kUnitsPerPixel));
    scale = 100.0 / zoom;
  } else {
    want = clientWidth;
    scale = fitScale(W, clientWidth);
    if (zoom < 0 && clientHeight > 0) scale = std::max(scale, fitScale(H, clientHeight));
  }

  const int64_t widest = widestImage(W, H, minHeight);
  int64_t w = static_cast<int64_t>(std::min(want, static_cast<double>(widest)));
  if (static_cast<double>(w) < want) {
    // Lower the zoom until the page fits the smaller image.
    L.reduced = true;
    scale = std::max(scale, fitScale(W, std::max<int64_t>(w, 1)));
  }
  if (w < 1) return L;
  const int64_t h = std::max(w * H / W, minHeight);
  if (h < 1) return L;
  L.width = static_cast<int32_t>(w);
  L.height = static_cast<int32_t>(h);
  L.scale = scale;
  L.unit = unitOf(scale);
  L.ok = L.unit > 0;
  return L;
}

void IoRowMarks::Mark(int64_t row) {
  if (row >= 0 && row < static_cast<int64_t>(rows_.size())) rows_[static_cast<size_t>(row)] = true;
}

bool IoRowMarks::IsMarked(int64_t row) const {
  return row >= 0 && row < static_cast<int64_t>(rows_.size()) && rows_[static_cast<size_t>(row)];
}

int32_t canvasChannel(int32_t channel, int32_t deviceType) {
  if (deviceType == 19) return clamp32(int64_t{channel} + 1000012);
  if (deviceType == 20 || deviceType == 22) return clamp32(int64_t{channel} + 100011);
  return channel;
}
