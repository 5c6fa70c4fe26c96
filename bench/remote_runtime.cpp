// The remote runtime over loopback: Ping and a DevGetBulkV of 512 values
// through a network-controller server (the P5 peer running each command on
// a local runtime) beside the same calls on that local runtime. Each remote
// call is one encrypted request and reply on one kept connection.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "RemoteQV/ctrlrtremote.h"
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
#include "testing/remote/relaypeer.h"
#include "testing/remote/rtcommandpeer.h"

namespace {

constexpr int32_t kBlocks = 64;
constexpr size_t kBulkValues = 512;

CountedPtr<ControllerDef> controller() {
  CountedPtr<ControllerDef> c(newControllerDef(CT_LOCAL, 0, "Bench"));
  c->checkAndSetStamp(~0ull, 0x01D7000000000001ull);
  CountedPtr<CommDef> sim(newCommDef(PK_SIMULATED, 0, "Sim1"));
  CountedPtr<DeviceDef> d = scannedDevice(1, 0, kBlocks, "SP", true);
  sim->addDevice(d, -1);
  c->addComm(sim, -1);
  return c;
}

// The local runtime, the server in front of it and the remote runtime.
struct Loopback {
  ScratchData scratch{"qvbench_remotert"};
  CountedPtr<ControllerDef> def = controller();
  std::unique_ptr<ControllerRTLocal> local{CreateControllerRTLocalWith(def.get(), steppedSetup())};
  DirectServerPeer server{"NC", 130, runtimeCommandScript(*local)};
  std::unique_ptr<ControllerRT> remote{newControllerRTRemoteDirect("127.0.0.1", server.Port(), "bench")};
  DefCord device;
  std::vector<int32_t> indexes;
  Loopback() {
    def->getCommAt(def->findComm("Sim1"))->getDeviceAt(0)->getCord(device);
    for (size_t i = 0; i < kBulkValues; ++i) indexes.push_back(static_cast<int32_t>(i % kBlocks));
    // The connection is made once, before anything is measured.
    remote->Ping();
  }
  ControllerRT& side(bool remoteSide) { return remoteSide ? *remote : *local; }
};

void BM_Ping(benchmark::State& state) {
  Loopback l;
  ControllerRT& rt = l.side(state.range(0) != 0);
  for (auto _ : state) {
    if (!rt.Ping().IsOk()) state.SkipWithError("Ping failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Ping)->Arg(0)->Arg(1)->UseRealTime();

void BM_DevGetBulkV512(benchmark::State& state) {
  Loopback l;
  ControllerRT& rt = l.side(state.range(0) != 0);
  std::vector<float> values;
  int32_t count = 0;
  for (auto _ : state) {
    if (!rt.DevGetBulkV(l.device, l.indexes, count, values).IsOk()) state.SkipWithError("DevGetBulkV failed");
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DevGetBulkV512)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A remote Ping is a loopback round trip of two encrypted frames (a few
  // hundred microseconds at most) where the local one is a call of tens of
  // nanoseconds: at least 1/20000 of it. A bulk read of 512 values does the
  // 512 block reads on the server either way, and the exchange with its
  // 2 KB of values should cost at most four times as much: 1/5.
  return runSideBySide(argc, argv,
                       {{"BM_Ping/1/real_time", "BM_Ping/0/real_time", "remote Ping / local Ping", 5e-5},
                        {"BM_DevGetBulkV512/1/real_time", "BM_DevGetBulkV512/0/real_time",
                         "remote DevGetBulkV 512 / local", 0.2}});
}
