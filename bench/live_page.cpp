// The live viewer page over a simulated comm of the program's real runtime:
// pages of 50, 200 and 500 bound points (bar graphs, LEDs and numeric
// fields on 10 devices) in a 1920 x 1080 window. Measured: the time from a
// fetch's completion to every item showing its value (the point list's
// steps and the redraw of the changed items, tick after tick), the time of
// one steady tick, and a full redraw of the page. Each is reported as a
// ratio to the 50 ms tick of the host's timer, the bound: a fetch must show
// within the tick in which it completed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Graphics/sizedtools.h"
#include "QVAPPS/live/viewerqv_impl.h"
#include "forms_src/cctrl.h"
#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "qvtoolslib/clock.h"
#include "runtime/factory/localrtfactory.h"
#include "rig_live_page.h"
#include "scratch_data.h"

namespace {

constexpr double kTickSeconds = 0.050;

// A clock that runs with the real one but can be pushed ahead, so that the
// next fetch is due at once.
class PushedClock : public Clock {
 public:
  uint64_t UtcNow() override { return real_.UtcNow() + pushed_; }
  uint64_t LocalNow() override { return real_.LocalNow() + pushed_; }
  int64_t MonotonicMs() override { return real_.MonotonicMs(); }
  void Push(uint64_t seconds) { pushed_ += seconds * 10000000ULL; }

 private:
  struct Real : Clock {
    uint64_t UtcNow() override { return now(0); }
    uint64_t LocalNow() override { return now(0); }
    int64_t MonotonicMs() override {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    }
    static uint64_t now(int) {
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
      return static_cast<uint64_t>(us) * 10 + 116444736000000000ULL;
    }
  } real_;
  uint64_t pushed_ = 0;
};

struct LivePage {
  explicit LivePage(int points) : scratch("qvbenchlive") {
    platform::ui::ensureApplication();
    setClock(&clock);
    installControllerRuntimeFactory();
    installProject();
    std::vector<FncBlkDef*> blocks;
    page = addLivePage(points, &blocks);
    DefCord c;
    blocks.front()->getCord(c);
    theProject->rebuildRuntime(DefCord::withLevel(c, kCordController));
    clearCctrlFactories();
    registerViewerqvControl(kViewerProgramControlId);
    window = std::make_unique<CctrlWindow>(kViewerProgramControlId, nullptr);
    viewer = dynamic_cast<ViewerqvImpl*>(window->Control());
    viewer->Sized(1920, 1080);
    viewer->SetPage(page);
    viewer->Refresh();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the comm has stepped
  }
  ~LivePage() {
    window.reset();
    theProject.release();
    clearCctrlFactories();
    setClock(nullptr);
  }
  // Ticks until a fetch is over; the list then waits to hand its values on.
  void AwaitFetch() {
    clock.Push(6);
    for (;;) {
      PointItemList* list = viewer->Points();
      if (list->State() == PointListState::Apply && viewer->Fetch()->done.load() != 0 && list->Cursor() == 0) return;
      viewer->Tick();
      if (list->State() == PointListState::Apply) std::this_thread::yield();
    }
  }
  // Ticks until every item has its value; the seconds it took.
  double ShowValues() {
    const auto t0 = std::chrono::steady_clock::now();
    PointItemList* list = viewer->Points();
    while (list->State() == PointListState::Apply && list->Cursor() < list->Count()) viewer->Tick();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  ScratchData scratch;
  PushedClock clock;
  PageDef* page = nullptr;
  std::unique_ptr<CctrlWindow> window;
  ViewerqvImpl* viewer = nullptr;
};

void report(benchmark::State& state, double seconds) {
  state.counters["ratio_to_tick"] = benchmark::Counter(seconds / kTickSeconds, benchmark::Counter::kAvgIterations);
}

void BM_FetchToShown(benchmark::State& state) {
  LivePage live(static_cast<int>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    live.AwaitFetch();
    state.ResumeTiming();
    const double s = live.ShowValues();
    state.SetIterationTime(s);
    total += s;
  }
  report(state, total);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FetchToShown)->Arg(50)->Arg(200)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SteadyTick(benchmark::State& state) {
  LivePage live(static_cast<int>(state.range(0)));
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) live.viewer->Tick();
  report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}
BENCHMARK(BM_SteadyTick)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_FullRedraw(benchmark::State& state) {
  LivePage live(static_cast<int>(state.range(0)));
  // A pixel of the first item in the hit map.
  GdiPoint item{-1, -1};
  DIBSect* map = live.viewer->HitMap();
  for (int y = 0; y < map->Height() && item.x < 0; ++y)
    for (int x = 0; x < map->Width() && item.x < 0; ++x)
      if (map->GetPixel(x, y) == 0) item = {x, y};
  bool on = false;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Each change of the item under the pointer redraws the whole page.
    on = !on;
    live.viewer->Mouse(kMouseMove, 0, on ? item.x : 1919, on ? item.y : 1079, 0);
  }
  report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}
BENCHMARK(BM_FullRedraw)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
