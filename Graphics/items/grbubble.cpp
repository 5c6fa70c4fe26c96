/*
 * Draws a wrapped text in a gradient frame just above a given point. The constructor measures the
 * text once, using the font that Draw selects again later, so Draw only has to place it.
 * grBubbleCorner turns the point into the top-left corner of the text.
 */
#include "Graphics/grbubble.h"

#include <algorithm>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/draw/gradientframe.h"
#include "forms_src/grcolor.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kBubbleTextSize = 256;

class GrToolInfoBubble final : public GrInfoBubble {
 public:
  GrToolInfoBubble(const char* text, int colorIndex, SizedDrawingTools* t, GdiDC* hdc)
      : tools_(t), colour_(colorIndex) {
    const int fh = grPx(t, 2000);
    font_.reset(createFont(grFontFace(fh, "Arial"), fh, true, false, 0));
    char buf[kBubbleTextSize];
    copyString(buf, text ? text : "", kBubbleTextSize);
    text_ = buf;
    if (hdc != nullptr) {
      DCStateGuard guard(hdc);  // the font goes with the bubble, so it is not left selected
      hdc->Select(font_.get());
      // This call measures and paints nothing: the rectangle goes in with the widest line allowed
      // and comes back with the size the wrapped text needs.
      GdiRect r{0, 0, grPx(t, 35000), 0};
      hdc->DrawText(text_, r, kDtCalcRect | kDtWordBreak | kDtEditControl);
      width_ = r.right;
      height_ = r.bottom;
    }
    // A text 200 pixels wide on a page 800 wide may start at 600 at most; the margin of the frame
    // is not counted.
    largestLeft_ = t->GetWidth() - width_;
  }
  void Draw(GdiDC* hdc, int x, int y) override {
    if (hdc == nullptr) return;
    DCStateGuard guard(hdc);
    const GdiPoint at = grBubbleCorner(x, y, height_, grPy(tools_, 1500), largestLeft_);
    const int g = grPx(tools_, 1000);
    // An index outside the palette falls back to entry 0.
    GrColor outer = g_stdPalette[3], inner = g_stdPalette[colour_ >= 0 && colour_ < kStdPaletteSize ? colour_ : 0];
    if (colour_ == 5) outer = GrColor(120, 120, 185);
    if (colour_ == 8) outer = GrColor(185, 120, 120);
    drawGradientFrame(hdc, {at.x - g, at.y - g, at.x + width_ + g, at.y + height_ + g}, grPx(tools_, 800),
                      grPy(tools_, 700), outer, inner);
    hdc->Select(font_.get());
    hdc->SetTextColor(g_stdPalette[1].toColorRef());
    hdc->SetBkMode(kBkTransparent);
    hdc->SetTextAlign(kTaLeft | kTaTop);
    GdiRect r{at.x, at.y, at.x + width_, at.y + height_};
    hdc->DrawText(text_, r, kDtWordBreak);
  }

 private:
  GdiHandle font_;
  SizedDrawingTools* tools_;
  std::string text_;
  int colour_;
  int largestLeft_ = 0;
};

}  // namespace

GdiPoint grBubbleCorner(int x, int y, int textHeight, int gapAbove, int largestLeft) {
  // With y 100, text height 30 and gap 10 the top is 60; with y 20 it would be -20 and becomes 0.
  const int top = y - textHeight - gapAbove;
  return {std::min(x, largestLeft), top < 0 ? 0 : top};
}

GrInfoBubble* createGrToolInfoBubble(const char* text, int colorIndex, SizedDrawingTools* tools, GdiDC* hdc) {
  if (tools == nullptr) return nullptr;
  startGdiplus();
  return new (std::nothrow) GrToolInfoBubble(text, colorIndex, tools, hdc);
}
