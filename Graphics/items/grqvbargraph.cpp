/*
 * Two related widgets: a tall bar graph with a scale and a small one that shows only text. Each
 * works out its box rectangles and paints its fixed picture into an off-screen face in its
 * constructor; Draw copies that face and adds the value, the frames and, in the tall one, the bar.
 * Hit tests read the rectangles set during that render and expect points relative to the widget.
 * Palette pens and brushes come from g_globalGraphics, which has to be set before a widget is
 * made.
 */
#include "Graphics/items/grqvbargraph.h"

#include <algorithm>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/draw/gradientframe.h"
#include "Graphics/items/grpanel.h"
#include "forms_src/grcolor.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kQvBarTextSize = 20;

// The scale-dependent parts of either widget: its size, corner, fonts and outline.
struct QVParts {
  // The four numbers are drawing units that grPx turns into pixels. The font height has a floor of
  // 4 pixels, and up to 7 both fonts use the small face.
  QVParts(SizedDrawingTools* t, int wu, int hu, int cu, int su)
      : unit(t->GetUnit()), w(grPx(t, wu)), h(grPx(t, hu)), c(grPx(t, cu)), s(std::max(grPx(t, su), 4)) {
    labelFont.reset(createFont(grFontFace(s, "Arial"), s, false, false, 0));
    unitFont.reset(createFont(grFontFace(s, "Arial Black"), s, false, false, 0));
    outline.Make(std::max(grPx(t, 200), 1), w, h, c);
  }
  int unit, w, h, c, s;
  GdiHandle labelFont, unitFont;
  GrOutline outline;
};

// Fixes the units of the tall widget, so the parts can be made from the tools alone; as a type of
// its own it also gets its own cache below.
struct LargeParts : QVParts {
  explicit LargeParts(SizedDrawingTools* t) : QVParts(t, 7825, 12000, 2087, 1565) {}
};
struct SmallParts : QVParts {
  explicit SmallParts(SizedDrawingTools* t) : QVParts(t, 7964, 4000, 2124, 1593) {}
};

CountedPtr<LargeParts> g_qvBarGraphPartsCache;
CountedPtr<SmallParts> g_qvSmallBarGraphPartsCache;

void line(GdiDC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

// The white close box (its diagonals) and size box (its outline).
void boxes(GdiDC* dc, const GdiRect& close, const GdiRect& size) {
  dc->Select(g_globalGraphics->PalettePen(1));
  line(dc, close.left, close.top, close.right, close.bottom);
  line(dc, close.right, close.top, close.left, close.bottom);
  dc->Select(gdiStockObject(GdiStock::NullBrush));
  dc->Rectangle(size.left, size.top, size.right, size.bottom);
}

void frames(GdiDC* hdc, SizedDrawingTools* t, int x, int y, int w, int h, int c, bool focus, bool selected) {
  if (focus) grFrameRounded(hdc, t->GetNavyPen(), x, y, w, h, t->GetWideLineWidth() / 2, static_cast<int>(c * 0.5));
  if (selected) grFrameSelected(hdc, t->GetSelectionPen(), x, y, w, h);
}

class GrQVBarGraphImpl final : public GrQVBarGraph {
 public:
  GrQVBarGraphImpl(SizedDrawingTools* t, CountedPtr<LargeParts> parts, const char* unit, const char* minText,
                   const char* maxText)
      : tools_(t), parts_(std::move(parts)) {
    width_ = parts_->w;
    height_ = parts_->h;
    copyString(unit_, unit ? unit : "", kQvBarTextSize);
    copyString(min_, minText ? minText : "", kQvBarTextSize);
    copyString(max_, maxText ? maxText : "", kQvBarTextSize);
    Render();
  }
  void Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) override {
    grEraseRounded(hdc, x, y, width_, height_, parts_->c, parts_->c, brush);
  }
  void Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) override;
  bool HitBar(int x, int y) override { return grInRect(barHit_, x, y); }
  float FractionAt(int, int y) override {
    // The reverse of grBarFill: the bar's bottom gives 0 and its top 1. With the bar from 70 to
    // 170, y 120 gives 50 / 100 = 0.5. Points above the bar give 1 and points below it 0; for a
    // bar without height its own row gives 0, since NaN fails both tests.
    const double f = static_cast<double>(bar_.bottom - y) / static_cast<double>(bar_.bottom - bar_.top);
    return f > 1 ? 1.0f : (f > 0 ? static_cast<float>(f) : 0.0f);
  }
  bool HitSizeBox(int x, int y) override { return grInRect(size_, x, y); }
  bool HitCloseBox(int x, int y) override { return grInRect(close_, x, y); }
  const void* Parts() const { return parts_.getOrNull(); }

 private:
  void Render();
  void Scale(GdiDC* dc);
  SizedDrawingTools* tools_;
  CountedPtr<LargeParts> parts_;
  char unit_[kQvBarTextSize], min_[kQvBarTextSize], max_[kQvBarTextSize];
  GrFace face_;
  GdiRect close_, size_, bar_, barHit_;
};

