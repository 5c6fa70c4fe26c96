// The small set of smoothed drawing the widgets use on top of a device
// context: linear gradients that repeat (tile), the gradient of a pie from
// a centre colour to one surround colour, anti-aliased paths with
// fractional-width ARGB pens, images and the turns of a bitmap. Angles are
// degrees clockwise from the positive x axis; a pixel's centre is at its
// integer coordinates.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/gdiobjects.h"

class GdiDC;
class QPainterPath;

using Argb = uint32_t;  // 0xAARRGGBB

struct GpPointF {
  float x = 0, y = 0;
};
struct GpRectF {
  float x = 0, y = 0, w = 0, h = 0;
};

class GpPath {
 public:
  GpPath();
  ~GpPath();
  GpPath(const GpPath&) = delete;
  GpPath& operator=(const GpPath&) = delete;
  void Reset();
  // An arc of the ellipse in box; joined to the figure's last point by a line.
  void AddArc(GpRectF box, float start, float sweep);
  void AddLine(GpPointF a, GpPointF b);
  void AddBezier(GpPointF a, GpPointF c1, GpPointF c2, GpPointF b);
  void AddPie(GpRectF box, float start, float sweep);
  void AddRectangle(GpRectF r);
  void CloseFigure();
  bool IsEmpty() const;
  const QPainterPath& path() const { return *path_; }

 private:
  std::unique_ptr<QPainterPath> path_;
  bool open_ = false;  // a figure is in progress
};

class GpGraphics {
 public:
  explicit GpGraphics(GdiDC* dc) : dc_(dc) {}
  // Fills r with the gradient running from c1 at p1 to c2 at p2, repeated beyond.
  void FillRectLinear(GpRectF r, GpPointF p1, Argb c1, GpPointF p2, Argb c2);
  // Fills the pie with the colour centre at the point centre shading to
  // surround at the pie's rim.
  void FillPieGradient(GpRectF box, float start, float sweep, GpPointF centre, Argb centreColor, Argb surround);
  void DrawPath(Argb color, float width, const GpPath& path);
  void FillPath(Argb color, const GpPath& path);
  void DrawImage(const GdiBitmap& image, int x, int y);

 private:
  GdiDC* dc_;
};

// A new bitmap turned as the rotate-flip types 0..7 turn an image (4: mirror
// left-right, 5: turn a quarter clockwise and mirror, 6: mirror top-bottom,
// 7: turn three quarters clockwise and mirror).
GdiBitmap* gpRotateFlip(const GdiBitmap& src, int type);
