// The base of every drawn widget (its size in pixels, fixed when it is
// built, and the erase of its area) and the scheme the pre-rendered widgets
// share: a face drawn once on a key colour, a one-bit mask clear exactly
// where the key colour remains, and one masked copy per draw.
#pragma once

#include <new>

#include "Graphics/gdihandles.h"
#include "Graphics/sizedtools.h"
#include "platform/gdi/gdidc.h"
#include "qvtoolslib/countedptr.h"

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

// The key colour of the faces, and that of the page link.
constexpr ColorRef kGrFaceKey = 0xC0C0C0;
constexpr ColorRef kGrLinkKey = 0x00C0C0;  // (192, 192, 0)
// The masked copy: the image where the mask is 1, the destination where 0.
constexpr uint32_t kGrMaskRop = 0xAACC0020;

// The erase of the rounded widgets: null pen and brush,
// RoundRect(x, y, x + w - 1, y + h - 1, cw, ch), pen and brush restored.
void grEraseRounded(GdiDC* hdc, int x, int y, int w, int h, int cw, int ch, GdiBrush* brush);

// The pre-rendered image of a widget with its mask.
class GrFace {
 public:
  // A new image of w x h compatible with like, filled with the brush; its
  // context is returned (null when it could not be made).
  GdiDC* Begin(GdiDC* like, int w, int h, GdiBrush* fill);
  GdiDC* dc() const { return imageDC_.get(); }
  GdiBitmap* image() const { return image_.as<GdiBitmap>(); }
  // The mask, row by row: 1 everywhere except where the image is exactly key.
  void BuildMask(ColorRef key);
  // MaskBlt of the whole image to (x, y) with kGrMaskRop.
  void Blit(GdiDC* hdc, int x, int y) const;
  GdiBitmap* mask() const { return mask_.as<GdiBitmap>(); }

 private:
  int w_ = 0, h_ = 0;
  // Bitmaps before their contexts: a context is deleted before its bitmap.
  GdiHandle image_, mask_;
  MemDCHandle imageDC_;
};

// The one-slot, process-wide parts cache of a widget class: the cached
// parts when they were built for the tools' unit, else new parts that
// replace them in the slot (the old ones live on while widgets hold them).
template <class Parts>
CountedPtr<Parts> grPartsFor(CountedPtr<Parts>& slot, SizedDrawingTools* tools) {
  if (slot.isSet() && slot->unit == tools->GetUnit()) return slot;
  Parts* made = new (std::nothrow) Parts(tools);
  if (made == nullptr) return CountedPtr<Parts>();
  slot = CountedPtr<Parts>(made);
  return slot;
}

// Pixels of design units along x, and the face of a font by its height.
inline int grPx(SizedDrawingTools* t, int u) { return t->ToPixelsX(u); }
inline int grPy(SizedDrawingTools* t, int u) { return t->ToPixelsY(u); }
const char* grFontFace(int height, const char* large);
// The point lies in r: left and top edges inside, right and bottom outside.
inline bool grInRect(const GdiRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
// The focus and selection frames: a RoundRect inset by i with corners r,
// and a Rectangle grown by 2, both with the null brush.
void grFrameRounded(GdiDC* hdc, GdiPen* pen, int x, int y, int w, int h, int i, int r);
void grFrameSelected(GdiDC* hdc, GdiPen* pen, int x, int y, int w, int h);