void GrQVBarGraphImpl::Render() {
  SizedDrawingTools* t = tools_;
  const int W = width_, H = height_;
  close_ = {grPx(t, 5738), grPx(t, 521), grPx(t, 6782), grPx(t, 1565)};
  size_ = {grPx(t, 4174), grPx(t, 521), grPx(t, 5217), grPx(t, 1565)};
  const int tick = std::max(grPx(t, 491), 1);
  bar_ = {grPx(t, 1276), grPx(t, 3682), grPx(t, 2258), grPx(t, 8838)};
  // Reaches beyond the bar: 7 x 491 = 3437 to 19 x 491 = 9329 units against 3682 to 8838, so a
  // point a little above or below it still counts and FractionAt clamps it to 1 or 0.
  barHit_ = {0, 7 * tick, 9 * tick, 19 * tick};
  GdiDC* dc = face_.Begin(t->GetMemDC(), W, H, t->GetGreyBrush());
  if (dc == nullptr) return;
  GrPanelSpec s;
  s.w = W, s.h = H, s.strip = grPx(t, 1719), s.rx = grPx(t, 641), s.ry = grPx(t, 960);
  // The side bands end at strip + (H - strip) - ry = H - ry, short of the panel's bottom, while
  // the white middle covers twice the strip's height.
  s.fillLeft = 1, s.cx = s.rx, s.fillTop = s.strip, s.fillHeight = (H - s.strip) - s.ry, s.whiteHeight = 2 * s.strip;
  grDrawPanel(dc, s, parts_->outline);
  boxes(dc, close_, size_);
  Scale(dc);
  face_.BuildMask(kGrFaceKey);
}

void GrQVBarGraphImpl::Scale(GdiDC* dc) {
  SizedDrawingTools* t = tools_;
  // The floor of 1 keeps the loop below moving: with a step of 0 it would never end.
  const int tk = std::max(grPx(t, 491), 1), xs = grPx(t, 3130), ytop = grPx(t, 3652), ybot = grPx(t, 8869);
  dc->Select(g_globalGraphics->PalettePen(12));
  line(dc, xs - tk, ytop, xs, ytop);
  dc->LineTo(xs, ybot);
  line(dc, xs - tk, ybot, xs, ybot);
  // Half-length marks one step apart, between the two end marks: from ytop 73 to ybot 177 with
  // step 10 they fall on 83, 93 and so on up to 173.
  for (int y = ytop + tk; y < ybot; y += tk) line(dc, xs - tk / 2, y, xs, y);
  dc->SetTextColor(g_stdPalette[12].toColorRef());
  dc->SetBkMode(kBkTransparent);
  dc->SetTextAlign(kTaBaseline);
  dc->Select(parts_->labelFont.get());
  dc->TextOut(xs + tk, ybot, min_);
  dc->TextOut(xs + tk, ytop, max_);
  dc->Select(parts_->unitFont.get());
  dc->TextOut(xs + tk, ytop + 4 * tk, unit_);
}

void GrQVBarGraphImpl::Draw(GdiDC* hdc, int x, int y, float fraction, const char* text, bool focus, bool selected) {
  if (hdc == nullptr) return;
  DCStateGuard guard(hdc);
  face_.Blit(hdc, x, y);
  // Top-left and transparent here, so the picture does not follow the caller's context.
  const std::string value = text ? text : "";
  hdc->Select(parts_->unitFont.get());
  hdc->SetTextColor(g_stdPalette[5].toColorRef());
  hdc->SetTextAlign(kTaLeft | kTaTop);
  hdc->SetBkMode(kBkTransparent);
  // Measured after the font is selected, since the extent depends on it. Width 156 and text 60
  // give an indent of 48; a text wider than the widget starts at its left edge instead of outside
  // it.
  const int d = std::max((width_ - hdc->TextExtent(value).x) / 2, 0);
  hdc->TextOut(x + d, y + grPx(tools_, 9334), value);
  hdc->FillRect(grBarFill(bar_, x, y, fraction), g_globalGraphics->PaletteBrush(5));
  frames(hdc, tools_, x, y, width_, height_, parts_->c, focus, selected);
}

