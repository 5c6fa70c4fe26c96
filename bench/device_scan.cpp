// Value reads of a scanned device: four threads read block values of a
// 40-block device (8 digital, 32 analog) while a scanner thread scans it
// without pause through a scripted net that answers at once (Request's
// pause set to 0; the reply time of a real line is left out). Side by side:
// the same four threads reading a table of the same size under a plain
// mutex while a writer rewrites it without pause: the floor of any read
// that must see a whole scan. A read extends the device's scan
// window and answers from its table, so it should cost a few lock round
// trips, not a transaction.
//
// Also one scan of the same device over the serial transport against the
// emulated controller line at 19200 baud, as a ratio to its wire bound.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "side_by_side.h"
#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "runtime/commnet.h"
#include "runtime/devrt.h"
#include "runtime/qvnet.h"
#include "testing/fakes/runtime/fakecommparent.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace {

constexpr int32_t kDigital = 8;
constexpr int32_t kAnalog = 32;

// Device 1: the digital blocks first, then the analog ones; scan mode ON.
CountedPtr<DeviceDef> fortyBlockDevice(FakeCommParent* comm) {
  CountedPtr<DeviceDef> def(newDefaultDevice(14, "Dev", 1, 0));
  while (def->countBlocks(kAllBlocksMask) > 0) def->removeBlock(0);
  for (int32_t i = 0; i < kDigital + kAnalog; ++i) {
    const std::string name = (i < kDigital ? "D" : "A") + std::to_string(i);
    def->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(i < kDigital ? BT_DV : BT_AV, name.c_str(), 0)));
  }
  def->setScanMode(SCAN_ON);
  def->setParent(comm);
  return def;
}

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
    def = fortyBlockDevice(&comm);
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

// One scan over the line. The wire bound of a scan is its one transaction
// ("DevScan", no block has a manual override, so no override read follows)
// at 10 bits a character (8N1):
//   request  5 characters: address, 0x46, 0x04, CRC (2);
//   reply  137 characters: address, 0x46, 0x44, the digital bits as one
//          32-bit word (4), 32 floats (128), CRC (2);
// 142 characters * 10 bits / 19200 baud = 73.96 ms of wire time, plus the
// 20 ms pause before every request and the 3.5 characters of silence that
// end the reply, whose length the device's table tells (1.82 ms): 95.78 ms.
// The ratio is that bound over the measured time of one
// scan (1.0 would be a scan at the bound). The emulated line puts each reply
// byte out up to 10 ms ahead of its wire time, so a ratio a little above
// 1.0 is possible.
constexpr int kLineBaud = 19200;
constexpr int32_t kScanRequestChars = 5;
constexpr int32_t kScanReplyChars = 3 + 4 * ((kDigital + 31) / 32) + 4 * kAnalog + 2;
constexpr double kRequestPauseS = 0.020;
constexpr double kFrameSilenceS = 3.5 * 10 / kLineBaud;

// The device on the emulated line: the controller at address 1 runs the
// program (its stamp) and holds a value per block; the transport opens the
// line's terminal ("COM1", where a new transport starts, points nowhere).
struct LineDevice {
  ScratchFolder folder{"qvbench"};
  EmuLine line;
  FakeCommParent comm;
  CountedPtr<DeviceDef> def;
  CountedPtr<CommNet> net;
  CountedPtr<DevRT> rt;

  LineDevice() {
    qvNet::SetRequestPauseMs(20);
    std::ofstream(folder.file("keystore.ini"))
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\SerialPorts]\nCOM1=sz:" << folder.file("none") << "\n";
    def = fortyBlockDevice(&comm);
    EmuDevice& d = line.Devices().Add(1, 14);
    // The controller's program has the definition's blocks in its order.
    std::vector<EmuBlock> blocks;
    for (int32_t i = 0; i < def->countBlocks(kAllBlocksMask); ++i) blocks.push_back({def->getBlockAt(i)->isDigital()});
    d.SetBlocks(blocks);
    for (int32_t i = 0; i < def->countBlocks(kAllBlocksMask); ++i) {
      d.SetValue(i, blocks[static_cast<size_t>(i)].digital ? static_cast<float>(i % 2) : 1.5f * static_cast<float>(i));
    }
    uint8_t stamp[16];
    def->getStamp(stamp);
    d.SetStamp(loadLE64(stamp + 8));
    net.reset(newCommNet());
    net->SetPort(line.path().c_str(), kLineBaud, 500);
    rt.reset(newDevRT(def.get(), nullptr, 5.0, CountedPtr<HistRecorderRT>()));
  }
  // A scan that filled the table with one transaction of the sizes the
  // bound counts.
  bool Scanned() {
    bool ready = false;
    int32_t request = 0, reply = 0;
    net->GetLastRequest(request);
    net->GetLastResponse(reply);
    return rt->IsDataReady(ready).IsOk() && ready && request == kScanRequestChars && reply == kScanReplyChars;
  }
};

void BM_LineDeviceScan(benchmark::State& state) {
  LineDevice device;
  device.rt->Scan(device.net.get());  // identification and the first scan
  if (!device.Scanned()) {
    state.SkipWithError("the device was not scanned");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) device.rt->Scan(device.net.get());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!device.Scanned()) {
    state.SkipWithError("a scan failed");
    return;
  }
  const double wire = static_cast<double>((kScanRequestChars + kScanReplyChars) * 10) / kLineBaud;
  const double bound = kRequestPauseS + wire + kFrameSilenceS;
  state.counters["of_bound"] = bound / (took.count() / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineDeviceScan)->UseRealTime();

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
