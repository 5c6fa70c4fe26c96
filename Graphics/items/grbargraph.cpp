/*
 * Draws a panel with a title, a scale and a vertical bar for one value. Fonts, outline and outer
 * size come from a shared set, while each widget renders its fixed parts once into its own face.
 * Draw copies that face and adds what changes: value text, bar, focus and selection frames. The
 * hit rectangles are set in Render, relative to the widget's corner, so mouse positions must be
 * given relative to it too.
 */
#include "Graphics/items/grbargraph.h"

#include <algorithm>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/draw/gradientframe.h"
#include "Graphics/items/grpanel.h"
#include "forms_src/grcolor.h"
#include "qvtoolslib/textutil.h"

// Holds the parts that depend only on the tools' unit, so graphs of one scale can share them. The
// pixel sizes are worked out in the initialiser list, because the fonts and the outline in the
// body are built from them.
struct GrBarGraphSet {
  explicit GrBarGraphSet(SizedDrawingTools* t)
      : unit(t->GetUnit()), w(grPx(t, 15929)), h(grPx(t, 24425)), k(grPx(t, 4248)), d(std::max(grPx(t, 3186), 4)) {
    font.reset(createFont(grFontFace(d, "Arial"), d, false, false, 0));
    blackFont.reset(createFont(grFontFace(d, "Arial Black"), d, false, false, 0));
    outline.Make(std::max(grPx(t, 200), 1), w, h, k);
  }
  int unit, w, h, k, d;
  GdiHandle font, blackFont;
  GrOutline outline;
};

namespace {

CountedPtr<GrBarGraphSet> g_barGraphSet;
constexpr int kBarTextSize = 20;

class GrBarGraphImpl final : public GrBarGraph {
 public:
  GrBarGraphImpl(SizedDrawingTools* t, CountedPtr<GrBarGraphSet> set, const char* title, const char* unit,
                 const char* minText, const char* maxText)
      : tools_(t), set_(std::move(set)) {
    // Render sizes the face and the title rectangle from these, so they must be set before it
    // runs, as must the copied texts.
    width_ = set_->w;
    height_ = set_->h;
    copyString(title_, title ? title : "", kBarTextSize);
    copyString(unit_, unit ? unit : "", kBarTextSize);
    copyString(min_, minText ? minText : "", kBarTextSize);
    copyString(max_, maxText ? maxText : "", kBarTextSize);
    Render();
  }
  void Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) override {
    grEraseRounded(hdc, x, y, width_, height_, set_->k, set_->k, brush);
  }
  void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) override;
  bool HitBar(int x, int y) override { return grInRect(press_, x, y); }
  // The height of a press as a share of the bar, whatever its x: with the bar from 75 to 180, a y
  // of 96 gives 84 / 105 = 0.8. Positions above or below the bar give 1 or 0. A bar without height
  // can yield NaN, which fails both comparisons and ends as 0.
  float FractionAt(int, int y) override {
    const float f = static_cast<float>(bar_.bottom - y) / static_cast<float>(bar_.bottom - bar_.top);
    return f > 1 ? 1.0f : (f > 0 ? f : 0.0f);
  }
  bool HitTitle(int x, int y) override { return grInRect(title_r_, x, y); }
  const GrBarGraphSet* Set() const { return set_.getOrNull(); }

 private:
  void Render();
  void Scale(GdiDC* dc);
  SizedDrawingTools* tools_;
  CountedPtr<GrBarGraphSet> set_;
  char title_[kBarTextSize], unit_[kBarTextSize], min_[kBarTextSize], max_[kBarTextSize];
  GrFace face_;
  GdiRect bar_, press_, title_r_;
};

