// The trend chart: construction and layout, the curve list, data refresh and
// the geometry and texts of callouts.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Graphics/chart/grhistitem_impl.h"
#include "Graphics/chart/histcurvecolors.h"
#include "qvtoolslib/timeutil.h"

namespace {

// The callouts keep the size they have for a 10000-unit reference of 48 to 80 pixels.
double calloutFactor(SizedDrawingTools* tools) {
  // At least 1, as it is a divisor below. A reference of 40 pixels gives 1.2 and one of 100 gives
  // 0.8, which bring the callout to the 48 and 80 pixel limits.
  const int p = std::max(1, tools->ToPixelsX(10000));
  if (p < 48) return 48.0 / p;
  if (p > 80) return 80.0 / p;
  return 1.0;
}

// A pixel offset of a double kept far inside int (missing values are -1e37).
int clampedInt(double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6)); }

}  // namespace

// Refuses missing tools and an empty area, so the constructor uses them unchecked. The new chart
// is the caller's to hold.
GrHistItem* createGrHistItem(SizedDrawingTools* tools, int width, int height, const HistTimeWindow* window, int id,
                             GrHistItemParent* parent, int nameStyle) {
  if (tools == nullptr || width < 1 || height < 1) return nullptr;
  return new GrHistItemImpl(tools, width, height, window, id, parent, nameStyle);
}

// The order matters: the scales need the chart's tools, the plot is what the scales leave free,
// and the buttons are placed from the plot. A null window leaves the default one in place.
GrHistItemImpl::GrHistItemImpl(SizedDrawingTools* tools, int width, int height, const HistTimeWindow* window, int id,
                               GrHistItemParent* parent, int nameStyle)
    : MsgBase("GrHistItemImpl", -1),
      parent_(parent),
      nameStyle_(nameStyle),
      id_(id),
      tools_(tools),
      width_(width),
      height_(height) {
  if (window != nullptr) window_ = *window;
  chartTools_ = std::make_unique<GrHistTools>(width, height, tools);
  pickMap_ = std::make_unique<HistPickMap>(width, height);
  annotator_ = CountedPtr<GrAnnotator>(createGrAnnotator(tools, calloutFactor(tools)));
  valueScale_ = CountedPtr<GrScales>(createGrScales(tools, chartTools_.get()));
  timeScale_ = CountedPtr<DrawTScales>(createDrawTScales(tools, chartTools_.get()));
  const int P = tools->ToPixelsX(5600);
  plot_ = {valueScale_->GetWidth() + 1, tools->ToPixelsY(1600), width - 1,
           height - timeScale_->GetHeight() - P / 4};
  // A fortieth of the plot's height, but at least 2 so that the half band is never 0: a plot 300
  // high gives bands of 7 with gaps of 3.
  bandHeight_ = std::max(2, (plot_.bottom - plot_.top) / 40);
  halfBand_ = bandHeight_ / 2;
  MakeButtons();
}

GrHistItemImpl::~GrHistItemImpl() {
  // The buttons and scales borrow the chart's tools.
  for (auto& b : buttons_) b = CountedPtr<HistButton>();
  valueScale_ = CountedPtr<GrScales>();
  timeScale_ = CountedPtr<DrawTScales>();
}

