// A trend chart over fake parameters for the chart, pointer and control
// tests: fixed or live windows of known times, parameters with series of
// known averages, and an owner that records what the chart reports.
#pragma once

#include <memory>
#include <vector>

#include "Graphics/chart/grhistitem_impl.h"
#include "Graphics/chart/histcurvecolors.h"
#include "fake_series.h"
#include "picture.h"
#include "platform/ui/uiwindow.h"

constexpr HistTime kSecond = 10000000;
// 2023-02-14 04:00:00 UTC.
constexpr uint64_t kChartNow = 133208208000000000ULL;

struct ChartParent : GrHistItemParent {
  bool Notify(int, int event) override {
    events.push_back(event);
    return true;
  }
  void TimeWindowChanged(int, HistTimeWindow w) override {
    windows.push_back(w);
    events.push_back(-1);  // marks the place of the report among the redraws
  }
  std::vector<int> events;
  std::vector<HistTimeWindow> windows;
};

// A parameter with its own series, a path and a count of fetches.
struct ChartParm : FakeParm {
  FakeSeries data;
  DefCord cord;
  int fetches = 0;
  std::string name = "Supply temp";
  ChartParm(bool analog, int idx, double min = 0, double max = 100) {
    scale.analog = analog;
    scale.min = min;
    scale.max = max;
    index = idx;
    series = &data;
    cord.level = 4;
    std::snprintf(cord.controllerName, sizeof cord.controllerName, "Ctrl1");
    std::snprintf(cord.commName, sizeof cord.commName, "comm1");
    cord.deviceAddress = 3;
    std::snprintf(cord.blockName, sizeof cord.blockName, "AI%d", idx);
  }
  ParmHistData* GetData(HistTime a, HistTime b, int32_t w) override {
    ++fetches;
    return FakeParm::GetData(a, b, w);
  }
  void CopyCoordinate(DefCord& out) override { out = cord; }
  const char* GetName() override { return name.c_str(); }
  // Samples every step seconds over [t0, t1] with the average from f(i).
  template <class F>
  void Fill(HistTime t0, HistTime t1, int step, F f, float spread = 5) {
    std::vector<float> v;
    for (HistTime t = t0; t <= t1; t += step * kSecond) v.push_back(f(static_cast<int>(v.size())));
    data.add(t0, step * kSecond, v, spread);
  }
};

inline CountedPtr<ChartParm> chartParm(bool analog, int idx, double min = 0, double max = 100) {
  return CountedPtr<ChartParm>(new ChartParm(analog, idx, min, max));
}

inline HistTimeWindow chartWindow(bool live, int level, uint64_t reference = kChartNow) {
  HistTimeWindow w;
  w.live = live ? 1 : 0;
  w.level = level;
  w.SetTime(reference);
  return w;
}

struct ChartRig {
  // 1.6 pixels a 1000 units: TP(5600) = 28 at a pixels-per-unit of 0.005.
  ChartRig(int w, int h, const HistTimeWindow& window, int nameStyle = 4, double factor = 1.6) {
    platform::ui::ensureApplication();
    tools.reset(createSizedDrawingToolsScaled(nullptr, w, h, factor));
    chart.reset(static_cast<GrHistItemImpl*>(createGrHistItem(tools.get(), w, h, &window, 7, &parent, nameStyle)));
  }
  ~ChartRig() { chart.reset(); }
  void Set(const std::vector<CountedPtr<ChartParm>>& parms) {
    HistParmList list;
    for (const auto& p : parms) list.push_back(CountedPtr<HistqvParm>(p));
    chart->SetParms(list);
  }
  GrHistItemImpl* operator->() { return chart.get(); }

  ChartParent parent;
  std::unique_ptr<SizedDrawingTools> tools;
  std::unique_ptr<GrHistItemImpl> chart;
};
