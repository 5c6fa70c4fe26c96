// The chart's pick codes and its pick map.
#include "Graphics/chart/histpick.h"

// Callout 3 of curve 2 has code 154: 154 & 7 is kind 2, 154 >> 6 is curve 2 and (154 >> 3) & 7 is
// callout 3. Unhandled kinds become kHistHitNone but keep the position.
HistHitCode histDecodePick(uint32_t code, int x, int y) {
  HistHitCode h;
  h.kind = static_cast<int>(code & 7);
  h.x = x;
  h.y = y;
  if (h.kind == kHistHitCurve || h.kind == kHistHitButton) {
    h.index = static_cast<int>(code >> 3);
  } else if (h.kind == kHistHitNote) {
    h.index = static_cast<int>(code >> 6);
    h.sub = static_cast<int>((code >> 3) & 7);
  } else {
    h = HistHitCode{kHistHitNone, 0, 0, x, y};
  }
  return h;
}

// Code 154 splits into fields 0, 4 and 26 and becomes the colour 0, 32, 208, which Key shifts back
// to 154.
ColorRef histPickColor(int code) {
  const int r = (code >> 10) & 31, g = (code >> 5) & 31, b = code & 31;
  return rgbRef(r << 3, g << 3, b << 3);
}

HistPickMap::HistPickMap(int width, int height)
    : bitmap_(gdiCreateBitmap(width, height, GdiFormat::Rgb32)),
      dc_(GdiDC::createMemoryDC(nullptr)),
      width_(width),
      height_(height) {
  dc_->Select(bitmap_);
  Clear();
}

HistPickMap::~HistPickMap() {
  gdiDeleteDC(dc_);
  gdiDeleteObject(bitmap_);
}

void HistPickMap::Clear() {
  GdiBrush none(false, 0);
  dc_->FillRect({0, 0, width_, height_}, &none);
}

GdiDC* HistPickMap::DC() { return dc_; }

uint32_t HistPickMap::Key(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const ColorRef c = dc_->GetPixel(x, y);
  // All ones marks a failed read; decoded, it would give 32767 instead of nothing.
  if (c == 0xFFFFFFFFu) return 0;
  return static_cast<uint32_t>((refRed(c) >> 3) << 10 | (refGreen(c) >> 3) << 5 | (refBlue(c) >> 3));
}
