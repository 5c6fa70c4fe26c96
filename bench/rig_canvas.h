// The benchmark programs' program canvas: a device's program in a 1920 x
// 1080 window at a zoom, drawn once, and the counter that sets the canvas's
// work beside one 60 Hz frame. A program that includes this header links
// what it includes (bench/CMakeLists.txt).
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "editor/proqvcontents.h"
#include "editor/ui/devprogqv_impl.h"
#include "model/devicedef.h"
#include "platform/ui/uiwindow.h"

struct CanvasRig {
  CountedPtr<DeviceDef> device;
  std::unique_ptr<ProqvContents> contents;
  DevProgqvImpl* canvas;
  CanvasRig(CountedPtr<DeviceDef> program, int32_t zoom) : device(program) {
    platform::ui::ensureApplication();
    contents.reset(makeProqvContents(device.get(), nullptr));
    contents->SetZoom(zoom);
    canvas = new DevProgqvImpl(nullptr);
    canvas->SetContents(contents.get());
    canvas->Sized(1920, 1080);
    canvas->ProcessRedraw();
  }
  ~CanvasRig() { canvas->OnDestroy(); }
  CanvasRig(const CanvasRig&) = delete;
  CanvasRig& operator=(const CanvasRig&) = delete;
};

// frames_per_bound: one 60 Hz frame over the time of one iteration (at
// least 1 meets the bound).
inline void frameCounter(benchmark::State& state) {
  constexpr double kFrame = 1.0 / 60.0;
  state.counters["frames_per_bound"] =
      benchmark::Counter(kFrame * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
