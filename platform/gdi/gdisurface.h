// Pixel and painter helpers shared by the context's sources.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPen>
#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/gdi/gdiobjects.h"

inline QColor qColorOf(ColorRef c) { return QColor(refRed(c), refGreen(c), refBlue(c)); }
// The painter pen of a GDI pen: none for the null pen, round caps and joins when wide.
QPen qPenOf(const GdiPen* pen, ColorRef color);
QBrush qBrushOf(const GdiBrush* brush, ColorRef color);

GdiRect gdiIntersect(const GdiRect& a, const GdiRect& b);
// The points of a one-pixel line from a to b, b itself left out.
std::vector<GdiPoint> gdiLinePoints(GdiPoint a, GdiPoint b);

uint32_t gdiGetPixel(const QImage& img, GdiFormat f, int x, int y);
void gdiPutPixel(QImage& img, GdiFormat f, int x, int y, uint32_t pixel);
// Rows top..bottom-1 of pixels of type T, n pixels from column l: a narrow
// band (a vertical wire, a pick band) with a loop of its own width, so a row
// costs its few stores and no call; a wide one row by row with fill.
template <class T>
void gdiFillBand(uint8_t* bits, qsizetype stride, int top, int bottom, int l, int n, T pixel) {
  auto rows = [&](auto width) {
    for (int y = top; y < bottom; ++y) {
      T* row = reinterpret_cast<T*>(bits + stride * y) + l;
      for (int i = 0; i < decltype(width)::value; ++i) row[i] = pixel;
    }
  };
  switch (n) {
    case 1: rows(std::integral_constant<int, 1>{}); break;
    case 2: rows(std::integral_constant<int, 2>{}); break;
    case 3: rows(std::integral_constant<int, 3>{}); break;
    case 4: rows(std::integral_constant<int, 4>{}); break;
    case 5: rows(std::integral_constant<int, 5>{}); break;
    case 6: rows(std::integral_constant<int, 6>{}); break;
    default:
      for (int y = top; y < bottom; ++y) {
        T* row = reinterpret_cast<T*>(bits + stride * y) + l;
        std::fill(row, row + n, pixel);
      }
      break;
  }
}

// Fills r (already inside the clip) of the image with a colour.
void gdiFillImage(QImage& img, GdiFormat f, GdiRect r, ColorRef c);
// A wide round-ended line on a one-bit surface: the pixels whose centres lie
// within width/2 of the segment a-b, inside bound (already inside the image).
void gdiFillCapsule(QImage& img, GdiPoint a, GdiPoint b, int width, GdiRect bound, uint8_t pixel);
// The same for the segments of a polyline at once (n points, n - 1
// segments): the union of their pixels, each written once.
void gdiFillWidePolyline(QImage& img, const GdiPoint* pts, int n, int width, GdiRect bound, uint8_t pixel);
// A polygon (alternate fill) on a one-bit surface in one pixel value: the
// pixels the painter fills, within clip when there is one.
void gdiFillMaskPolygon(QImage& mask, const GdiPoint* pts, int n, const std::optional<GdiRect>& clip, uint8_t pixel);
// The same fill on a 32-bit colour image within bound (alternate rule, no
// outline); false, nothing drawn, for coordinates past the exact range or
// another format: the painter must draw it.
bool gdiFillPolygonRgb32(QImage& img, const GdiPoint* pts, int n, const GdiRect& bound, uint32_t pixel);
