// A live page's refresh: 200 points on 20 simulated devices of a local
// runtime opened with a project, read by the point-data manager (one bulk
// read per device, through the project's runtime lookup, the manager's lock
// and its thread), beside the 20 bulk reads alone on the same runtime. The
// comms are stepped once and not again, so both sides read the same held
// values and the ratio is the manager's own cost per refresh.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Hist/pointitemdatamgr.h"
#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "runtime/commrtsim.h"
#include "runtime/ctrlrtlocal.h"
#include "scratch_data.h"
#include "side_by_side.h"

namespace {

constexpr int32_t kComms = 2;
constexpr int32_t kDevicesPerComm = 10;
constexpr int32_t kPointsPerDevice = 10;

CountedPtr<DeviceDef> device(int32_t address) {
  CountedPtr<DeviceDef> d(newDefaultDevice(14, ("Dev" + std::to_string(address)).c_str(), address, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  d->setScanMode(SCAN_ON);
  for (int32_t i = 0; i < kPointsPerDevice; ++i) {
    CountedPtr<FncBlkDef> b(newBlockDef(BT_AV, ("SP" + std::to_string(i)).c_str(), 0));
    static_cast<AVFncBlkDef*>(b.get())->useInitial = true;
    static_cast<AVFncBlkDef*>(b.get())->initialValue = static_cast<float>(address + i);
    d->insertBlock(b);
  }
  return d;
}

// Simulated comms "Sim1", "Sim2" of 10 devices each, every address once:
// the manager groups points by address alone.
CountedPtr<ControllerDef> controller() {
  CountedPtr<ControllerDef> c(newControllerDef(CT_LOCAL, 0, "Plant"));
  c->checkAndSetStamp(~0ull, 0x01D7000000000002ull);
  for (int32_t k = 1; k <= kComms; ++k) {
    CountedPtr<CommDef> sim(newCommDef(PK_SIMULATED, 0, ("Sim" + std::to_string(k)).c_str()));
    for (int32_t a = 1; a <= kDevicesPerComm; ++a) sim->addDevice(device(a + kDevicesPerComm * (k - 1)), -1);
    c->addComm(sim, -1);
  }
  return c;
}

// The project's runtimes: local runtimes whose comms are stepped once at
// their start and have no thread.
class SteppedFactory : public ControllerRuntimeFactory {
 public:
  ControllerRT* CreateControllerRTLocal(ControllerDef* def, int32_t) override {
    LocalRTSetup s;
    s.useProgramRecorder = false;
    s.makeComm = [](CommDef* comm, RTdata* data, double interval) -> CommRT* {
      CommRTDevice* c = newCommRTSimWith(comm, data, interval, manual());
      simCommSteps(c)->StepAll();
      return c;
    };
    s.makeInternal = [](DeviceDefParent* owner, DeviceDef* own, RTdata* data, double interval) -> CommRT* {
      return newCommRTNCIntWith(owner, own, data, interval, manual());
    };
    return CreateControllerRTLocalWith(def, s);
  }
  ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return nullptr; }
  ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override { return nullptr; }
  void startHistoryRecorder(int32_t, int32_t) override {}

 private:
  static SimCommSetup manual() {
    SimCommSetup sim;
    sim.startThread = false;
    return sim;
  }
};

// The open project with the controller; its devices' cords.
struct OpenPlant {
  ScratchData scratch{"qvbench_pointdata"};
  SteppedFactory factory;
  CountedPtr<ControllerDef> def = controller();
  std::vector<DeviceDef*> devices;

  OpenPlant() {
    setControllerRuntimeFactory(&factory);
    installProject();
    theProject->addController(def);
    for (int32_t k = 0; k < def->commCount(); ++k)
      for (int32_t d = 0; d < def->getCommAt(k)->deviceCount(); ++d) devices.push_back(def->getCommAt(k)->getDeviceAt(d));
  }
  ~OpenPlant() {
    theProject.release();
    setControllerRuntimeFactory(nullptr);
  }
  DefCord blockCord(DeviceDef* d, int32_t block) {
    DefCord cord;
    d->getBlockCord(cord, d->getBlockAt(block).get());
    return cord;
  }
};

void BM_PageRefresh(benchmark::State& state) {
  OpenPlant plant;
  std::unique_ptr<PointItemDataMgr> mgr(createPointItemDataMgr());
  for (int32_t b = 0; b < kPointsPerDevice; ++b)
    for (DeviceDef* d : plant.devices) mgr->AddPoint(plant.blockCord(d, b));
  mgr->Start();
  std::atomic<uint8_t> done{0};
  for (auto _ : state) {
    done.store(0);
    mgr->Trigger(&done);
    while (done.load() == 0) std::this_thread::yield();
  }
  if (mgr->GetValue(199) == kMissingValue) state.SkipWithError("the refresh read no value");
  mgr.reset();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageRefresh)->UseRealTime();

void BM_BulkReadsAlone(benchmark::State& state) {
  OpenPlant plant;
  RuntimeRef runtime = theProject->runtimeOfCord(DefCord::forController("Plant"));
  std::vector<DefCord> cords;
  for (DeviceDef* d : plant.devices) {
    DefCord c;
    d->getCord(c);
    cords.push_back(c);
  }
  std::vector<int32_t> blocks;
  for (int32_t b = 0; b < kPointsPerDevice; ++b) blocks.push_back(b);
  std::vector<float> values;
  for (auto _ : state) {
    for (const DefCord& c : cords) {
      int32_t count = 0;
      values.assign(blocks.size(), 0);
      runtime->DevGetBulkV(c, blocks, count, values);
      benchmark::DoNotOptimize(values.data());
    }
  }
  if (values.back() == kMissingValue) state.SkipWithError("the bulk read failed");
  runtime.reset();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BulkReadsAlone)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The manager's thread hand-over (an event set, a wake, the done flag
  // seen by a yielding caller) and its runtime lookups per device, beside
  // the 20 bulk reads: at least a quarter of their rate.
  return runSideBySide(argc, argv,
                       {{"BM_PageRefresh/real_time", "BM_BulkReadsAlone/real_time",
                         "page refresh / 20 bulk reads alone", 0.25}});
}
