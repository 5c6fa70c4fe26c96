// Register reads and identification scans per second over the serial
// transport against the emulated controller line at 9600, 19200 and 115200
// baud. Each is reported as a ratio to its structural bound (the 20 ms
// pause before a request, the request's and the reply's wire time, and the
// silence that ends the reply: 3.5 characters for a read, whose byte count
// tells its length, 25 ms for an identification, whose length nothing
// tells) and to the bare wire time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commnet.h"
#include "runtime/commands/qvcommands.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace {

constexpr double kPauseS = 0.020;
constexpr double kSilenceS = 0.025;
constexpr double kFrameEndChars = 3.5;
constexpr int kBitsPerChar = 10;  // 8N1

// A line with one controller and a transport on it; "COM1", where a new
// transport starts, points nowhere.
struct Rig {
  explicit Rig(int baud) {
    std::ofstream(folder.file("keystore.ini"))
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\SerialPorts]\nCOM1=sz:" << folder.file("none") << "\n";
    line.Devices().Add(1, 41).SetRegister(0, 0x1234);
    net.reset(newCommNet());
    net->SetPort(line.path().c_str(), baud, 500);
  }
  ScratchFolder folder{"qvbench"};
  EmuLine line;
  CountedPtr<CommNet> net;
};

// Reports the rate as ratios: to the bound and to the bare wire time of
// request plus reply. lengthKnown: the reply ends 3.5 characters after it,
// else after the 25 ms of silence.
void report(benchmark::State& state, double seconds, int baud, int requestBytes, int replyBytes, bool lengthKnown) {
  const double wire = static_cast<double>((requestBytes + replyBytes) * kBitsPerChar) / baud;
  const double silence = lengthKnown ? kFrameEndChars * kBitsPerChar / baud : kSilenceS;
  const double bound = kPauseS + wire + silence;
  const double perItem = seconds / static_cast<double>(state.iterations());
  state.counters["of_bound"] = bound / perItem;
  state.counters["of_wire"] = wire / perItem;
  state.SetItemsProcessed(state.iterations());
}

void BM_RtuReadRegister(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  Rig rig(baud);
  const uint8_t pdu[] = {0x03, 0x00, 0x00, 0x00, 0x01};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::unique_ptr<MBResult> r(qvNet::Request(rig.net.get(), 1, pdu, sizeof pdu, true, 0));
    if (!r || r->GetState() != kMBComplete) {
      state.SkipWithError(r ? r->GetErrorText() : "no result");
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  report(state, took.count(), baud, 8, 7, true);
}
BENCHMARK(BM_RtuReadRegister)->Arg(9600)->Arg(19200)->Arg(115200)->UseRealTime();

void BM_RtuIdentScan(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  Rig rig(baud);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    RTStatus st;
    DeviceIdentRecord ident;
    if (!cmdIdentScan(st, rig.net.get(), 1, ident).IsOk()) {
      state.SkipWithError(st.text);
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  report(state, took.count(), baud, 5, 63, false);  // 46 03 out; 46 43 and 58 data bytes back
}
BENCHMARK(BM_RtuIdentScan)->Arg(9600)->Arg(19200)->Arg(115200)->UseRealTime();

}  // namespace
