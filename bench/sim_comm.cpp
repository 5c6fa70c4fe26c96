// A simulated comm of 100 devices of 64 blocks: one pass of its thread
// (every device stepped once, each under its own hold of the step lock) with
// 0 and 3 reader threads calling GetBlkValue all the while, side by side.
// Reported: the pass's duration as a share of the 500 ms step period (the
// bound: below 1.0) and the reads done per pass.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scratch_data.h"
#include "model/blk_pidfx.h"
#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/devicedef.h"
#include "runtime/commrtsim.h"

namespace {

constexpr int kDevices = 100;

// 32 held values and 32 formulas over them.
CountedPtr<DeviceDef> device64(int32_t address) {
  CountedPtr<DeviceDef> d(newDefaultDevice(14, ("Dev" + std::to_string(address)).c_str(), address, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  d->setScanMode(SCAN_ON);
  for (int i = 0; i < 32; ++i) {
    CountedPtr<FncBlkDef> b(newBlockDef(BT_AV, ("SP" + std::to_string(i)).c_str(), 0));
    auto* av = static_cast<AVFncBlkDef*>(b.get());
    av->useInitial = true;
    av->initialValue = static_cast<float>(i);
    d->insertBlock(b);
  }
  for (int i = 0; i < 32; ++i) {
    CountedPtr<FncBlkDef> b(newBlockDef(BT_FX, ("FX" + std::to_string(i)).c_str(), 0));
    const std::string a = "SP" + std::to_string(i), c = "SP" + std::to_string((i + 7) % 32);
    static_cast<FXFncBlkDef*>(b.get())->setExpression(("(" + a + " - " + c + ") * 1.5 + min(" + a + ", 30) / 2").c_str());
    d->insertBlock(b);
  }
  return d;
}

void BM_SimCommPass(benchmark::State& state) {
  static ScratchData scratch("qvbench_simcomm");
  const int readers = static_cast<int>(state.range(0));
  CountedPtr<CommDef> def(newCommDef(PK_SIMULATED, 0, "Sim1"));
  for (int32_t a = 1; a <= kDevices; ++a) def->addDevice(device64(a), -1);
  SimCommSetup setup;
  setup.startThread = false;
  std::unique_ptr<CommRTDevice> comm(newCommRTSimWith(def.get(), nullptr, 5.0, setup));
  std::vector<DefCord> cords;
  for (int32_t a = 1; a <= kDevices; a += 9) {
    DeviceDef* d = def->getDeviceAt(a - 1);
    DefCord c;
    d->getBlockCord(c, d->getBlockAt(40).get());
    cords.push_back(c);
  }

  std::atomic<bool> done{false};
  std::atomic<int64_t> reads{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < readers; ++r) {
    threads.emplace_back([&, r] {
      float v;
      uint64_t t;
      for (size_t i = static_cast<size_t>(r); !done.load(std::memory_order_relaxed); ++i) {
        comm->GetBlkValue(cords[i % cords.size()], v, t);
        reads.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  SimCommSteps* steps = simCommSteps(comm.get());
  steps->StepAll();  // the first pass fills the tables
  const int64_t readsBefore = reads.load();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) steps->StepAll();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const int64_t readsDone = reads.load() - readsBefore;
  done.store(true);
  for (std::thread& t : threads) t.join();

  const double perPass = took.count() / static_cast<double>(state.iterations());
  state.counters["share_of_500ms"] = perPass / 0.5;
  state.counters["reads_per_pass"] = static_cast<double>(readsDone) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kDevices * 64);
}
BENCHMARK(BM_SimCommPass)->Arg(0)->Arg(3)->ArgName("readers")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
