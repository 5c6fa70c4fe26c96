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
#include "model/blk_io.h"
#include "model/blk_pidfx.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "platform/ui/uiwindow.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::string nameOf(const char* prefix, int32_t i) { return prefix + std::to_string(i); }

// Logic blocks are f(x) blocks reading one or two earlier blocks.
CountedPtr<DeviceDef> programDevice(int32_t n) {
  CountedPtr<DeviceDef> d(newDefaultDevice(21, "Dev", 5, 0));
  const int32_t inputs = n / 8, outputs = n / 16, logic = n - inputs - outputs;
  for (int32_t i = 0; i < inputs; ++i) {
    CountedPtr<FncBlkDef> b(new AIFncBlkDef(nameOf("I", i).c_str(), i));
    b->canvasY = i;
    d->addBlock(b);
  }
  for (int32_t i = 0; i < logic; ++i) {
    CountedPtr<FncBlkDef> b(newBlockDef(BT_FX, nameOf("L", i).c_str(), 0));
    std::string e = i < inputs ? nameOf("I", i) : nameOf("L", i - inputs);
    if (i % 2 == 0) e += "+" + (i > 0 ? nameOf("L", i - 1) : nameOf("I", 0));
    static_cast<FXFncBlkDef*>(b.get())->setExpression(e.c_str());
    b->canvasX = 12000 + (i % 24) * 9000;
    b->canvasY = 2000 + (i / 24) * 9000;
    d->addBlock(b);
  }
  for (int32_t i = 0; i < outputs; ++i) {
    CountedPtr<FncBlkDef> b(new AOFncBlkDef(nameOf("O", i).c_str(), i));
    setFixedText(static_cast<AOFncBlkDef*>(b.get())->input, nameOf("L", logic - 1 - i).c_str(), kBlockNameSize);
    b->canvasY = i;
    d->addBlock(b);
  }
  return d;
}

struct Rig {
  CountedPtr<DeviceDef> device;
  std::unique_ptr<ProqvContents> contents;
  DevProgqvImpl* canvas;
  int32_t onX = 0, onY = 0, offX = 0, offY = 0;
  explicit Rig(int32_t n) : device(programDevice(n)) {
    platform::ui::ensureApplication();
    contents.reset(makeProqvContents(device.get(), nullptr));
    contents->SetZoom(100);
    canvas = new DevProgqvImpl(nullptr);
    canvas->SetContents(contents.get());
    canvas->Sized(1920, 1080);
    canvas->ProcessRedraw();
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
  ~Rig() { canvas->OnDestroy(); }
};

void frameCounter(benchmark::State& state) {
  state.counters["frames_per_bound"] =
      benchmark::Counter(kFrame * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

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
