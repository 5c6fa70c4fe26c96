// The local controller runtime: a block read through DevGetV (the reader
// slot, the comm lookup, then the comm's read) beside the comm's own
// GetBlkValue on the same block; and the latency of a SyncDef of a
// controller of 8 simulated comms whose threads step their devices while 3
// readers call DevGetV all the while.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "runtime/commrtsim.h"
#include "runtime/ctrlrtlocal.h"
#include "rig_devices.h"
#include "rig_runtime.h"
#include "scratch_data.h"
#include "side_by_side.h"

namespace {

// One scratch data folder for the program's simulated devices.
void useScratchData() { static ScratchData scratch("qvbench_localrt"); }

// A controller of simulated comms "Sim1".."SimN", 10 devices each.
CountedPtr<ControllerDef> controller(int comms) {
  CountedPtr<ControllerDef> c(newControllerDef(CT_LOCAL, 0, "Bench"));
  c->checkAndSetStamp(~0ull, 0x01D7000000000001ull);
  for (int k = 1; k <= comms; ++k) {
    CountedPtr<CommDef> sim(newCommDef(PK_SIMULATED, 0, ("Sim" + std::to_string(k)).c_str()));
    for (int32_t a = 1; a <= 10; ++a) sim->addDevice(scannedDevice(a + 10 * k, 0, 16, "SP", true), -1);
    c->addComm(sim, -1);
  }
  return c;
}

DefCord blockCord(ControllerDef* c, const char* comm, int32_t device, int32_t block) {
  DeviceDef* d = c->getCommAt(c->findComm(comm))->getDeviceAt(device);
  DefCord cord;
  d->getBlockCord(cord, d->getBlockAt(block).get());
  return cord;
}

// One controller of one simulated comm, stepped once; the block read.
struct SteppedRuntime {
  CountedPtr<ControllerDef> def = controller(1);
  CommRTDevice* comm = nullptr;
  std::unique_ptr<ControllerRTLocal> rt{CreateControllerRTLocalWith(def.get(), steppedSetup(&comm))};
  DefCord cord = blockCord(def.get(), "Sim1", 4, 7);
};

// read: one block read, its value kept.
template <class Read>
void readLoop(benchmark::State& state, Read read) {
  for (auto _ : state) benchmark::DoNotOptimize(read());
  state.SetItemsProcessed(state.iterations());
}

void BM_RuntimeDevGetV(benchmark::State& state) {
  useScratchData();
  SteppedRuntime s;
  float v = 0;
  readLoop(state, [&] {
    s.rt->DevGetV(s.cord, v);
    return v;
  });
}
BENCHMARK(BM_RuntimeDevGetV)->UseRealTime();

void BM_CommGetBlkValue(benchmark::State& state) {
  useScratchData();
  SteppedRuntime s;
  float v = 0;
  uint64_t t = 0;
  readLoop(state, [&] {
    s.comm->GetBlkValue(s.cord, v, t);
    return v;
  });
}
BENCHMARK(BM_CommGetBlkValue)->UseRealTime();

// Each SyncDef stops nothing (the comms are unchanged) but waits for every
// reader and scanner step to leave its slot, and rebuilds the internal comm.
void BM_SyncDefBusy(benchmark::State& state) {
  useScratchData();
  CountedPtr<ControllerDef> def = controller(8);
  std::unique_ptr<ControllerRTLocal> rt(CreateControllerRTLocal(def.get()));
  std::vector<DefCord> cords;
  for (int k = 1; k <= 8; ++k) cords.push_back(blockCord(def.get(), ("Sim" + std::to_string(k)).c_str(), k, k));
  std::atomic<bool> done{false};
  std::atomic<int64_t> reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      float v = 0;
      for (size_t i = static_cast<size_t>(r); !done.load(std::memory_order_relaxed); ++i) {
        rt->DevGetV(cords[i % cords.size()], v);
        reads.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (auto _ : state) rt->SyncDef(def.get(), nullptr);
  done.store(true);
  for (std::thread& t : readers) t.join();
  state.counters["reads"] = static_cast<double>(reads.load());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncDefBusy)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // A read through the runtime adds a reader slot of the process-wide named
  // lock (a mutex taken and given back) and the comm lookup to the comm's
  // own read: at least a fifth of the comm's rate.
  return runSideBySide(argc, argv,
                       {{"BM_RuntimeDevGetV/real_time", "BM_CommGetBlkValue/real_time",
                         "DevGetV through the runtime / comm GetBlkValue", 0.2}});
}
