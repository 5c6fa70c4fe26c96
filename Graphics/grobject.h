// The base of the pre-rendered widgets: a fixed size in pixels and the
// erase that paints the widget's area with a brush (also used to paint a
// widget's pick code).
#pragma once

#include "platform/gdi/gdidc.h"

class GrObject {
 public:
  GrObject(int width, int height) : width_(width), height_(height) {}
  virtual ~GrObject() = default;
  // The null pen and the brush over (x, y, x + width, y + height); the
  // context's pen and brush are given back.
  virtual void Erase(GdiDC* dc, int x, int y, GdiBrush* brush);
  int Width() const { return width_; }
  int Height() const { return height_; }

 protected:
  int width_, height_;
};
