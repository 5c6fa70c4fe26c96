// The base of every drawn widget: its size in pixels, fixed when it is
// built, and the erase of its area.
#pragma once

#include "platform/gdi/gdidc.h"

class GrObject {
 public:
  GrObject() = default;
  GrObject(int width, int height) : width_(width), height_(height) {}
  virtual ~GrObject() = default;
  GrObject(const GrObject&) = delete;
  GrObject& operator=(const GrObject&) = delete;
  // Fills (x, y, x + width, y + height) with the brush and the null pen.
  virtual void Erase(GdiDC* hdc, int x, int y, GdiBrush* brush);
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

 protected:
  int width_ = 0;
  int height_ = 0;
};