class GrQVSmallBarGraphImpl final : public GrQVSmallBarGraph {
 public:
  GrQVSmallBarGraphImpl(SizedDrawingTools* t, CountedPtr<SmallParts> parts, const char* unit)
      : tools_(t), parts_(std::move(parts)) {
    width_ = parts_->w;
    height_ = parts_->h;
    copyString(unit_, unit ? unit : "", kQvBarTextSize);
    Render();
  }
  void Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) override {
    grEraseRounded(hdc, x, y, width_, height_, parts_->c, parts_->c, brush);
  }
  void Draw(GdiDC* hdc, int x, int y, float, const char* text, bool focus, bool selected) override {
    if (hdc == nullptr) return;
    DCStateGuard guard(hdc);
    face_.Blit(hdc, x, y);
    // The fraction has no use here, as this widget has no bar; the unit is written with the value
    // instead of on the face.
    grDrawValueText(hdc, parts_->unitFont.get(), x + grPx(tools_, 1062), y + grPx(tools_, 1593), text, unit_);
    frames(hdc, tools_, x, y, width_, height_, parts_->c, focus, selected);
  }
  bool HitSizeBox(int x, int y) override { return grInRect(size_, x, y); }
  bool HitCloseBox(int x, int y) override { return grInRect(close_, x, y); }
  const void* Parts() const { return parts_.getOrNull(); }

 private:
  void Render() {
    SizedDrawingTools* t = tools_;
    const int W = width_, H = height_;
    close_ = {grPx(t, 5840), grPx(t, 531), grPx(t, 6902), grPx(t, 1593)};
    size_ = {grPx(t, 4248), grPx(t, 531), grPx(t, 5309), grPx(t, 1593)};
    GdiDC* dc = face_.Begin(t->GetMemDC(), W, H, t->GetGreyBrush());
    if (dc == nullptr) return;
    GrPanelSpec s;
    s.w = W, s.h = H, s.strip = grPx(t, 1750), s.rx = grPx(t, 637), s.ry = grPx(t, 1177);
    // The fills end at 1770 + 1327 = 3097 of the 4000 units, so the lower part of the body keeps
    // its cushion shading.
    s.fillLeft = 0, s.cx = s.rx, s.fillTop = grPx(t, 1770), s.fillHeight = grPx(t, 1327), s.whiteHeight = s.fillHeight;
    grDrawPanel(dc, s, parts_->outline);
    boxes(dc, close_, size_);
    face_.BuildMask(kGrFaceKey);
  }
  SizedDrawingTools* tools_;
  CountedPtr<SmallParts> parts_;
  char unit_[kQvBarTextSize];
  GrFace face_;
  GdiRect close_, size_;
};

}  // namespace

GrQVBarGraph* createGrQVBarGraph(const char* unit, const char* minText, const char* maxText, SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  startGdiplus();
  CountedPtr<LargeParts> parts = grPartsFor(g_qvBarGraphPartsCache, tools);
  if (!parts.isSet()) return nullptr;
  return new (std::nothrow) GrQVBarGraphImpl(tools, std::move(parts), unit, minText, maxText);
}

GrQVSmallBarGraph* createGrQVSmallBarGraph(const char* unit, SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  startGdiplus();
  CountedPtr<SmallParts> parts = grPartsFor(g_qvSmallBarGraphPartsCache, tools);
  if (!parts.isSet()) return nullptr;
  return new (std::nothrow) GrQVSmallBarGraphImpl(tools, std::move(parts), unit);
}

const void* grSharedParts(GrQVBarGraph* widget) {
  // Null comes back for a null widget or one of another class, as dynamic_cast gives null for
  // both.
  auto* impl = dynamic_cast<GrQVBarGraphImpl*>(widget);
  return impl ? impl->Parts() : nullptr;
}

const void* grSharedParts(GrQVSmallBarGraph* widget) {
  auto* impl = dynamic_cast<GrQVSmallBarGraphImpl*>(widget);
  return impl ? impl->Parts() : nullptr;
}
