// The firmware loader's page writer through the emulated controller line
// (peer P1 with its boot loader) at 19200 and 115200 baud, the line at exact
// timing (each reply byte at its wire time, each request answered 3.5
// characters after its end).
//
// Reported: pages a second, and the time as a ratio to the wire time of the
// same pages (each 128-byte page write and its 5-byte answer, framed with
// address and CRC, at 10 bits a character plus 3.5 characters of silence
// after each frame: the bound no line can beat). Two pacings: the
// program's own (the 20 ms pause before every request and the writer's
// 10 ms wait for a stop request between pages) and bare requests (no pause),
// which shows what the pauses cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/asyncprogress.h"
#include "qvISP/asyncflasher.h"
#include "runtime/commnet.h"
#include "runtime/devisp.h"
#include "runtime/hexfile.h"
#include "runtime/qvnet.h"
#include "testing/hextext.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace {

constexpr uint8_t kAddress = 5;
// Request: address, 6 header bytes, the page, CRC; answer: address, 5, CRC;
// and 3.5 characters of silence after each.
constexpr double kCharsPerPage = (1 + 6 + 128 + 2) + (1 + 5 + 2) + 7.0;

class DoneMonitor : public AsyncProgressMonitor {
 public:
  void progress(int32_t, int32_t) override {}
  void error(const char* text, int32_t, int32_t) override { end(text); }
  void complete() override { end(""); }
  void wait() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return done_; });
  }
  std::string failure() {
    std::lock_guard<std::mutex> l(m_);
    return failure_;
  }

 private:
  void end(const char* text) {
    std::lock_guard<std::mutex> l(m_);
    done_ = true;
    failure_ = text != nullptr ? text : "";
    cv_.notify_all();
  }
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::string failure_;
};

// args: baud, pages, request pause in ms.
void BM_PageWriter(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int pages = static_cast<int>(state.range(1));
  qvNet::SetRequestPauseMs(static_cast<int32_t>(state.range(2)));
  EmuLine line;
  if (!line.ready()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  line.SetExactTiming(true);
  line.Devices().Add(kAddress);
  TempFolder folder("qvispbench");
  std::vector<uint8_t> image(static_cast<size_t>(pages) * 128);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  folder.write("fw.hex", intelHexText(image));
  std::unique_ptr<HexFileReader> reader(CreateHexFileReader(folder.file("fw.hex").c_str()));
  std::unique_ptr<CommNet> net(newCommNet());
  qvNetSettings s;
  s.name = line.path().c_str();
  s.number = baud;
  s.timeoutMs = 500;
  net->SetServer(s);
  std::unique_ptr<DevISPintf> isp(CreateDevISPintf(kIspPlainRegisterMode, net.get(), kAddress));
  const char* why = "";
  if (!isp->SetIspMode(&why) || !isp->EraseFlash(&why)) {
    state.SkipWithError(why);
    return;
  }
  double spent = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    DoneMonitor monitor;
    std::unique_ptr<AsyncFlasher> writer(newAsyncFlasher(isp.get(), reader.get()));
    writer->Start(&monitor);
    monitor.wait();
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!monitor.failure().empty()) {
      state.SkipWithError(monitor.failure().c_str());
      break;
    }
  }
  qvNet::SetRequestPauseMs(20);
  const double wireSeconds = kCharsPerPage * 10.0 / baud * pages;
  state.SetItemsProcessed(state.iterations() * pages);
  state.counters["pages_per_s_wire_bound"] = 1.0 / (wireSeconds / pages);
  state.counters["ratio_to_wire"] = spent / (wireSeconds * static_cast<double>(state.iterations()));
}

BENCHMARK(BM_PageWriter)
    ->ArgNames({"baud", "pages", "pause_ms"})
    ->Args({19200, 8, 20})
    ->Args({19200, 8, 0})
    ->Args({115200, 32, 20})
    ->Args({115200, 32, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