void GrBarGraphImpl::Render() {
  SizedDrawingTools* t = tools_;
  const int w = width_, h = height_;
  GdiDC* dc = face_.Begin(t->GetMemDC(), w, h, t->GetGreyBrush());
  if (dc != nullptr) {
    const int G = grPx(t, 1274), Y = grPy(t, 1954), T = grPx(t, 3500), I = grPy(t, 3500);
    GrPanelSpec s;
    s.w = w, s.h = h, s.strip = T, s.rx = G, s.ry = Y;
    s.fillLeft = 1, s.cx = G, s.fillTop = I, s.fillHeight = (h - T) - 2 * I, s.whiteHeight = 2 * I;
    grDrawPanel(dc, s, set_->outline);
    dc->SetBkMode(kBkTransparent);
    dc->SetTextAlign(kTaBaseline);
    dc->SetTextColor(g_stdPalette[1].toColorRef());
    dc->Select(set_->blackFont.get());
    dc->TextOut(grPx(t, 2200), grPx(t, 2900), title_);
    Scale(dc);
  }
  bar_ = {grPx(t, 3000), grPx(t, 7500), grPx(t, 5000), grPx(t, 18000)};
  // Shares the bar's left edge and height but reaches twice as far to the right, across the scale,
  // so a narrow bar is easier to press.
  press_ = {grPx(t, 3000), grPx(t, 7500), grPx(t, 7000), grPx(t, 18000)};
  title_r_ = {0, 0, w, grPx(t, 3500)};
  face_.BuildMask(kGrFaceKey);
}

// The scale with its ticks, the range texts at its ends and the unit.
void GrBarGraphImpl::Scale(GdiDC* dc) {
  SizedDrawingTools* t = tools_;
  // The upper and lower ends of the scale are converted on their own, separately from the bar's
  // rectangle; moving one means moving the other.
  const int a = grPx(t, 1000), b = grPx(t, 6372), c = grPx(t, 7434), dd = grPx(t, 18053);
  dc->Select(g_globalGraphics->PalettePen(12));
  dc->MoveTo(b - a, c);
  dc->LineTo(b, c);
  dc->LineTo(b, dd);
  dc->MoveTo(b - a, dd);
  dc->LineTo(b, dd);
  // At a very small scale the tick distance can round to 0, and the loop would then never end.
  if (a > 0)
    for (int yt = c + a; yt < dd; yt += a) {
      dc->MoveTo(b - a / 2, yt);
      dc->LineTo(b, yt);
    }
  dc->SetTextColor(g_stdPalette[12].toColorRef());
  dc->Select(set_->font.get());
  // Relies on the baseline alignment set in Render, which puts the range texts level with the end
  // ticks.
  dc->TextOut(b + a, dd, min_);
  dc->TextOut(b + a, c, max_);
  dc->Select(set_->blackFont.get());
  dc->TextOut(b + a, c + 4 * a, unit_);
}

void GrBarGraphImpl::Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) {
  if (hdc == nullptr) return;
  DCStateGuard guard(hdc);
  face_.Blit(hdc, x, y);
  // The value text in the alignment and background the page has set.
  const std::string value = text ? text : "";
  hdc->Select(set_->blackFont.get());
  hdc->SetTextColor(g_stdPalette[5].toColorRef());
  // Centres the value, so a width of 160 and a text of 60 start it at 50. A text wider than the
  // panel starts at the left edge instead of outside it.
  const int off = std::max((width_ - hdc->TextExtent(value).x) / 2, 0);
  hdc->TextOut(x + off, y + grPx(tools_, 19000), value);
  hdc->FillRect(grBarFill(bar_, x, y, fraction), g_globalGraphics->PaletteBrush(5));
  if (focus)
    grFrameRounded(hdc, tools_->GetNavyPen(), x, y, width_, height_, tools_->GetWideLineWidth() / 2,
                   static_cast<int>(set_->k * 0.5));
  // Comes last so that the selection frame lies over the focus frame when both are shown.
  if (selected) grFrameSelected(hdc, tools_->GetSelectionPen(), x, y, width_, height_);
}

}  // namespace

CountedPtr<GrBarGraphSet> getBarGraphSet(SizedDrawingTools* tools) { return grPartsFor(g_barGraphSet, tools); }

GrBarGraph* createGrBarGraph(const char* title, const char* unit, const char* minText, const char* maxText,
                             SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  startGdiplus();
  CountedPtr<GrBarGraphSet> set = getBarGraphSet(tools);
  // Without the set there are no sizes or fonts to render with, so the caller gets null, as it
  // does for missing tools.
  if (!set.isSet()) return nullptr;
  return new (std::nothrow) GrBarGraphImpl(tools, std::move(set), title, unit, minText, maxText);
}

const void* grSharedParts(GrBarGraph* widget) {
  auto* impl = dynamic_cast<GrBarGraphImpl*>(widget);
  return impl ? impl->Set() : nullptr;
}
