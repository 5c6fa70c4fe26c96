#include "platform/gdi/gdisurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

QPen qPenOf(const GdiPen* pen, ColorRef color) {
  if (!pen || pen->isNull()) return QPen(Qt::NoPen);
  if (pen->width <= 1) return QPen(qColorOf(color), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  return QPen(qColorOf(color), pen->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QBrush qBrushOf(const GdiBrush* brush, ColorRef color) {
  if (!brush || brush->hollow) return QBrush(Qt::NoBrush);
  return QBrush(qColorOf(color));
}

GdiRect gdiIntersect(const GdiRect& a, const GdiRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

std::vector<GdiPoint> gdiLinePoints(GdiPoint a, GdiPoint b) {
  std::vector<GdiPoint> pts;
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  pts.reserve(static_cast<size_t>(std::max(dx, -dy)));
  while (x != b.x || y != b.y) {
    pts.push_back({x, y});
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return pts;
}

uint32_t gdiGetPixel(const QImage& img, GdiFormat f, int x, int y) {
  const uint8_t* row = img.constScanLine(y);
  switch (f) {
    case GdiFormat::Rgb555: return reinterpret_cast<const uint16_t*>(row)[x];
    case GdiFormat::Mono: return row[x];
    default: return reinterpret_cast<const uint32_t*>(row)[x];
  }
}

void gdiPutPixel(QImage& img, GdiFormat f, int x, int y, uint32_t p) {
  uint8_t* row = img.scanLine(y);
  switch (f) {
    case GdiFormat::Rgb555: reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(p); break;
    case GdiFormat::Mono: row[x] = static_cast<uint8_t>(p); break;
    default: reinterpret_cast<uint32_t*>(row)[x] = p; break;
  }
}

void gdiFillImage(QImage& img, GdiFormat f, GdiRect r, ColorRef c) {
  r = gdiIntersect(r, GdiRect{0, 0, img.width(), img.height()});
  if (r.right <= r.left || r.bottom <= r.top) return;
  uint32_t p = gdiPixelOf(f, c);
  // Rows are addressed from the first one: scanLine() checks for sharing on every call.
  uint8_t* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* row = bits + stride * y;
    switch (f) {
      case GdiFormat::Rgb555:
        std::fill(reinterpret_cast<uint16_t*>(row) + r.left, reinterpret_cast<uint16_t*>(row) + r.right,
                  static_cast<uint16_t>(p));
        break;
      case GdiFormat::Mono: std::fill(row + r.left, row + r.right, static_cast<uint8_t>(p)); break;
      default:
        std::fill(reinterpret_cast<uint32_t*>(row) + r.left, reinterpret_cast<uint32_t*>(row) + r.right, p);
        break;
    }
  }
}

namespace {

// Widens [lo, hi] by the part of row dy (relative to a disc's centre cx) inside the disc.
void discSpan(double cx, double dy, double r, double& lo, double& hi) {
  if (dy * dy >= r * r) return;
  const double half = std::sqrt(r * r - dy * dy);
  lo = std::min(lo, cx - half), hi = std::max(hi, cx + half);
}

// Rounding of values within the int range without a library call.
inline int ceilToInt(double v) {
  const int i = static_cast<int>(v);
  return i < v ? i + 1 : i;
}
inline int floorToInt(double v) {
  const int i = static_cast<int>(v);
  return i > v ? i - 1 : i;
}

}  // namespace

void gdiFillCapsule(QImage& img, GdiPoint a, GdiPoint b, int width, GdiRect bound, uint8_t pixel) {
  const double r = width / 2.0;
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy, rl = r * std::sqrt(len2);
  if (len2 == 0) return;  // as the painter: a line without length paints nothing
  const int reach = static_cast<int>(std::ceil(r));
  const int top = std::max(bound.top, std::min(a.y, b.y) - reach);
  const int bottom = std::min(bound.bottom, std::max(a.y, b.y) + reach + 1);
  if (top >= bottom) return;
  // Rows are addressed from the first one: scanLine() checks for sharing on every call.
  uint8_t* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  const double invDx = dx != 0 ? 1.0 / dx : 0.0, invDy = dy != 0 ? 1.0 / dy : 0.0;
  // An upright line between its end discs is one span a row.
  const int upFrom = dx == 0 ? std::min(a.y, b.y) + reach : 0, upTo = dx == 0 ? std::max(a.y, b.y) - reach : -1;
  const int upX0 = ceilToInt(std::max(a.x - r, static_cast<double>(bound.left)));
  const int upX1 = std::min(bound.right, floorToInt(std::min(a.x + r, static_cast<double>(bound.right))) + 1);
  for (int y = top; y < bottom; ++y) {
    if (y >= upFrom && y <= upTo) {
      if (upX0 < upX1) std::memset(bits + stride * y + upX0, pixel, static_cast<size_t>(upX1 - upX0));
      continue;
    }
    const double ry = y - a.y;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    discSpan(a.x, ry, r, lo, hi);
    discSpan(b.x, y - b.y, r, lo, hi);
    // The body: within r of the line and between the perpendiculars at the ends.
    double bl = -HUGE_VAL, bh = HUGE_VAL;
    if (dx == 0) {
      // Upright: the body is the same span on every row between the ends.
      bl = ry * dy < 0 || ry * dy > len2 ? HUGE_VAL : -r;
      bh = r;
    } else {
      // Multiplications by the inverses: a row costs no division.
      if (dy != 0) {
        double u = (dx * ry - rl) * invDy, v = (dx * ry + rl) * invDy;
        bl = std::min(u, v), bh = std::max(u, v);
      } else if (std::abs(dx * ry) >= rl) {
        bl = HUGE_VAL;
      }
      double u = -ry * dy * invDx, v = (len2 - ry * dy) * invDx;
      bl = std::max(bl, std::min(u, v)), bh = std::min(bh, std::max(u, v));
    }
    if (bl < bh) lo = std::min(lo, a.x + bl), hi = std::max(hi, a.x + bh);
    if (!(lo < hi)) continue;
    // Limited to the bound first, so the conversions stay in range.
    const int x0 = ceilToInt(std::max(lo, static_cast<double>(bound.left)));
    const int x1 = std::min(bound.right, floorToInt(std::min(hi, static_cast<double>(bound.right))) + 1);
    if (x0 < x1) std::memset(bits + stride * y + x0, pixel, static_cast<size_t>(x1 - x0));
  }
}
