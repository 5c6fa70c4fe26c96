// The chart buttons: band switch, live switch, zoom and the span presets.
#include "Graphics/chart/histbutton.h"

#include "Graphics/chart/grhistitem_impl.h"
#include "qvtoolslib/clock.h"

namespace {

GrBtn* makeButton(GrHistItemImpl* chart, int w, int h, GrBtnDraw* face) {
  return createGrBtn(w, h, face, chart->Tools()->GetMemDC());
}

}  // namespace

// A month counts as 28 days and a year as twelve of those, 336 days, so each preset is a whole
// number of weeks from the week upwards.
int32_t histPresetSeconds(int kind) {
  switch (kind) {
    case kHistPresetHour: return 3600;
    case kHistPresetDay: return 86400;
    case kHistPresetWeek: return 604800;
    case kHistPresetMonth: return 2419200;
    case kHistPresetYear: return 29030400;
    default: return 0;
  }
}

const char* histPresetCaption(int kind) {
  switch (kind) {
    case kHistPresetHour: return "1Hr";
    case kHistPresetDay: return "1Day";
    case kHistPresetWeek: return "1Week";
    case kHistPresetMonth: return "1Mon";
    case kHistPresetYear: return "1Yr";
    default: return "";
  }
}

// The base constructor receives a finished face, so each derived class creates its own in its
// initialiser list before the button is made from it.
HistButton::HistButton(GrHistItemImpl* chart, int x, int y, int w, int h, GrBtnDraw* face)
    : chart_(chart), rect_{x, y, x + w, y + h}, button_(makeButton(chart, w, h, face)) {}

// rect_ is relative to the chart, so the chart's position is added here. A pressed-in button under
// the mouse gives look 3, the same one without hover 2.
void HistButton::Draw(GdiDC* dc, int chartX, int chartY, bool hovered) {
  if (!button_) return;
  const int look = state_ ? (hovered ? 3 : 2) : (hovered ? 1 : 0);
  button_->Draw(dc, chartX + rect_.left, chartY + rect_.top, look);
}

// No chart offset is added: the pick map uses the chart's own coordinates, unlike Draw.
void HistButton::PaintPick(GdiDC* pickDC, GdiBrush* brush) {
  if (button_) button_->Erase(pickDC, rect_.left, rect_.top, brush);
}

HiLoHistButton::HiLoHistButton(GrHistItemImpl* chart, int x, int y, int w, int h)
    : HistButton(chart, x, y, w, h, createHiLoButton(w, h, chart->ChartTools())) {}

// Acts on release alone. state_ and the chart's band flag are flipped separately, so they stay in
// step only while both change together.
void HiLoHistButton::OnRelease() {
  state_ = !state_;
  chart_->ToggleHiLo();
  chart_->RequestRedraw();
}

LiveHistButton::LiveHistButton(GrHistItemImpl* chart, int x, int y, int w, int h, bool on)
    : HistButton(chart, x, y, w, h, createPlayButton(w, h, chart->ChartTools())) {
  // state_ belongs to the base class, so it can only be set in the body, after the base has
  // started it as false.
  state_ = on;
}

// The flipped state picks the mode, and the mode must be set before IsLive is asked, since that
// answer decides whether the window moves to the current UTC time.
void LiveHistButton::OnPress() {
  state_ = !state_;
  HistTimeWindow& w = chart_->Window();
  w.SetMode(state_ ? 1 : 0);
  if (w.IsLive()) w.SetTime(theClock().UtcNow());
  chart_->ReportTimeWindow();
}

ZoomHistButton::ZoomHistButton(GrHistItemImpl* chart, int x, int y, int w, int h, int kind)
    : HistButton(chart, x, y, w, h, createMagButton(w, h, kind == kHistZoomOut ? 1 : 0, chart->ChartTools())),
      kind_(kind) {}

// The zoom happens once, at the press; state_ only keeps the button looking pressed until
// OnRelease clears it and asks for a redraw.
void ZoomHistButton::OnPress() {
  state_ = true;
  chart_->Window().Zoom(kind_);
  chart_->ReportTimeWindow();
}

void ZoomHistButton::OnRelease() {
  state_ = false;
  chart_->RequestRedraw();
}

ZoomDayMonthYearHistButton::ZoomDayMonthYearHistButton(GrHistItemImpl* chart, int x, int y, int w, int h, int kind)
    : HistButton(chart, x, y, w, h,
                 createTextButton(w, h, histPresetCaption(kind), histPresetCaption(kind), chart->ChartTools())),
      kind_(kind) {}

// Like the zoom buttons, this acts at the press. The kind becomes a span in seconds, 86400 for the
// day preset, and the window chooses its level from that.
void ZoomDayMonthYearHistButton::OnPress() {
  state_ = true;
  chart_->Window().SetLevelForSpan(histPresetSeconds(kind_));
  chart_->ReportTimeWindow();
}

void ZoomDayMonthYearHistButton::OnRelease() {
  state_ = false;
  chart_->RequestRedraw();
}
