// Polygon fills on one-bit and 32-bit surfaces, scan line by scan line: the pixels the
// painter fills (its aliased rule: an edge crosses row y at its x at y + 0.5,
// in 16.16 fixed point with the slope cut to 16 bits of fraction, a pixel
// taken from the crossing's x + 0.5 on), computed here because on a byte
// surface the painter hands long span batches to worker threads, which
// costs more in wake-ups than the fill itself, and on a colour surface the
// painter's set-up costs more than a small fill (a wire's arrow head).
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/gdisurface.h"

namespace {

// Coordinates up to this keep the fixed-point products in 64 bits.
constexpr int kExactCoord = 1 << 20;

struct Crossings {
  std::vector<int> start, x;
};

// The painter's own fill, for coordinates beyond the exact range.
void painterFill(QImage& mask, const GdiPoint* pts, int n, const GdiRect& bound, uint8_t pixel) {
  QPolygon poly;
  poly.reserve(n);
  for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRect(QRect(bound.left, bound.top, bound.right - bound.left, bound.bottom - bound.top));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(pixel, pixel, pixel));
  p.drawPolygon(poly, Qt::OddEvenFill);
}

// Calls f(row, pixel) for each row an edge crosses within [top, bottom]; the
// pixel is kept within [left, right + 1].
template <class F>
void edgeCrossings(GdiPoint a, GdiPoint b, const GdiRect& bound, F f) {
  if (a.y == b.y) return;
  if (a.y > b.y) std::swap(a, b);
  const int top = std::max(bound.top, a.y), bottom = std::min(bound.bottom - 1, b.y - 1);
  if (top > bottom) return;
  const int64_t lo = int64_t{bound.left} << 16, hi = int64_t{bound.right} << 16;
  const int64_t ax = (int64_t{a.x} << 16) + 0x8000;  // x + 0.5
  if (a.x == b.x) {
    const int px = static_cast<int>(std::clamp(ax, lo, hi) >> 16);
    for (int y = top; y <= bottom; ++y) f(y, px);
    return;
  }
  const auto slope = static_cast<int64_t>(static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y) * 65536.0);
  int64_t x = ax + ((slope * ((int64_t{top - a.y} << 16) + 0x8000)) >> 16);
  for (int y = top; y <= bottom; ++y, x += slope) f(y, static_cast<int>(std::clamp(x, lo, hi) >> 16));
}

}  // namespace

namespace {

// The spans of the polygon's rows within bound, each handed to span(y, x0,
// x1) with x1 past its end.
template <class F>
void spansOf(const GdiPoint* pts, int n, const GdiRect& bound, F span) {
  // Crossings bucketed by row: counted, then placed.
  static thread_local Crossings c;
  const int rows = bound.bottom - bound.top;
  c.start.assign(static_cast<size_t>(rows) + 1, 0);
  for (int i = 0; i < n; ++i) {
    edgeCrossings(pts[i], pts[(i + 1) % n], bound, [&](int y, int) { ++c.start[static_cast<size_t>(y - bound.top) + 1]; });
  }
  for (size_t r = 1; r < c.start.size(); ++r) c.start[r] += c.start[r - 1];
  c.x.resize(static_cast<size_t>(c.start.back()));
  for (int i = 0; i < n; ++i) {
    edgeCrossings(pts[i], pts[(i + 1) % n], bound,
                  [&](int y, int px) { c.x[static_cast<size_t>(c.start[static_cast<size_t>(y - bound.top)]++)] = px; });
  }
  // start[r] now ends row r's crossings; alternate fill between pairs.
  size_t from = 0;
  for (int r = 0; r < rows; ++r) {
    const auto to = static_cast<size_t>(c.start[static_cast<size_t>(r)]);
    int* first = c.x.data() + from;
    int* last = c.x.data() + to;
    std::sort(first, last);
    for (int* p = first; p + 1 < last; p += 2) {
      if (p[1] > p[0]) span(bound.top + r, p[0], p[1]);
    }
    from = to;
  }
}

template <class T>
void fillSpan(uchar* bits, qsizetype stride, int y, int x0, int x1, T pixel) {
  T* row = reinterpret_cast<T*>(bits + stride * y);
  std::fill(row + x0, row + x1, pixel);
}

// The rows of the polygon within bound, filled with pixel (T one pixel).
template <class T>
void fillRows(QImage& img, const GdiPoint* pts, int n, const GdiRect& bound, T pixel) {
  uchar* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  spansOf(pts, n, bound, [&](int y, int x0, int x1) { fillSpan(bits, stride, y, x0, x1, pixel); });
}

// A wire's arrow head is one of a few shapes drawn at many places. Where a
// polygon lies whole inside its bound, the rule above gives the same spans
// wherever it is moved by whole pixels (every crossing is its edge's upper
// end plus a sum of slopes, nothing clipped): the spans of the last such
// polygon are kept relative to its first point, and the next one of the
// same shape is filled from them.
class KeptSpans {
 public:
  // Whether the polygon lies inside bound with a pixel to spare on each side
  // (no crossing reaches the bound, whatever the slopes' rounding).
  static bool whollyInside(const GdiPoint* pts, int n, const GdiRect& bound) {
    for (int i = 0; i < n; ++i) {
      if (pts[i].x - 1 < bound.left || pts[i].x + 2 > bound.right || pts[i].y < bound.top ||
          pts[i].y > bound.bottom) {
        return false;
      }
    }
    return true;
  }
  bool sameShape(const GdiPoint* pts, int n) const {
    if (static_cast<size_t>(n) != shape_.size()) return false;
    for (int i = 0; i < n; ++i) {
      if (pts[i].x - pts[0].x != shape_[i].x || pts[i].y - pts[0].y != shape_[i].y) return false;
    }
    return true;
  }
  void keep(const GdiPoint* pts, int n) {
    shape_.clear();
    spans_.clear();
    for (int i = 0; i < n; ++i) shape_.push_back({pts[i].x - pts[0].x, pts[i].y - pts[0].y});
  }
  void add(GdiPoint origin, int y, int x0, int x1) {
    spans_.push_back({y - origin.y, x0 - origin.x, x1 - origin.x});
  }
  void fill(QImage& img, GdiPoint origin, uint32_t pixel) const {
    uchar* bits = img.bits();
    const qsizetype stride = img.bytesPerLine();
    for (const Span& s : spans_) fillSpan(bits, stride, origin.y + s.dy, origin.x + s.x0, origin.x + s.x1, pixel);
  }

