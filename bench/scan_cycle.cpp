// The device comm's scanner cycle over the emulated controller line: 1 to
// 32 devices of 40 blocks (8 digital, 32 analog) at 9600, 19200 and 115200
// baud. One iteration is one whole cycle's work, driven step by step as
// the comm's thread drives it (without the wait between cycles and with
// Request's 20 ms pause set to 0, which is the suite's own choice).
// Reported: the cycle time as a ratio to the sum of its frames' wire times
// (every request and reply at 10 bits a character plus 3.5 characters of
// silence after each; the bound no line can beat), and the device count
// at which a cycle passes one second. The line keeps exact timing: each
// reply byte at its wire time.
//
// Second: how long a reconfiguration (the exclusive hold of the
// process-wide configuration lock) waits with 8 comms scanning without
// pause and 3 reader threads taking reader slots.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/commdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/threads.h"
#include "runtime/commrtdev.h"
#include "runtime/qvnet.h"
#include "rig_devices.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace {

constexpr int32_t kDigital = 8;
constexpr int32_t kAnalog = 32;

CountedPtr<DeviceDef> fortyBlockDevice(int32_t address) { return scannedDevice(address, kDigital, kAnalog); }

// The wire time in microseconds of the frames since the line's last clear:
// each request and the reply the device gives to it.
double wireMicros(EmuLine& line, int baud) {
  size_t chars = 0;
  for (const auto& frame : line.Requests()) {
    chars += frame.size();
    std::vector<uint8_t> reply;
    if (frame.size() > 3 && line.Devices().Serve(frame[0], frame.data() + 1, static_cast<int>(frame.size() - 3), reply)) {
      chars += reply.size() + 3;  // address and CRC around the PDU
    }
  }
  const double perChar = 10.0 * 1e6 / baud;
  return perChar * (static_cast<double>(chars) + 7.0 * static_cast<double>(line.Requests().size()));
}

void BM_ScanCycle(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  const int baud = static_cast<int>(state.range(1));
  ScratchFolder folder("qvbench");
  EmuLine line;
  if (!line.ready()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  line.SetExactTiming(true);
  qvNet::SetRequestPauseMs(0);
  CountedPtr<CommDef> def(newCommDef(PK_SERIAL, 0, "Line1"));
  def->getPortDef()->serialPort()->setPortName(line.path().c_str());
  def->getPortDef()->serialPort()->setBaudRate(baud);
  def->getPortDef()->serialPort()->setTimeOut(200);
  for (int i = 1; i <= devices; ++i) {
    CountedPtr<DeviceDef> d = fortyBlockDevice(i);
    EmuDevice& emu = line.Devices().Add(static_cast<uint8_t>(i));
    emu.SetStamp(programStampOf(d.get()));
    std::vector<EmuBlock> blocks(kDigital + kAnalog);
    for (int b = 0; b < kDigital; ++b) blocks[static_cast<size_t>(b)].digital = true;
    emu.SetBlocks(blocks);
    def->addDevice(d, -1);
  }
  CommRTDevSetup setup;
  setup.startThread = false;
  setup.recorder = CountedPtr<HistRecorderRT>();
  std::unique_ptr<CommRTDevice> comm(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
  CommRTDevCycle* cycle = commRTDevCycle(comm.get());
  auto runCycle = [cycle] {
    cycle->StartWork();
    while (cycle->CycleStep()) {
    }
  };
  runCycle();  // identification
  line.WaitQuiet();
  double wire = 0, spent = 0;
  for (auto _ : state) {
    line.ClearRequests();
    StopWatch watch;
    runCycle();
    spent += watch.ElapsedUs();
    state.PauseTiming();
    line.WaitQuiet();
    wire += wireMicros(line, baud);
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["cycle_ms"] = spent / iterations / 1000.0;
  state.counters["ratio_to_wire"] = wire > 0 ? spent / wire : 0;
  state.counters["devices_per_1s_cycle"] = spent > 0 ? 1e6 * devices * iterations / spent : 0;
  comm->StopScanning();
  qvNet::SetRequestPauseMs(20);
}
BENCHMARK(BM_ScanCycle)
    ->ArgsProduct({{1, 4, 16, 32}, {9600, 19200, 115200}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Eight comms scanning without pause over nets that answer at once, three
// readers: one iteration is one exclusive hold of the shared lock.
void BM_WriterGetsTheLock(benchmark::State& state) {
  qvNet::SetRequestPauseMs(0);
  std::vector<CountedPtr<CommDef>> defs;
  std::vector<std::unique_ptr<CommRTDevice>> comms;
  for (int c = 0; c < 8; ++c) {
    CountedPtr<CommDef> def(newCommDef(PK_SERIAL, 0, ("Line" + std::to_string(c)).c_str()));
    for (int i = 1; i <= 4; ++i) def->addDevice(fortyBlockDevice(i), -1);
    FakeQvNet* net = new FakeQvNet;
    net->KeepRequests(false);
    CommRTDevSetup setup;
    setup.net = net;
    setup.startThread = false;
    setup.recorder = CountedPtr<HistRecorderRT>();
    comms.emplace_back(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
    defs.push_back(def);
  }
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (auto& comm : comms) {
    CommRTDevCycle* cycle = commRTDevCycle(comm.get());
    threads.emplace_back([cycle, &done] {
      while (!done.load()) {
        cycle->StartWork();
        while (cycle->CycleStep()) {
        }
      }
    });
  }
  for (int r = 0; r < 3; ++r) {
    CommRTDevice* comm = comms[static_cast<size_t>(r)].get();
    threads.emplace_back([comm, &done] {
      std::vector<uint8_t> states;
      while (!done.load()) {
        DefCord cord;
        cord.level = kCordDevice;
        cord.deviceAddress = 1;
        std::memset(cord.deviceStamp, 0xFF, sizeof cord.deviceStamp);
        comm->RequestTempScan(cord);
      }
    });
  }
  for (auto _ : state) comms[7]->UnsyncAllDevices();
  done.store(true);
  for (auto& t : threads) t.join();
  for (auto& comm : comms) comm->StopScanning();
  qvNet::SetRequestPauseMs(20);
}
BENCHMARK(BM_WriterGetsTheLock)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
