/*
 * Holds the drawing steps the widgets share: plain and rounded erasing, the off-screen face, and
 * the focus and selection frames. A face is used in a fixed order: Begin makes the image and hands
 * out its context, the widget paints on it, BuildMask marks the pixels still in the key colour,
 * and Blit copies the image through that mask.
 */
#include "Graphics/grobject.h"

#include <cstring>

void GrObject::Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) {
  if (hdc == nullptr) return;
  DCStateGuard guard(hdc);
  hdc->Select(gdiStockObject(GdiStock::NullPen));
  hdc->Select(brush);
  hdc->Rectangle(x, y, x + width_, y + height_);
}

void grEraseRounded(GdiDC* hdc, int x, int y, int w, int h, int cw, int ch, GdiBrush* brush) {
  if (hdc == nullptr) return;
  DCStateGuard guard(hdc);
  hdc->Select(gdiStockObject(GdiStock::NullPen));
  hdc->Select(brush);
  hdc->RoundRect(x, y, x + w - 1, y + h - 1, cw, ch);
}

GdiDC* GrFace::Begin(GdiDC* like, int w, int h, GdiBrush* fill) {
  w_ = w;
  h_ = h;
  // The context goes before the bitmap selected into it, and the old mask goes too, so that after
  // a failure Blit has nothing to draw.
  imageDC_.reset();
  mask_.reset();
  image_.reset(gdiCreateCompatibleBitmap(like, w, h));
  if (image_.isEmpty()) return nullptr;
  imageDC_.reset(GdiDC::createMemoryDC(like));
  GdiDC* dc = imageDC_.get();
  if (dc == nullptr) return nullptr;
  dc->Select(image_.get());
  dc->FillRect({0, 0, w, h}, fill);
  return dc;
}

void GrFace::BuildMask(ColorRef key) {
  GdiBitmap* img = image();
  if (img == nullptr || w_ <= 0 || h_ <= 0) return;
  mask_.reset(gdiCreateBitmap(w_, h_, GdiFormat::Mono));
  GdiBitmap* m = mask();
  if (m == nullptr) return;
  const uint32_t keyPixel = gdiPixelOf(img->format(), key);
  // Rgb32 rows are compared as whole words with the top byte left out; other formats go through
  // pixel().
  const bool words = img->format() == GdiFormat::Rgb32;
  for (int y = 0; y < h_; ++y) {
    uint8_t* out = m->scanLine(y);
    std::memset(out, 0xFF, static_cast<size_t>(w_));
    if (words) {
      const auto* row = reinterpret_cast<const uint32_t*>(img->constScanLine(y));
      for (int x = 0; x < w_; ++x)
        if ((row[x] & 0xFFFFFFu) == (keyPixel & 0xFFFFFFu)) out[x] = 0;
    } else {
      for (int x = 0; x < w_; ++x)
        if (img->pixel(x, y) == key) out[x] = 0;
    }
  }
}

void GrFace::Blit(GdiDC* hdc, int x, int y) const {
  if (hdc == nullptr || imageDC_.isEmpty() || mask_.isEmpty()) return;
  gdiMaskBlt(hdc, x, y, w_, h_, imageDC_.get(), 0, 0, mask(), 0, 0, kGrMaskRop);
}

// A height of 7 gives the small face, 8 the one passed in.
const char* grFontFace(int height, const char* large) { return height > 7 ? large : "Small Fonts"; }

void grFrameRounded(GdiDC* hdc, GdiPen* pen, int x, int y, int w, int h, int i, int r) {
  DCStateGuard guard(hdc);
  hdc->Select(pen);
  hdc->Select(gdiStockObject(GdiStock::NullBrush));
  hdc->RoundRect(x + i, y + i, x + w - i, y + h - i, r, r);
}

void grFrameSelected(GdiDC* hdc, GdiPen* pen, int x, int y, int w, int h) {
  DCStateGuard guard(hdc);
  hdc->Select(pen);
  hdc->Select(gdiStockObject(GdiStock::NullBrush));
  // Lies 2 pixels outside the widget, so the erase functions above do not cover it.
  hdc->Rectangle(x - 2, y - 2, x + w + 2, y + h + 2);
}