// Lays the buttons out from left to right along the bottom edge, in units of P, the same measure
// the constructor uses. Neighbours overlap on purpose of the arithmetic: with P 30, zoom out
// starts at 36 and zoom in at 56, ten pixels inside it. DrawButtons paints by index, so where both
// paint, the higher index wins in the picture and in the pick map alike.
void GrHistItemImpl::MakeButtons() {
  const int P = tools_->ToPixelsX(5600);
  const int fw = std::max(1, P / 10);
  const int yb = height_ - P;
  auto set = [this](int i, HistButton* b) { buttons_[i] = CountedPtr<HistButton>(b); };
  set(kHistBtnHiLo, new HiLoHistButton(this, 0, yb + P / 10, static_cast<int>(P * 1.3), static_cast<int>(P * 0.9)));
  int x = static_cast<int>(P * 1.2);
  set(kHistBtnZoomOut, new ZoomHistButton(this, x, yb, P, P, kHistZoomOut));
  x = x + P - P / 3;
  set(kHistBtnZoomIn, new ZoomHistButton(this, x, yb, P, P, kHistZoomIn));
  const int hb = static_cast<int>(P * 0.65);
  const int yt = yb + P / 2 - hb / 2;
  x = x + P - 2;
  const int wb = static_cast<int>(P / 1.6) + P;
  const int ws = static_cast<int>(wb / 1.6);
  set(kHistBtnHour, new ZoomDayMonthYearHistButton(this, x, yt, ws, hb, kHistPresetHour));
  // One pixel less than the width, so that neighbouring frames share a column.
  x = x + ws - 1;
  const int mids[3][2] = {{kHistBtnDay, kHistPresetDay}, {kHistBtnWeek, kHistPresetWeek},
                          {kHistBtnMonth, kHistPresetMonth}};
  for (const auto& m : mids) {
    set(m[0], new ZoomDayMonthYearHistButton(this, x, yt, wb, hb, m[1]));
    x = x + wb - 1;
  }
  set(kHistBtnYear, new ZoomDayMonthYearHistButton(this, x, yt, ws, hb, kHistPresetYear));
  const int live = tools_->ToPixelsX(4000);
  set(kHistBtnLive, new LiveHistButton(this, plot_.right - tools_->ToPixelsX(5000), plot_.bottom + fw, live, live,
                                       window_.IsLive() != 0));
}

void GrHistItemImpl::Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) {
  if (hdc != nullptr) hdc->FillRect({x, y, x + width_, y + height_}, brush);
}

// Replaces the whole list, and the pinned callouts go with the old records. hover_ is not reset,
// which is why drawing and press handling check its index against the list. The new curves have no
// samples until RefreshData runs.
void GrHistItemImpl::SetParms(HistParmList parms) {
  curves_.clear();
  const int w = plot_.width(), h = plot_.height();
  int digital = 0;
  for (const CountedPtr<HistqvParm>& p : parms) {
    // Every record kept has a scale; SamplePoint and CalloutText use it without a check.
    if (!p || p->GetScale() == nullptr) continue;
    HistCurveRecord r;
    r.parm = p;
    if (p->GetScale()->IsAnalog()) {
      r.curve = CountedPtr<HistCurve>(createHistCurve(p.get(), w, h));
    } else {
      // Counts digital curves only: analog, digital, analog, digital gives 0, 1, 0, 2. The number
      // stays with its record when the list is reordered, so a curve keeps its band.
      r.digitalNumber = ++digital;
      r.curve = CountedPtr<HistCurve>(createHistDCurve(p.get(), w, h));
    }
    curves_.push_back(std::move(r));
  }
  RequestRedraw();
}

void GrHistItemImpl::RefreshData() {
  Log(kLogMsg, "RefreshData - start");
  const auto start = static_cast<HistTime>(window_.GetStart());
  const auto end = static_cast<HistTime>(window_.GetEnd());
  // Remembered for ReportTimeWindow, which refreshes again when the span differs.
  renderedSpan_ = window_.GetSpanSeconds();
  for (HistCurveRecord& r : curves_) {
    // The record keeps the series as well as handing it to the curve, because SampleUnder looks up
    // callout values in it.
    r.series = CountedPtr<ParmHistData>(r.parm->GetData(start, end, width_));
    if (r.curve) r.curve->SetData(r.series.getOrNull(), start, end, hiLo_);
  }
  Log(kLogMsg, "RefreshData - end");
}

void GrHistItemImpl::RequestRedraw() {
  if (parent_ != nullptr) parent_->Notify(id_, kGrEvLook);
}

void GrHistItemImpl::ReportTimeWindow() {
  // Curves are drawn only at the span they were rendered for, and the
  // owner's read for a new span may wait behind one that is out on a slow
  // controller: until it ends, the chart shows what its parameters already
  // hold for the new window. No read is asked here.
  if (window_.GetSpanSeconds() != renderedSpan_) RefreshData();
  if (parent_ == nullptr) return;
  // The window goes out before the redraw request, so a parent acting on the request already has
  // it.
  parent_->TimeWindowChanged(id_, window_);
  parent_->Notify(id_, kGrEvLook);
}

// hiLo_ reaches the curves only through SetData, so changing the flag alone would leave them as
// they were.
void GrHistItemImpl::ToggleHiLo() {
  hiLo_ = !hiLo_;
  RefreshData();
}

