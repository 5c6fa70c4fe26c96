// Program upload and firmware flashing through a device comm over the
// emulated controller line, and the Intel HEX reader.
//
// - Upload: a 5,120-byte program (80 pages) to one controller at 19200 baud
//   while three other controllers on the line are scanned, cycle after
//   cycle as the comm's thread drives them (without the wait between cycles
//   and with Request's 20 ms pause set to 0, the suite's own choice).
//   Reported: program bytes per second and the time as a ratio to the wire
//   time of the job's own frames (every page and the identification, each
//   request and reply at 10 bits a character plus 3.5 characters of silence
//   after each: the bound no line can beat).
// - Flash: a 128 KB firmware image with 30 % of its pages all 0xFF at
//   115200 baud, as a ratio to the wire time of the boot loader's frames
//   plus the 3000 ms pause after the erase.
//   Both keep the line's exact timing: each reply byte at its wire time.
// - HEX parsing: a 128 KB image's HEX file read into a reader, beside
//   reading the same file's bytes, as a ratio of bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rig_devices.h"
#include "side_by_side.h"
#include "model/commdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/threads.h"
#include "runtime/commrtdev.h"
#include "runtime/hexfile.h"
#include "runtime/qvnet.h"
#include "testing/fakes/runtime/fakejobs.h"
#include "testing/hextext.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace {

constexpr int kBlocks = 16;
constexpr int kFlashBytes = 0x20000;

// A comm whose cycle the benchmark drives, on the line, with the devices
// emulated; the flash job's pause is a real one.
struct LineComm {
  CountedPtr<CommDef> def;
  std::unique_ptr<CommRTDevice> comm;
  CommRTDevCycle* cycle = nullptr;

  LineComm(EmuLine& line, int baud, const std::vector<int32_t>& addresses) {
    def.reset(newCommDef(PK_SERIAL, 0, "Line1"));
    def->getPortDef()->serialPort()->setPortName(line.path().c_str());
    def->getPortDef()->serialPort()->setBaudRate(baud);
    def->getPortDef()->serialPort()->setTimeOut(300);
    for (int32_t a : addresses) {
      CountedPtr<DeviceDef> d = scannedDevice(a, 0, kBlocks);
      EmuDevice& emu = line.Devices().Add(static_cast<uint8_t>(a));
      emu.SetStamp(programStampOf(d.get()));
      emu.SetBlocks(std::vector<EmuBlock>(kBlocks));
      def->addDevice(d, -1);
    }
    CommRTDevSetup setup;
    setup.startThread = false;
    setup.recorder = CountedPtr<HistRecorderRT>();
    comm.reset(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
    cycle = commRTDevCycle(comm.get());
  }
  ~LineComm() { comm->StopScanning(); }
  void runCycle() {
    cycle->StartWork();
    while (cycle->CycleStep()) {
    }
  }
  void runJob(RecordingMonitor& monitor) {
    for (int k = 0; k < 200 && monitor.Completes() == 0 && monitor.Errors().empty(); ++k) runCycle();
  }
};

using FrameFilter = std::function<bool(const std::vector<uint8_t>& frame)>;

// Wire microseconds of the frames to address that pass the filter, with
// the replies the device gives to them.
double wireMicros(EmuLine& line, int baud, uint8_t address, const FrameFilter& keep) {
  size_t chars = 0, frames = 0;
  for (const auto& frame : line.Requests()) {
    if (frame.size() < 4 || frame[0] != address || !keep(frame)) continue;
    ++frames;
    chars += frame.size();
    // Reply PDUs: a register or page write's first five bytes, the
    // identification's 60, an acknowledgement's 2.
    const uint8_t fc = frame[1];
    size_t reply = 2;
    if (fc == 0x10 || fc == 0x06) reply = 5;
    if (fc == 0x46 && frame[2] == 0x03) reply = 60;
    chars += reply + 3;  // address and CRC
  }
  return 10.0 * 1e6 / baud * (static_cast<double>(chars) + 7.0 * static_cast<double>(frames));
}

// Wire microseconds of every frame on the line, each request with the
// reply the line sent to it.
double allFramesMicros(EmuLine& line, int baud) {
  const auto requests = line.Requests();
  const auto replies = line.ReplyLengths();
  size_t chars = 0;
  for (size_t i = 0; i < requests.size(); ++i) chars += requests[i].size() + (i < replies.size() ? replies[i] : 0);
  return 10.0 * 1e6 / baud * (static_cast<double>(chars) + 7.0 * static_cast<double>(requests.size()));
}

// One job per iteration to address 5 of a line with 1, 2 and 3 scanned
// beside it: the time against the wire time of the frames to 5 that the
// filter keeps, plus fixedUs; beside it the time against every frame on
// the line meanwhile (the scans of the others between the job's bursts of
// 20 pages), and the job's bytes a second as a share of the line's
// characters a second.
void runJobBench(benchmark::State& state, int baud, const std::function<RTStatus(LineComm&, RecordingMonitor*)>& start,
                 const FrameFilter& jobFrames, double fixedUs, int64_t bytesPerJob) {
  ScratchFolder folder("qvbench");
  EmuLine line;
  if (!line.ready()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  line.SetExactTiming(true);
  qvNet::SetRequestPauseMs(0);
  {
    LineComm c(line, baud, {1, 2, 3, 5});
    c.runCycle();  // identification
    double wire = 0, spent = 0, everything = 0;
    for (auto _ : state) {
      RecordingMonitor monitor;
      line.WaitQuiet();
      line.ClearRequests();
      StopWatch watch;
      if (start(c, &monitor).IsError()) state.SkipWithError("the job did not start");
      c.runJob(monitor);
      spent += watch.ElapsedUs();
      if (monitor.Completes() == 0) state.SkipWithError("the job failed");
      state.PauseTiming();
      line.WaitQuiet();
      wire += fixedUs + wireMicros(line, baud, 5, jobFrames);
      everything += fixedUs + allFramesMicros(line, baud);
      state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerJob);
    state.counters["ratio_to_wire"] = wire > 0 ? spent / wire : 0;
    state.counters["ratio_to_all_frames"] = everything > 0 ? spent / everything : 0;
    const double lineBytesPerSecond = baud / 10.0;
    state.counters["share_of_line"] =
        spent > 0 ? static_cast<double>(state.iterations()) * static_cast<double>(bytesPerJob) / (spent / 1e6) /
                        lineBytesPerSecond
                  : 0;
  }
  qvNet::SetRequestPauseMs(20);
}

void BM_UploadWhileThreeScan(benchmark::State& state) {
  FakeProgram program;
  for (int i = 0; i < 80 * 64; ++i) program.bytes.push_back(static_cast<uint8_t>(i * 31 + 7));
  runJobBench(
      state, 19200,
      [&program](LineComm& c, RecordingMonitor* monitor) {
        program.stamp = programStampOf(c.def->getDeviceAt(3));  // the device's own program again
        return c.comm->StartProgramUpload(5, monitor, &program);
      },
      [](const std::vector<uint8_t>&) { return true; }, 0, program.size());
}
BENCHMARK(BM_UploadWhileThreeScan)->Iterations(2)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1024 pages; those whose number ends in 0, 1 or 2 erased: 30 %.
std::vector<uint8_t> firmwareImage() {
  std::vector<uint8_t> image(kFlashBytes);
  for (int i = 0; i < kFlashBytes; ++i) {
    const int page = i / 128;
    image[static_cast<size_t>(i)] = page % 10 < 3 ? 0xFF : static_cast<uint8_t>(i * 7 + 3);
  }
  return image;
}

std::string writeHex(TempFolder& folder, const std::vector<uint8_t>& image) {
  folder.write("fw.hex", intelHexText(image));
  return folder.file("fw.hex");
}

std::vector<uint8_t> flashBlob(const std::string& path) {
  std::unique_ptr<HexFileReader> r(CreateHexFileReader(path.c_str()));
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), 9, 1);
    r->Save(w);
  }
  return std::vector<uint8_t>(stream->Data(), stream->Data() + static_cast<Blob*>(stream.get())->Size());
}

