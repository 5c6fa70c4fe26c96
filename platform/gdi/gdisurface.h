// Pixel and painter helpers shared by the context's sources.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPen>
#include <optional>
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