// Time gives x, value gives y. In a plot at left 60, top 20, 400 wide and 300 high, with a span of
// 3600 seconds and a scale of 0 to 200, a value of 50 taken 900 seconds after the start lands at x
// 60 + 100 = 160 and y 20 + 300 - 75 = 245.
GdiPoint GrHistItemImpl::SamplePoint(const HistCurveRecord& c, const ParmHistSample& s) const {
  const double span = window_.GetSpanSeconds();
  const double f = span > 0 ? window_.SecondsFromStart(static_cast<uint64_t>(s.time)) / span : 0;
  GdiPoint p;
  p.x = plot_.left + clampedInt(plot_.width() * f);
  if (c.digitalNumber == 0) {
    HistqvScale* sc = c.Scale();
    const double min = sc->GetLow(), max = sc->GetHigh();
    const int H = plot_.height();
    // With equal ends every value sits on the bottom row.
    const double part = max != min ? H * ((s.average - min) / (max - min)) : 0.0;
    // Adding 0.5 before the cut rounds to the nearest row; a result that is not finite goes to the
    // bottom row.
    p.y = plot_.top + H - clampedInt(std::isfinite(part) ? part + 0.5 : 0.0);
  } else {
    // ON is one band height above the base, OFF on it. With the plot's bottom at 320 and bands of
    // 7, the first curve runs at 317 or 310 and the second at 307 or 300.
    p.y = BandBase(c.digitalNumber) - (s.average != 0 ? bandHeight_ : 0);
  }
  return p;
}

// Works in chart coordinates. In a plot from 60 to 460 with a box 100 wide, an anchor at 430 gives
// 2, since 430 + 50 passes the right edge, and one at 80 gives 0. The right edge is tested first
// and wins if both are crossed. Adding 3 marks a box that does not fit above the anchor.
int GrHistItemImpl::CalloutPlacement(int px, int py) {
  const int w = annotator_->GetWidth();
  int placement = 1;
  if (plot_.right < w / 2 + px) {
    placement = 2;
  } else if (px - w / 2 < plot_.left) {
    placement = 0;
  }
  if (py - annotator_->GetHeight() < plot_.top) placement += 3;
  return placement;
}

HistCalloutText GrHistItemImpl::CalloutText(const HistCurveRecord& c, const ParmHistSample& s) const {
  HistCalloutText t;
  HistqvScale* sc = c.Scale();
  const bool analog = sc->IsAnalog();
  // Two buffers, since both ends of the range are formatted before one call joins them.
  char a[40], b[40], out[80];
  if (hiLo_ && analog) {
    std::snprintf(out, sizeof out, "%s:%s", sc->FormatValue(a, sizeof a, s.minimum),
                  sc->FormatValue(b, sizeof b, s.maximum));
    t.range = out;
  }
  if (!analog) {
    t.value = s.average != 0 ? "ON" : "OFF";
  } else {
    const char* unit = sc->GetListName();
    const char* v = sc->FormatValue(a, sizeof a, s.average);
    if (unit != nullptr && unit[0] != '\0') {
      // The limit of 40 cuts value and unit to 39 characters, though the buffer is larger.
      std::snprintf(out, 40, "%s%s", v, unit);
    } else {
      std::snprintf(out, 40, "%s", v);
    }
    t.value = out;
  }
  t.time = fileTimeToLocalTimeText(static_cast<uint64_t>(s.time));
  return t;
}

// The reverse of SamplePoint's time step: x 160 in a plot 400 wide from 60 is a quarter of the
// span. Use the answer at once or copy it, as PinNote does, because RefreshData replaces the
// series.
const ParmHistSample* GrHistItemImpl::SampleUnder(const HistCurveRecord& c, int x) const {
  if (!c.series) return nullptr;
  const int w = plot_.width();
  const double f = w > 0 ? static_cast<double>(x - plot_.left) / w : 0;
  const auto t = static_cast<HistTime>(window_.TimeAt(f));
  const HistPosition pos = FindParmSample(*c.series, t);
  if (pos.segment < 0) return nullptr;
  return GetParmSample(*c.series, pos);
}

// Answers from what the last Draw painted into the pick map, so it is only as current as that
// picture.
HistHitCode GrHistItemImpl::HitTest(int x, int y) const { return histDecodePick(pickMap_->Key(x, y), x, y); }