void BM_Flash128K(benchmark::State& state) {
  ScratchFolder folder("qvbench");
  const std::vector<uint8_t> blob = flashBlob(writeHex(folder, firmwareImage()));
  runJobBench(
      state, 115200,
      [&blob](LineComm& c, RecordingMonitor* monitor) {
        return c.comm->StartDeviceFlash(5, monitor, blob.data(), static_cast<int32_t>(blob.size()));
      },
      // The boot loader's requests; the erase pause counts as wire time.
      [](const std::vector<uint8_t>& f) { return f[1] == 0x10 || f[1] == 0x06 || (f[1] == 0x46 && f[2] == 0x0C); },
      3000.0 * 1000, kFlashBytes);
}
BENCHMARK(BM_Flash128K)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();

struct HexFile {
  ScratchFolder folder{"qvbench"};
  std::string path = writeHex(folder, firmwareImage());
};

HexFile& hexFile() {
  static HexFile file;
  return file;
}

void BM_HexParse(benchmark::State& state) {
  HexFile& f = hexFile();
  for (auto _ : state) {
    std::unique_ptr<HexFileReader> r(CreateHexFileReader(f.path.c_str()));
    if (!r->IsLoaded(nullptr)) state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(r->GetPage(0));
  }
  std::FILE* in = std::fopen(f.path.c_str(), "rb");
  std::fseek(in, 0, SEEK_END);
  const long size = std::ftell(in);
  std::fclose(in);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_HexParse)->Unit(benchmark::kMillisecond);

// The peer: the file's bytes read line by line, as the reader reads them.
void BM_HexFileRead(benchmark::State& state) {
  HexFile& f = hexFile();
  char line[256];
  int64_t total = 0;
  for (auto _ : state) {
    std::FILE* in = std::fopen(f.path.c_str(), "r");
    while (std::fgets(line, sizeof line, in) != nullptr) total += static_cast<int64_t>(std::strlen(line));
    std::fclose(in);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_HexFileRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runSideBySide(argc, argv, {{"BM_HexParse", "BM_HexFileRead", "HEX parsing vs reading the file", 0.1}});
}
