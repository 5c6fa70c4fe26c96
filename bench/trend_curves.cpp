// Trend curves on a full-screen chart: rendering a million-sample series
// into the masks and drawing it, and drawing 32 rendered curves, each beside
// plain full-screen copies of the same count.
#include <cmath>
#include <memory>
#include <vector>

#include "Graphics/gdihandles.h"
#include "Graphics/chart/histcurve.h"
#include "platform/ui/uiwindow.h"
#include "side_by_side.h"

namespace {

constexpr int kW = 1920, kH = 1080, kSamples = 1000000, kCurves = 32;
constexpr HistTime kT0 = 133000000000000000LL, kStep = 36;
constexpr HistTime kT1 = kT0 + kStep * (kSamples - 1);

struct Series : ParmHistData {
  std::vector<ParmHistSample> samples;
  explicit Series(int phase) : samples(kSamples) {
    for (int i = 0; i < kSamples; ++i) {
      const float v = 50 + 40 * std::sin((i + phase * 977) / 20000.0f) + 8 * std::sin(i / 7.0f);
      samples[i] = {kT0 + kStep * i, v, v - 3, v + 3};
    }
  }
  int32_t GetSegmentCount() const override { return 1; }
  int32_t GetSampleCount(int32_t) const override { return kSamples; }
  const ParmHistSample* GetSample(int32_t, int32_t i) const override { return &samples[i]; }
};

struct Scale : HistqvScale {
  bool IsAnalog() override { return true; }
  const char* FormatValue(char* b, int32_t, float) override { return b; }
  const char* GetListName() override { return ""; }
  double GetLow() override { return 0; }
  double GetHigh() override { return 100; }
  int32_t GetDivisions() override { return 4; }
  int32_t GetSubdivisions() override { return 5; }
};

struct Parm : HistqvParm {
  Scale scale;
  int index = 0;
  void CopyCoordinate(DefCord& out) override { out = DefCord(); }
  const char* GetName() override { return ""; }
  int32_t GetIndex() override { return index; }
  HistqvScale* GetScale() override { return &scale; }
  ParmHistData* GetData(HistTime, HistTime, int32_t) override { return nullptr; }
};

struct Screen {
  Screen() {
    platform::ui::ensureApplication();
    bitmap.reset(gdiCreateBitmap(kW, kH, GdiFormat::Rgb32));
    dc.reset(GdiDC::createMemoryDC(nullptr));
    dc.get()->Select(bitmap.get());
    dc.get()->SetTextColor(0);
  }
  ~Screen() { dc.reset(); }
  GdiHandle bitmap;
  MemDCHandle dc;
};

void BM_CurveSetDataAndDraw(benchmark::State& state) {
  Screen screen;
  Series series(0);
  Parm parm;
  std::unique_ptr<HistCurve> curve(createHistCurve(&parm, kW, kH));
  for (auto _ : state) {
    curve->SetData(&series, kT0, kT1, true);
    curve->Draw(screen.dc.get(), 0, 0, kT0, kT1, true);
  }
  // The points the line is drawn through, per pixel column (at most 2).
  std::vector<int> perColumn(kW + 1, 0);
  for (const GdiPoint& p : histLinePoints(series, 0, kT0, kT1, kW, 0, 100, kH)) ++perColumn[p.x];
  int most = 0;
  for (int n : perColumn) most = std::max(most, n);
  state.counters["points_per_column"] = most;
  state.counters["mask_bytes"] = static_cast<double>(kW) * (kH + 5) + 2.0 * kW * kH;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveSetDataAndDraw)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Draw32Curves(benchmark::State& state) {
  Screen screen;
  std::vector<std::unique_ptr<HistCurve>> curves;
  Parm parm;
  for (int i = 0; i < kCurves; ++i) {
    Series series(i);
    parm.index = i;
    curves.emplace_back(createHistCurve(&parm, kW, kH));
    curves.back()->SetData(&series, kT0, kT1, false);
  }
  for (auto _ : state)
    for (auto& c : curves) c->Draw(screen.dc.get(), 0, 0, kT0, kT1, false);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Draw32Curves)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Copy32Screens(benchmark::State& state) {
  Screen screen, other;
  for (auto _ : state)
    for (int i = 0; i < kCurves; ++i) gdiBitBlt(screen.dc.get(), 0, 0, kW, kH, other.dc.get(), 0, 0, kRopSrcCopy);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Copy32Screens)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Bounds: drawing a rendered curve composes one mask over the screen, a
  // tenth of a plain copy's rate (as for widget masks), so 32 curves stay
  // within a tenth of 32 plain copies; rendering a million samples and
  // drawing them once stays within a twentieth of the 32 copies, about the
  // time of one refresh of a full chart.
  return runSideBySide(argc, argv,
                       {{"BM_Draw32Curves/real_time", "BM_Copy32Screens/real_time", "32 curves / 32 plain blits", 0.1},
                        {"BM_CurveSetDataAndDraw/real_time", "BM_Copy32Screens/real_time",
                         "1M-sample render + draw / 32 plain blits", 0.05}});
}
