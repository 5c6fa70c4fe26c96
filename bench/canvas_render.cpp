// The program canvas's render and layout on large programs: N blocks
// (N/8 inputs, N/16 outputs, the rest logic blocks) with about 1.5 N wires,
// in a 1920 x 1080 window at zoom 100 and at zoom 200, in run mode with M
// = 0, 20 or 100 value monitors spread over the wires; a layout with the
// glyph drawer's cache warm and cold; a render of 5000 wires. Beside each
// render the bound of one 60 Hz frame: the counter frames_per_bound is
// 16.7 ms over the time of one render (at least 1 meets the bound).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/proqvcontents.h"
#include "editor/ui/devprogqv_impl.h"
#include "model/devicedef.h"
#include "platform/ui/uiwindow.h"
#include "rig_canvas.h"
#include "rig_devices.h"

namespace {

struct Rig : CanvasRig {
  Rig(int32_t n, int32_t zoom, int32_t extraLinks = 0) : CanvasRig(programDevice(n, true, extraLinks), zoom) {}

  // M monitors over the wires in turn, full and small bar graphs and LEDs
  // by the source block, each showing its block's value; run mode.
  void AddMonitors(int32_t m) {
    const int32_t count = contents->GetConnectionCount();
    for (int32_t i = 0; i < m && count > 0; ++i) {
      const Connection& c = *contents->GetConnection(i % count);
      const uint32_t kind = c.target.block == nullptr ? kPlaceStub : (i % 2 == 0 ? kPlaceFirstRun : kPlaceLastRun);
      contents->AddMonitor({c, kind, 0.2 + 0.6 * static_cast<double>(i % 5) / 5.0, static_cast<uint8_t>(i % 2)});
    }
    std::vector<float> values;
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < contents->GetBlockCount(); ++i) {
      keys.push_back(i);
      values.push_back(static_cast<float>(i % 100));
    }
    contents->SetValues(static_cast<int32_t>(values.size()), values.data(), keys);
    canvas->SetMode(kModeRun);
    canvas->RedrawAll();
    for (const CountedPtr<CanvasMonitor>& k : canvas->Monitors()) canvas->FeedMonitor(k.get());
  }
};

// Blocks, zoom, monitors.
void BM_Render(benchmark::State& state) {
  Rig rig(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  rig.AddMonitors(static_cast<int32_t>(state.range(2)));
  state.counters["wires"] = rig.contents->GetConnectionCount();
  state.counters["monitors"] = static_cast<double>(rig.canvas->Monitors().size());
  for (auto _ : state) rig.canvas->Render();
  frameCounter(state);
}
BENCHMARK(BM_Render)
    ->ArgsProduct({{50, 200, 512}, {100, 200}, {0, 20, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Render5000Wires(benchmark::State& state) {
  Rig rig(512, 100, 11);
  state.counters["wires"] = rig.contents->GetConnectionCount();
  for (auto _ : state) rig.canvas->Render();
  frameCounter(state);
}
BENCHMARK(BM_Render5000Wires)->Unit(benchmark::kMillisecond)->UseRealTime();

// Layout of 512 blocks at zoom 100; range 1 alternates the zoom with 99,
// so the glyph drawer (cached for one unit) is built again every time.
void BM_Layout(benchmark::State& state) {
  Rig rig(512, 100);
  int32_t zoom = 100;
  for (auto _ : state) {
    if (state.range(0) == 1) {
      zoom = zoom == 100 ? 99 : 100;
      rig.contents->SetZoom(zoom);
    }
    rig.canvas->Layout();
  }
  frameCounter(state);
}
BENCHMARK(BM_Layout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
