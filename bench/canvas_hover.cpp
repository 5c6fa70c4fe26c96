// One hover change on the program canvas: the pointer moves from empty page
// onto a block or back, so the canvas reads its pick map and draws the image
// again (the move handler's whole work). N blocks (N/8 inputs, N/16 outputs,
// the rest logic blocks) in a 1920 x 1080 window at zoom 100. Beside each the
// bound of one 60 Hz frame: frames_per_bound is 16.7 ms over the time of one
// hover change (at least 1 meets the bound). A move that stays on one
// element (pick map only, nothing drawn) is measured for comparison.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/proqvcontents.h"
#include "editor/ui/devprogqv_impl.h"
#include "model/devicedef.h"
#include "platform/ui/uiwindow.h"
#include "rig_canvas.h"
#include "rig_devices.h"

namespace {

struct Rig : CanvasRig {
  int32_t onX = 0, onY = 0, offX = 0, offY = 0;
  explicit Rig(int32_t n) : CanvasRig(programDevice(n), 100) {
    // A point on the first logic block and a point on nothing.
    for (int32_t i = 0; i < contents->GetBlockCount(); ++i) {
      CountedPtr<ProqvBlock> b = contents->GetBlock(i);
      if (b->Kind() != kProqvLogic) continue;
      const GdiPoint p = canvas->BlockPosition(b.get());
      onX = p.x + 4;
      onY = p.y + canvas->BlockTools()->BlockHeight(b->TypeId()) - 4;
      break;
    }
    for (offY = 1079; offY > 0 && canvas->PickKeyAt(offX = 1000, offY) != 0; --offY) {
    }
  }
};

void BM_HoverChange(benchmark::State& state) {
  Rig rig(static_cast<int32_t>(state.range(0)));
  bool on = false;
  for (auto _ : state) {
    on = !on;
    rig.canvas->Mouse(kMouseMove, 0, on ? rig.onX : rig.offX, on ? rig.onY : rig.offY, 0);
  }
  if (rig.canvas->Hit().kind != (on ? kPickBlock : kPickNone)) state.SkipWithError("the hover did not change");
  frameCounter(state);
}
BENCHMARK(BM_HoverChange)->Arg(512)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HoverSameElement(benchmark::State& state) {
  Rig rig(static_cast<int32_t>(state.range(0)));
  int32_t dx = 0;
  for (auto _ : state) {
    dx ^= 1;
    rig.canvas->Mouse(kMouseMove, 0, rig.onX + dx, rig.onY, 0);
  }
  frameCounter(state);
}
BENCHMARK(BM_HoverSameElement)->Arg(512)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
