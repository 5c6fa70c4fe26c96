// Value reads of a scanned device: four threads read block values of a
// 40-block device (8 digital, 32 analog) while a scanner thread scans it
// without pause through a scripted net that answers at once (Request's
// pause set to 0; the reply time of a real line is left out). Side by side:
// the same four threads reading a table of the same size under a plain
// mutex while a writer rewrites it without pause: the floor of any read
// that must see a whole scan. A read extends the device's scan
// window and answers from its table, so it should cost a few lock round
// trips, not a transaction.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "side_by_side.h"
#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "runtime/devrt.h"
#include "runtime/qvnet.h"
#include "testing/fakes/fakecommparent.h"
#include "testing/fakes/fakeqvnet.h"

namespace {

constexpr int32_t kDigital = 8;
constexpr int32_t kAnalog = 32;

// The device, its runtime (no recorder, scan mode ON) and a scanner thread.
struct ScannedDevice {
  FakeCommParent comm;
  CountedPtr<DeviceDef> def;
  FakeQvNet net;
  CountedPtr<DevRT> rt;
  std::thread scanner;
  std::atomic<bool> stop{false};
  std::vector<DefCord> cords;

  ScannedDevice() {
    qvNet::SetRequestPauseMs(0);
    def.reset(newDefaultDevice(14, "Dev", 1, 0));
    while (def->countBlocks(kAllBlocksMask) > 0) def->removeBlock(0);
    for (int32_t i = 0; i < kDigital + kAnalog; ++i) {
      const std::string name = (i < kDigital ? "D" : "A") + std::to_string(i);
      def->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(i < kDigital ? BT_DV : BT_AV, name.c_str(), 0)));
    }
    def->setScanMode(SCAN_ON);
    def->setParent(&comm);
    uint8_t stamp[16];
    def->getStamp(stamp);
    std::vector<uint8_t> ident = {0x46, 67};
    ident.resize(2 + 49, 0);
    std::memcpy(ident.data() + 2 + 8, stamp + 8, 8);
    std::vector<uint8_t> scan = {0x46, 68, 0x5A, 0, 0, 0};
    for (int32_t i = 0; i < kAnalog; ++i) {
      uint8_t f[4];
      storeLE32(f, floatBits(static_cast<float>(i) * 1.5f));
      scan.insert(scan.end(), f, f + 4);
    }
    net.KeepRequests(false);
    net.SetResponder([ident, scan](uint8_t, const std::vector<uint8_t>& pdu) {
      return pdu[1] == 0x03 ? ident : scan;
    });
    rt.reset(newDevRT(def.get(), nullptr, 5.0, CountedPtr<HistRecorderRT>()));
    rt->CollectPoints(cords);
    scanner = std::thread([this] {
      while (!stop) rt->Scan(&net);
    });
  }
  ~ScannedDevice() {
    stop = true;
    scanner.join();
    qvNet::SetRequestPauseMs(20);
  }
};

ScannedDevice* g_device = nullptr;

void BM_DeviceValueReads(benchmark::State& state) {
  if (state.thread_index() == 0) g_device = new ScannedDevice;
  // Every thread waits at the loop's start for the first to set up.
  size_t i = static_cast<size_t>(state.thread_index());
  for (auto _ : state) {
    float v = 0;
    uint64_t t = 0;
    ScannedDevice* d = g_device;
    d->rt->GetBlkValue(d->cords[i % d->cords.size()], v, t);
    benchmark::DoNotOptimize(v);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    delete g_device;
    g_device = nullptr;
  }
}
BENCHMARK(BM_DeviceValueReads)->Threads(4)->UseRealTime();

// The peer: a table of the same size under one mutex, rewritten whole by a
// writer thread without pause, read one value at a time.
struct PlainTable {
  std::mutex lock;
  std::vector<float> values = std::vector<float>(kDigital + kAnalog, 1.0f);
  std::atomic<bool> stop{false};
  std::thread writer;
  PlainTable() {
    writer = std::thread([this] {
      std::vector<float> scan(values.size(), 2.0f);
      while (!stop) {
        std::lock_guard<std::mutex> hold(lock);
        std::memcpy(values.data(), scan.data(), scan.size() * sizeof(float));
      }
    });
  }
  ~PlainTable() {
    stop = true;
    writer.join();
  }
};

PlainTable* g_table = nullptr;

void BM_PlainLockedReads(benchmark::State& state) {
  if (state.thread_index() == 0) g_table = new PlainTable;
  size_t i = static_cast<size_t>(state.thread_index());
  for (auto _ : state) {
    float v = 0;
    {
      std::lock_guard<std::mutex> hold(g_table->lock);
      v = g_table->values[i % g_table->values.size()];
    }
    benchmark::DoNotOptimize(v);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    delete g_table;
    g_table = nullptr;
  }
}
BENCHMARK(BM_PlainLockedReads)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A read takes two locks that the scanner takes too (the scan-request
  // store's, to extend the window, and the value lock) where the peer takes
  // one, and answers through the runtime's interface: at least a tenth of
  // the peer's rate.
  return runSideBySide(argc, argv,
                       {{"BM_DeviceValueReads/real_time/threads:4", "BM_PlainLockedReads/real_time/threads:4",
                         "device value reads / plain locked reads (4 threads)", 0.1}});
}
