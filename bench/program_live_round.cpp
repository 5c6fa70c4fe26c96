// One live round of the program pane on a device of 512 blocks with 100
// monitors, over a runtime that answers from memory: the request (index
// list), the reader's read and store, then what the canvas takes in the
// round (the 100 monitors' values and every block's automatic/manual
// state). Beside it the floor: the same 512 values and states copied and
// the same 612 look-ups in plain arrays. The bound is one tick of the
// pane's 50 ms timer, the time the canvas gives a round step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/iodevprogreader.h"
#include "editor/proqvcontents.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/project_mgr.h"
#include "side_by_side.h"
#include "testing/fakes/model/fakecontrollerrt.h"

namespace {

constexpr int32_t kBlocks = 512;
constexpr int32_t kMonitors = 100;

struct MemoryRuntime : FakeControllerRT {
  RTStatus DevGetBulkV(DefCord, const std::vector<int32_t>& indexes, int32_t& count,
                       std::vector<float>& values) override {
    count = static_cast<int32_t>(indexes.size());
    if (values.size() < indexes.size()) values.resize(indexes.size());
    for (size_t i = 0; i < indexes.size(); ++i) values[i] = static_cast<float>(indexes[i]) * 0.5f;
    return rtStatusOk;
  }
  RTStatus DevGetBlukAutoManV(DefCord, int32_t& count, std::vector<uint8_t>& states) override {
    count = kBlocks;
    for (int32_t i = 0; i < kBlocks; ++i) states[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 7 == 0);
    return rtStatusOk;
  }
};

struct NullParent : IODEVProgReaderParent {
  int stored = 0;
  void LiveValuesStored() override { ++stored; }
  void LiveReadFailed() override {}
};

// A reference as the project hands it out: made under the runtime lock,
// copied outside it.
RuntimeRef refOf(const std::shared_ptr<std::mutex>& lock, const CountedPtr<ControllerRT>& runtime) {
  std::unique_lock<std::mutex> lk(*lock);
  RuntimeRef made(lock, runtime);
  lk.unlock();
  return made;
}

struct Rig {
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
  CountedPtr<ControllerRT> runtime{new MemoryRuntime};
  RuntimeRef ref;
  CountedPtr<DeviceDef> device{newDefaultDevice(21, "Dev", 5, 0)};
  std::unique_ptr<ProqvContents> contents;
  NullParent parent;
  MsgBase log{"IODEVProg", -1};
  std::unique_ptr<IODEVProgReader> reader;
  std::vector<int32_t> monitored;

  Rig() {
    ref = refOf(lock, runtime);
    for (int32_t i = 0; i < kBlocks; ++i) {
      CountedPtr<FncBlkDef> b(newBlockDef(BT_AV, ("B" + std::to_string(i)).c_str(), 0));
      b->canvasX = (i % 20) * 300;
      b->canvasY = (i / 20) * 200;
      device->addBlock(b);
    }
    contents.reset(makeProqvContents(device.get(), nullptr));
    reader = std::make_unique<IODEVProgReader>(&parent, &log);
    DefCord cord = DefCord::forController("Home");
    cord.level = kCordDevice;
    cord.deviceAddress = 5;
    reader->SetSource(contents.get(), ref, cord);
    for (int32_t i = 0; i < kMonitors; ++i) monitored.push_back((i * 5) % kBlocks);
  }
  ~Rig() {
    reader.reset();
    ref.reset();
    releaseUnder(*lock, runtime);
  }
};

void BM_LiveRound(benchmark::State& state) {
  Rig rig;
  float sum = 0;
  for (auto _ : state) {
    rig.reader->RequestRefresh();
    rig.reader->pollLiveValues();
    for (int32_t i : rig.monitored) sum += rig.contents->GetValue(i);
    for (int32_t i = 0; i < kBlocks; ++i) sum += rig.contents->GetAutoManual(i);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void BM_LiveRoundFloor(benchmark::State& state) {
  std::vector<float> source(kBlocks), values(kBlocks);
  std::vector<uint8_t> sourceStates(kBlocks), states(kBlocks);
  std::vector<int32_t> keys(kBlocks);
  for (int32_t i = 0; i < kBlocks; ++i) {
    source[static_cast<size_t>(i)] = static_cast<float>(i);
    keys[static_cast<size_t>(i)] = i;
  }
  float sum = 0;
  for (auto _ : state) {
    values = source;
    states = sourceStates;
    for (int32_t i = 0; i < kMonitors; ++i) sum += values[static_cast<size_t>(keys[static_cast<size_t>((i * 5) % kBlocks)])];
    for (int32_t i = 0; i < kBlocks; ++i) sum += states[static_cast<size_t>(i)];
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LiveRound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveRoundFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

// The pair's ratio, then the round against the 50 ms tick.
int main(int argc, char** argv) {
  const int rc = runSideBySide(argc, argv, {{"BM_LiveRound", "BM_LiveRoundFloor", "live round / plain copies", 0.05}});
  Rig rig;
  constexpr int kRounds = 200;
  auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r) {
    rig.reader->RequestRefresh();
    rig.reader->pollLiveValues();
  }
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / kRounds;
  std::printf("live round %.1f us: %.4f of the 50 ms tick (bound 1)\n", us, us / 50000.0);
  return rc;
}