 private:
  struct Span {
    int dy, x0, x1;
  };
  std::vector<GdiPoint> shape_;
  std::vector<Span> spans_;
};

// Only the rows between the polygon's least and greatest y have crossings:
// the row tables need not span the whole surface (a small arrow on a page).
GdiRect rowsOf(const GdiPoint* pts, int n, GdiRect bound) {
  int top = pts[0].y, bottom = pts[0].y;
  for (int i = 1; i < n; ++i) {
    top = std::min(top, pts[i].y);
    bottom = std::max(bottom, pts[i].y);
  }
  bound.top = std::max(bound.top, top);
  bound.bottom = std::min(bound.bottom, bottom);
  return bound;
}

bool exactRange(const GdiPoint* pts, int n) {
  for (int i = 0; i < n; ++i) {
    if (std::abs(pts[i].x) > kExactCoord || std::abs(pts[i].y) > kExactCoord) return false;
  }
  return true;
}

}  // namespace

void gdiFillMaskPolygon(QImage& mask, const GdiPoint* pts, int n, const std::optional<GdiRect>& clip,
                        uint8_t pixel) {
  if (n < 2 || mask.isNull()) return;
  GdiRect bound{0, 0, mask.width(), mask.height()};
  if (clip) bound = gdiIntersect(bound, *clip);
  if (bound.right <= bound.left || bound.bottom <= bound.top) return;
  if (!exactRange(pts, n)) {
    painterFill(mask, pts, n, bound, pixel);
    return;
  }
  const GdiRect rows = rowsOf(pts, n, bound);
  if (rows.bottom > rows.top) fillRows<uint8_t>(mask, pts, n, rows, pixel);
}

bool gdiFillPolygonRgb32(QImage& img, const GdiPoint* pts, int n, const GdiRect& bound, uint32_t pixel) {
  if (img.format() != QImage::Format_RGB32 || !exactRange(pts, n)) return false;
  if (n < 2) return true;
  const GdiRect whole = gdiIntersect(bound, GdiRect{0, 0, img.width(), img.height()});
  const GdiRect within = rowsOf(pts, n, whole);
  if (within.right <= within.left || within.bottom <= within.top) return true;
  if (!KeptSpans::whollyInside(pts, n, whole)) {
    fillRows<uint32_t>(img, pts, n, within, pixel);
    return true;
  }
  static thread_local KeptSpans kept;
  if (!kept.sameShape(pts, n)) {
    kept.keep(pts, n);
    spansOf(pts, n, within, [&](int y, int x0, int x1) { kept.add(pts[0], y, x0, x1); });
  }
  kept.fill(img, pts[0], pixel);
  return true;
}
