// A live page's refresh: 200 points on 20 devices read by the point-data
// manager (one bulk read per device, through the project's runtime lookup,
// the manager's lock and its thread), beside the 20 bulk reads alone on the
// same runtime. The runtime serves values from memory, so the ratio is the
// manager's own cost per refresh. The same page on a network controller
// (the bulk reads over loopback to a server) beside the local page.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Hist/pointitemdatamgr.h"
#include "RemoteQV/ctrlrtremote.h"
#include "side_by_side.h"
#include "testing/fakes/fakecontrollerrt.h"
#include "testing/fakes/fakeproject.h"
#include "testing/remote/relaypeer.h"
#include "testing/remote/rtcommandpeer.h"

namespace {

constexpr int32_t kDevices = 20;
constexpr int32_t kPointsPerDevice = 10;

// Each block's value is its index plus the address.
class TableRuntime : public FakeControllerRT {
 public:
  RTStatus DevGetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t& count,
                       std::vector<float>& values) override {
    count = static_cast<int32_t>(indexes.size());
    if (values.size() < indexes.size()) values.resize(indexes.size());
    for (size_t i = 0; i < indexes.size(); ++i) values[i] = static_cast<float>(indexes[i] + cord.deviceAddress);
    return rtStatusOk;
  }
};

DefCord pointCord(int32_t address, int32_t block) {
  DefCord c = DefCord::forController("Plant");
  c.level = 4;
  std::strncpy(c.commName, "Line1", sizeof c.commName - 1);
  c.deviceAddress = address;
  c.blockIndex = block;
  return c;
}

// The refreshes of a page of 200 points of the project's controller.
void refreshLoop(benchmark::State& state) {
  std::unique_ptr<PointItemDataMgr> mgr(createPointItemDataMgr());
  for (int32_t b = 0; b < kPointsPerDevice; ++b)
    for (int32_t d = 1; d <= kDevices; ++d) mgr->AddPoint(pointCord(d, b));
  mgr->Start();
  std::atomic<uint8_t> done{0};
  for (auto _ : state) {
    done.store(0);
    mgr->Trigger(&done);
    while (done.load() == 0) std::this_thread::yield();
  }
  benchmark::DoNotOptimize(mgr->GetValue(199));
  mgr.reset();
  state.SetItemsProcessed(state.iterations());
}

void BM_PageRefresh(benchmark::State& state) {
  FakeProject project;
  project.addController("Plant", new TableRuntime);
  refreshLoop(state);
}
BENCHMARK(BM_PageRefresh)->UseRealTime();

// The same page on a network controller: each bulk read goes over loopback
// to a server in front of the table runtime.
void BM_PageRefreshRemote(benchmark::State& state) {
  TableRuntime table;
  DirectServerPeer server("NC", 130, runtimeCommandScript(table));
  FakeProject project;
  project.addController("Plant", newControllerRTRemoteDirect("127.0.0.1", server.Port(), "bench"));
  refreshLoop(state);
}
BENCHMARK(BM_PageRefreshRemote)->UseRealTime();

void BM_BulkReadsAlone(benchmark::State& state) {
  TableRuntime runtime;
  std::vector<int32_t> blocks;
  for (int32_t b = 0; b < kPointsPerDevice; ++b) blocks.push_back(b);
  std::vector<float> values;
  for (auto _ : state) {
    for (int32_t d = 1; d <= kDevices; ++d) {
      int32_t count = 0;
      values.assign(blocks.size(), 0);
      runtime.DevGetBulkV(pointCord(d, -1), blocks, count, values);
      benchmark::DoNotOptimize(values.data());
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BulkReadsAlone)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runSideBySide(argc, argv,
                       {{"BM_PageRefresh/real_time", "BM_BulkReadsAlone/real_time",
                         "page refresh / 20 bulk reads alone", 0.01},
                        // 20 loopback exchanges per refresh where the local page makes calls.
                        {"BM_PageRefreshRemote/real_time", "BM_PageRefresh/real_time",
                         "page refresh on a network controller / on a local one", 0.005}});
}
