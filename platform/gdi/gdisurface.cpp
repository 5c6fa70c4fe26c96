/*
 * Turns GDI pens and brushes into Qt ones, steps out one-pixel lines, and reads, writes and fills
 * raw pixels in the three formats. The single-pixel calls check no bounds and need a format that
 * matches the image's pixel size, whereas the fill clips to the image first. A missing, null or
 * hollow object gives a Qt pen or brush that paints nothing.
 */
#include "platform/gdi/gdisurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

QPen qPenOf(const GdiPen* pen, ColorRef color) {
  if (!pen || pen->isNull()) return QPen(Qt::NoPen);
  // Widths of 0 and below also draw one pixel wide.
  if (pen->width <= 1) return QPen(qColorOf(color), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  return QPen(qColorOf(color), pen->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QBrush qBrushOf(const GdiBrush* brush, ColorRef color) {
  if (!brush || brush->hollow) return QBrush(Qt::NoBrush);
  return QBrush(qColorOf(color));
}

GdiRect gdiIntersect(const GdiRect& a, const GdiRect& b) {
  // Rectangles that do not overlap give right <= left or bottom <= top, which the caller must test
  // for.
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
    // Both tests use the error from before either step, so x and y can move together: (0, 0) to
    // (3, 1) yields (0, 0), (1, 0), (2, 1).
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
  // One loop a format: a narrow band (a picked wire) is many short rows.
  const int n = r.right - r.left;
  // The cast picks the template's pixel type and with it the element size: 2, 1 or 4 bytes.
  switch (f) {
    case GdiFormat::Rgb555: gdiFillBand(bits, stride, r.top, r.bottom, r.left, n, static_cast<uint16_t>(p)); break;
    case GdiFormat::Mono: gdiFillBand(bits, stride, r.top, r.bottom, r.left, n, static_cast<uint8_t>(p)); break;
    default: gdiFillBand(bits, stride, r.top, r.bottom, r.left, n, static_cast<uint32_t>(p)); break;
  }
}
