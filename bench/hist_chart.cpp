// The trend chart on a full-screen page: a refresh and draw of one point
// holding a million samples in the window (goal: within one 60 Hz frame,
// 16 ms, with at most two points a pixel column), draws of an eight-curve
// chart with and without a hovered curve, a pan of 50 moves each drawn, and
// one hover hit test.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Graphics/gdihandles.h"
#include "Graphics/chart/grhistitem_impl.h"
#include "platform/ui/uiwindow.h"

namespace {

constexpr int kW = 1920, kH = 1080, kSamples = 1000000;
constexpr uint64_t kNow = 133208208000000000ULL;

// Samples shared by every fetch (a fetch hands out a view, not a copy).
struct Samples {
  std::vector<ParmHistSample> v;
};

// Shows all samples as one segment, or no segment when there are none. It keeps a bare pointer, so
// the Samples must outlive the view, and a resize of the vector invalidates sample pointers
// already handed out. Indexes are not checked.
struct SeriesView : ParmHistData {
  explicit SeriesView(const Samples* s) : s(s) {}
  int32_t GetSegmentCount() const override { return s->v.empty() ? 0 : 1; }
  int32_t GetSampleCount(int32_t) const override { return static_cast<int32_t>(s->v.size()); }
  const ParmHistSample* GetSample(int32_t, int32_t i) const override { return &s->v[i]; }
  const ParmHistSample* GetSamples(int32_t) const override { return s->v.data(); }
  const Samples* s;
};

struct Scale : HistqvScale {
  bool analog = true;
  bool IsAnalog() override { return analog; }
  const char* FormatValue(char* b, int32_t n, float v) override {
    std::snprintf(b, static_cast<size_t>(n), "%.1f", static_cast<double>(v));
    return b;
  }
  const char* GetListName() override { return "degC"; }
  double GetLow() override { return 0; }
  double GetHigh() override { return 100; }
  int32_t GetDivisions() override { return 10; }
  int32_t GetSubdivisions() override { return 5; }
};

struct Parm : HistqvParm {
  Scale scale;
  int index = 0;
  Samples samples;
  void CopyCoordinate(DefCord& out) override { out = DefCord(); }
  const char* GetName() override { return "Zone temp"; }
  int32_t GetIndex() override { return index; }
  HistqvScale* GetScale() override { return &scale; }
  // The requested time range is ignored: each call allocates a new view over the full set, so the
  // chart gets the samples Fill made, whatever its window.
  ParmHistData* GetData(HistTime, HistTime, int32_t) override { return new SeriesView(&samples); }
  // n samples evenly over [t0, t1].
  void Fill(HistTime t0, HistTime t1, int n, int phase) {
    samples.v.resize(static_cast<size_t>(n));
    // n must be at least 2. The division rounds down, so the last sample lies at t1 or less than n
    // - 1 time units before it.
    const HistTime step = (t1 - t0) / (n - 1);
    for (int i = 0; i < n; ++i) {
      // Analog values stay within 2 to 98 (50 +- 40 +- 8), inside the scale's 0 to 100: about 8
      // slow waves over the window with a ripple of some 44 samples. Digital values change level
      // every n / 40 + phase samples: with n = 20000 and phase 5, every 505. That sum must not be
      // 0.
      float v = scale.analog ? 50 + 40 * std::sin((i + phase * 977) / (n / 50.0f)) + 8 * std::sin(i / 7.0f)
                             : static_cast<float>((i / (n / 40 + phase)) % 2);
      samples.v[i] = {t0 + step * i, v, v - 3, v + 3};
    }
  }
};

// Accepts the chart's notices and does nothing with them, so a pan leaves the caller's own window
// as it was.
struct Owner : GrHistItemParent {
  bool Notify(int, int) override { return true; }
  void TimeWindowChanged(int, HistTimeWindow) override {}
};

struct Page {
  Page() {
    platform::ui::ensureApplication();
    bitmap.reset(gdiCreateBitmap(kW, kH, GdiFormat::Rgb32));
    dc.reset(GdiDC::createMemoryDC(nullptr));
    dc.get()->Select(bitmap.get());
    tools.reset(createSizedDrawingToolsScaled(nullptr, kW, kH, 0.9));
  }
  // This body runs before the members are destroyed, so the DC goes first, while the bitmap
  // selected into it still exists.
  ~Page() { dc.reset(); }
  GrHistItemImpl* Chart(const HistTimeWindow& w) {
    // The page owns the chart, and another call here deletes the previous one. The chart is given
    // the tools and the owner; it is declared after both, so it is destroyed before them.
    chart.reset(static_cast<GrHistItemImpl*>(createGrHistItem(tools.get(), kW, kH, &w, 0, &owner, 4)));
    return chart.get();
  }
  GdiHandle bitmap;
  MemDCHandle dc;
  std::unique_ptr<SizedDrawingTools> tools;
  Owner owner;
  std::unique_ptr<GrHistItemImpl> chart;
};

// The window is not live and its time is a constant, so each run charts the same span.
HistTimeWindow fixedHour() {
  HistTimeWindow w;
  w.live = 0;
  w.level = 10;
  w.SetTime(kNow);
  return w;
}

std::vector<CountedPtr<Parm>> parms(int n, int samples, const HistTimeWindow& w) {
  std::vector<CountedPtr<Parm>> out;
  for (int i = 0; i < n; ++i) {
    CountedPtr<Parm> p(new Parm);
    p->index = i;
    // Must be set before Fill, which reads it to choose the waveform. A single parm is analog; of
    // eight, 0 to 4 are analog and 5 to 7 digital.
    p->scale.analog = n == 1 || i < 5;
    p->Fill(static_cast<HistTime>(w.GetStart()), static_cast<HistTime>(w.GetEnd()), samples, i);
    out.push_back(p);
  }
  return out;
}

// Brings a chart to the state the timed loops start from: parms first, then the fetch that needs
// them, then a first draw. The returned pointer belongs to the page and is valid no longer than
// it.
GrHistItemImpl* setUp(Page& page, const std::vector<CountedPtr<Parm>>& ps, const HistTimeWindow& w) {
  GrHistItemImpl* c = page.Chart(w);
  c->SetParms(HistParmList(ps.begin(), ps.end()));
  c->RefreshData();
  c->Draw(page.dc.get(), 0, 0, false, false);
  return c;
}

// The eight-curve chart (five analog, three digital), fetched and drawn once.
struct EightCurves {
  // The initialisers run in the order of declaration and each uses the members above it: the parms
  // need the window, the chart needs all three. Keep this order.
  Page page;
  HistTimeWindow window = fixedHour();
  std::vector<CountedPtr<Parm>> ps = parms(8, 20000, window);
  GrHistItemImpl* chart = setUp(page, ps, window);
};

void BM_RefreshAndDrawMillionSamples(benchmark::State& state) {
  Page page;
  const HistTimeWindow w = fixedHour();
  auto ps = parms(1, kSamples, w);
  GrHistItemImpl* c = setUp(page, ps, w);
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    c->RefreshData();
    c->Draw(page.dc.get(), 0, 0, false, false);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  // Mean time of a pass as a share of the 16 ms goal: 8 ms a pass gives 0.5, and above 1 the goal
  // is missed.
  state.counters["of_16ms_goal"] = ms / static_cast<double>(state.iterations()) / 16.0;
  const GdiRect& p = c->Plot();
  SeriesView view(&ps[0]->samples);
  // One more slot than the plot is wide, so that a point at x equal to the width still has a
  // place.
  std::vector<int> perColumn(static_cast<size_t>(p.width()) + 1, 0);
  for (const GdiPoint& pt : histLinePoints(view, 0, static_cast<HistTime>(w.GetStart()),
                                           static_cast<HistTime>(w.GetEnd()), p.width(), 0, 100, p.height()))
    ++perColumn[static_cast<size_t>(pt.x)];
  int most = 0;
  for (int n : perColumn) most = std::max(most, n);
  state.counters["points_per_column"] = most;
}
BENCHMARK(BM_RefreshAndDrawMillionSamples)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DrawEightCurves(benchmark::State& state) {
  EightCurves e;
  GrHistItemImpl* c = e.chart;
  Page& page = e.page;
  // Argument 1 asks for a hovered curve. The scan goes down the middle column of the plot and
  // hovers over the first curve it hits.
  if (state.range(0) != 0) {
    const GdiRect& p = c->Plot();
    for (int y = p.top; y < p.bottom; ++y) {
      if (c->HitTest(p.left + p.width() / 2, y).kind == kHistHitCurve) {
        c->OnMouseHover(p.left + p.width() / 2, y);
        break;
      }
    }
    // Draws once with the hover set, so the loop times only later draws. If no curve is hovered,
    // the skip also keeps the loop from running.
    c->Draw(page.dc.get(), 0, 0, false, false);
    if (c->Hover().kind != kHistHitCurve) state.SkipWithError("no curve under the pointer");
  }
  for (auto _ : state) c->Draw(page.dc.get(), 0, 0, false, false);
}
BENCHMARK(BM_DrawEightCurves)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The chart without curves: background, grid, scales, buttons and pick map.
void BM_DrawEmptyChart(benchmark::State& state) {
  Page page;
  const HistTimeWindow w = fixedHour();
  GrHistItemImpl* c = setUp(page, {}, w);
  for (auto _ : state) c->Draw(page.dc.get(), 0, 0, false, false);
}
BENCHMARK(BM_DrawEmptyChart)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PanFiftyMoves(benchmark::State& state) {
  EightCurves e;
  GrHistItemImpl* c = e.chart;
  Page& page = e.page;
  const HistTimeWindow& w = e.window;
  const GdiRect& p = c->Plot();
  const int x0 = p.left + p.width() * 9 / 10, y0 = p.top + 2;
  for (auto _ : state) {
    // Puts the window back to the start, so that each pass pans from the same place and the moves
    // do not add up over the passes.
    c->SetTimeWindow(&w);
    c->OnMouseDown(x0, y0, 0);
    for (int i = 1; i <= 50; ++i) {
      // Steps of 8 pixels to the left: the 50th move ends at x0 - 400, which is where the button
      // is released. The reported time is for all 50 moves and draws.
      c->OnMouseMove(x0 - i * 8, y0);
      c->Draw(page.dc.get(), 0, 0, false, false);
    }
    c->OnMouseUp(x0 - 400, y0);
  }
}
BENCHMARK(BM_PanFiftyMoves)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HoverHitTest(benchmark::State& state) {
  EightCurves e;
  GrHistItemImpl* c = e.chart;
  const GdiRect& p = c->Plot();
  int x = p.left + 10;
  for (auto _ : state) {
    // Empty plot area: the pick map is read and the hover stays (no bring-to-front).
    benchmark::DoNotOptimize(c->OnMouseHover(x, p.top + 2));
    // Switches between two neighbouring columns, so no two calls in a row get the same position.
    x = x == p.left + 10 ? p.left + 11 : p.left + 10;
  }
}
BENCHMARK(BM_HoverHitTest)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
