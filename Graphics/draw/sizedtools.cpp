/*
 * Builds one set of pens, brushes, fonts and an off-screen bitmap whose sizes follow the fit of a
 * drawing area into a window. Both makers first compute a SizedFit and return null if that fails;
 * the constructor then turns fixed design sizes into pixels through fit_.unit. The handles own
 * what the getters give out, so those pointers die with the set.
 */
#include "Graphics/sizedtools.h"

#include <algorithm>
#include <new>

#include "Graphics/drawtools.h"
#include "Graphics/draw/sizedtools_impl.h"
#include "forms_src/grcolor.h"

namespace {

constexpr int kFontUnits = 6400;
constexpr int kSmallFontUnits = 3000;
constexpr int kSmallFontMin = 4;
constexpr int kArialFrom = 8;  // pixels of height from which "Arial" is used
constexpr ColorRef kGreyKey = 0xC0C0C0;

ColorRef pal(int k) { return g_stdPalette[k].toColorRef(); }

}  // namespace

SizedDrawingToolsImpl::SizedDrawingToolsImpl(GdiDC* hdc, const SizedFit& fit, double scale)
    : fit_(fit), scale_(scale) {
  GdiDC* mem = GdiDC::createMemoryDC(hdc);
  // Made compatible with hdc, not with mem: a fresh GDI memory context holds a monochrome bitmap,
  // and one compatible with it would have no colours.
  bitmap_.reset(gdiCreateCompatibleBitmap(hdc, fit_.windowWidth, fit_.windowHeight));
  mem->Select(bitmap_.get());
  memDC_.reset(mem);
  fontHeight_ = ToPixelsX(kFontUnits);
  // Integer division can reach 0 at small scales, hence the minimums. A font height of 60 gives 3,
  // 5, 3 and 2; a height of 10 gives 1, 2, 1 and 1.
  thin_ = std::max(fontHeight_ / 20, 1);
  wide_ = std::max(fontHeight_ / 12, 2);
  medium_ = std::max(fontHeight_ / 18, 1);
  fine_ = std::max(fontHeight_ / 28, 1);
  pens_[0].reset(gdiCreatePen(kPenSolid, 3, pal(9)));
  pens_[1].reset(gdiCreatePen(kPenSolid, 2, 0x808080));
  pens_[2].reset(gdiCreatePen(kPenSolid, wide_, pal(12)));
  pens_[3].reset(gdiCreatePen(kPenSolid, 1, pal(13)));
  pens_[4].reset(gdiCreatePen(kPenSolid, wide_, pal(5)));
  pens_[5].reset(gdiCreatePen(kPenSolid, medium_, pal(8)));
  const int brushColours[4] = {12, 13, 5, 8};
  for (int i = 0; i < 4; ++i) brushes_[i].reset(gdiCreateSolidBrush(pal(brushColours[i])));
  redPen_.reset(gdiCreatePen(kPenSolid, fine_, pal(9)));
  smallFontHeight_ = std::max(ToPixelsX(kSmallFontUnits), kSmallFontMin);
  greyBrush_.reset(gdiCreateSolidBrush(kGreyKey));
  // Heights 4 to 7 take "Small Fonts"; 8 and above take "Arial".
  font_.reset(createFont(smallFontHeight_ < kArialFrom ? "Small Fonts" : "Arial", smallFontHeight_, false, false, 0));
}

SizedDrawingToolsImpl::~SizedDrawingToolsImpl() {
  // The order of release: grey brush, memory context, bitmap, font, red pen, brushes, pens.
  greyBrush_.reset();
  // The context goes before its bitmap, since GDI does not delete a bitmap that is still selected.
  memDC_.reset();
  bitmap_.reset();
  font_.reset();
  redPen_.reset();
  for (GdiHandle& b : brushes_) b.reset();
  for (GdiHandle& p : pens_) p.reset();
}

int SizedDrawingToolsImpl::ToScreenX(int u) {
  // The sum is formed in 64 bits and clamped, so a huge coordinate sticks at the int limit instead
  // of wrapping to the other side.
  return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(ToPixelsX(u)) + fit_.offsetX, INT32_MIN, INT32_MAX));
}

int SizedDrawingToolsImpl::ToScreenY(int u) {
  return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(ToPixelsY(u)) + fit_.offsetY, INT32_MIN, INT32_MAX));
}

void SizedDrawingToolsImpl::ClearBackground() {
  // The face colour of buttons, as the forms draw their dialogs.
  GdiBrush face(false, gdiButtonFaceColor());
  memDC_.get()->FillRect(GdiRect{0, 0, fit_.windowWidth, fit_.windowHeight}, &face);
}

SizedDrawingTools* createSizedDrawingTools(GdiDC* hdc, int width, int height, int aspectWidth, int aspectHeight,
                                           double scale) {
  SizedFit fit;
  if (!fitSizedArea(width, height, aspectWidth, aspectHeight, scale, fit)) return nullptr;
  // Null also when the object itself gets no memory, so callers have one check for both failures.
  return new (std::nothrow) SizedDrawingToolsImpl(hdc, fit, scale);
}

SizedDrawingTools* createSizedDrawingToolsScaled(GdiDC* hdc, int width, int height, double factor) {
  SizedFit fit;
  // The factor acts through the fit only; the set itself is built with scale 1.0.
  if (!fitSizedScaled(width, height, factor, fit)) return nullptr;
  return new (std::nothrow) SizedDrawingToolsImpl(hdc, fit, 1.0);
}
