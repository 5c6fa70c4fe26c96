/*
 * Draws the panel and its label once, in the constructor, into an off-screen face; each later draw
 * copies the face and writes the value and unit over it. A change of label or unit therefore needs
 * a new widget. The sizes, the font and the outline come from a counted parts object that the
 * factory fetches first and the widget keeps alive by holding a reference.
 */
#include "Graphics/items/grnumeric.h"

#include <algorithm>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/draw/gradientframe.h"
#include "Graphics/items/grpanel.h"
#include "forms_src/grcolor.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kNumericTextSize = 20;

struct NumericParts {
  explicit NumericParts(SizedDrawingTools* t)
      : unit(t->GetUnit()), w(grPx(t, 15929)), h(grPx(t, 8000)), c(grPx(t, 4248)), s(std::max(grPx(t, 3186), 4)) {
    // The text height is at least 4 pixels; from 4 to 7 grFontFace picks the small face, from 8 on
    // the one named here.
    font.reset(createFont(grFontFace(s, "Arial Black"), s, false, false, 0));
    outline.Make(std::max(grPx(t, 200), 1), w, h, c);
  }
  int unit, w, h, c, s;
  GdiHandle font;
  GrOutline outline;
};

CountedPtr<NumericParts> g_numericPartsCache;

class GrItemNumericImpl final : public GrNumeric {
 public:
  GrItemNumericImpl(SizedDrawingTools* t, CountedPtr<NumericParts> parts, const char* unit, const char* label)
      : tools_(t), parts_(std::move(parts)) {
    width_ = parts_->w;
    height_ = parts_->h;
    copyString(label_, label ? label : "", kNumericTextSize);
    copyString(unit_, unit ? unit : "", kNumericTextSize);
    Render();
  }
  void Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) override {
    grEraseRounded(hdc, x, y, width_, height_, parts_->c, parts_->c, brush);
  }
  void Draw(GdiDC* hdc, int x, int y, float, const char* text, bool focus, bool selected) override {
    if (hdc == nullptr) return;
    DCStateGuard guard(hdc);
    face_.Blit(hdc, x, y);
    grDrawValueText(hdc, parts_->font.get(), x + grPx(tools_, 2124), y + grPy(tools_, 3186), text, unit_);
    if (focus)
      grFrameRounded(hdc, tools_->GetNavyPen(), x, y, width_, height_, tools_->GetWideLineWidth() / 2,
                     static_cast<int>(parts_->c * 0.5));
    if (selected) grFrameSelected(hdc, tools_->GetSelectionPen(), x, y, width_, height_);
  }
  bool HitLabel(int x, int y) override { return grInRect(hover_, x, y); }
  const void* Parts() const { return parts_.getOrNull(); }

 private:
  void Render() {
    SizedDrawingTools* t = tools_;
    const int W = width_, H = height_;
    // Set before the face is begun, so the label can be hit even when no image could be made. It
    // ends at 3500 units, just above the body panel's top at 3600.
    hover_ = {0, 0, W, grPx(t, 3500)};
    GdiDC* dc = face_.Begin(t->GetMemDC(), W, H, t->GetGreyBrush());
    if (dc == nullptr) return;
    GrPanelSpec s;
    s.w = W, s.h = H, s.strip = grPx(t, 3600), s.rx = grPx(t, 1274), s.ry = grPy(t, 2354);
    // The squaring bands start at 3540 and end at 3540 + 2655 = 6195 of the 8000 units, which
    // leaves the bottom of the body uncovered.
    s.fillLeft = 0, s.cx = s.rx, s.fillTop = grPx(t, 3540), s.fillHeight = grPx(t, 2655), s.whiteHeight = s.fillHeight;
    grDrawPanel(dc, s, parts_->outline);
    dc->Select(parts_->font.get());
    dc->SetTextColor(g_stdPalette[1].toColorRef());
    dc->SetBkMode(kBkTransparent);
    dc->SetTextAlign(kTaBaseline);
    dc->TextOut(grPx(t, 2900), grPx(t, 2200), label_);
    // Must follow all drawing on the face, because the mask is taken from the pixels as they are
    // now.
    face_.BuildMask(kGrFaceKey);
  }
  SizedDrawingTools* tools_;
  CountedPtr<NumericParts> parts_;
  GrFace face_;
  char label_[kNumericTextSize], unit_[kNumericTextSize];
  GdiRect hover_;
};

}  // namespace

GrNumeric* createGrNumeric(const char* unit, const char* label, SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  startGdiplus();
  CountedPtr<NumericParts> parts = grPartsFor(g_numericPartsCache, tools);
  return parts.isSet() ? new (std::nothrow) GrItemNumericImpl(tools, std::move(parts), unit, label) : nullptr;
}

const void* grSharedParts(GrNumeric* widget) {
  auto* impl = dynamic_cast<GrItemNumericImpl*>(widget);
  return impl ? impl->Parts() : nullptr;
}
