// Hands arbitrary replies (the step list of scripted_steps.h) to the
// in-system programming commands of both modes, and to a program upload
// and a firmware flashing job stepped to their end. Every error text must
// be terminated and every job must end within its steps.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/asyncprogress.h"
#include "model/hwprogbuf.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "runtime/jobs/deviceflash.h"
#include "runtime/jobs/deviceupload.h"
#include "runtime/devisp.h"
#include "runtime/hexfile.h"
#include "runtime/qvnet.h"
#include "scratch_file.h"
#include "scripted_steps.h"
#include "testing/fakes/runtime/fakeqvnet.h"

namespace {

struct Monitor : AsyncProgressMonitor {
  int ends = 0;
  void progress(int32_t, int32_t) override {}
  void error(const char* text, int32_t, int32_t) override {
    if (strnlen(text, 1024) >= 1024) std::abort();
    ++ends;
  }
  void complete() override { ++ends; }
};

struct Program : HwProgBuf {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(130, 0x5A);
  const uint8_t* data() override { return bytes.data(); }
  int32_t size() override { return static_cast<int32_t>(bytes.size()); }
  int32_t deviceType() override { return 1; }
  int32_t formatNumber() override { return 17; }
  uint64_t getStamp() override { return 0; }
  const char* password() override { return ""; }
};

// Runs one step; a failure must leave a terminated text.
template <class F>
void checked(F step) {
  const char* text = nullptr;
  if (!step(&text) && (text == nullptr || strnlen(text, 1024) >= 1024)) std::abort();
}

// Three pages of firmware as a flashing blob.
const std::vector<uint8_t>& flashingBlob() {
  static const std::vector<uint8_t> blob = [] {
    const std::string hex = ":10000000000102030405060708090A0B0C0D0E0F78\n:01010000AA54\n:00000001FF\n";
    const std::string path =
        fuzzscratch::write("fw.hex", reinterpret_cast<const uint8_t*>(hex.data()), hex.size());
    std::unique_ptr<HexFileReader> r(CreateHexFileReader(path.c_str()));
    CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
    {
      pStreamWriter w(stream.get(), 1, 1);
      r->Save(w);
    }
    return std::vector<uint8_t>(stream->Data(), stream->Data() + static_cast<Blob*>(stream.get())->Size());
  }();
  return blob;
}

template <class Job>
void runToEnd(Job& job, FakeQvNet& net, Monitor& monitor) {
  for (int i = 0; i < 64 && job.Running(); ++i) job.Step(&net);
  if (job.Running() || monitor.ends != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvNet::SetRequestPauseMs(0);
  const std::vector<fuzzsteps::Step> steps = fuzzsteps::readSteps(data, size);
  if (steps.empty()) return 0;
  std::vector<uint8_t> page(128, 0x11);
  for (int32_t mode : {kIspRegisterMode, kIspCommandMode}) {
    FakeQvNet net;
    fuzzsteps::queueFrom(net, steps, static_cast<size_t>(mode));
    std::unique_ptr<DevISPintf> isp(CreateDevISPintf(mode, &net, 3));
    // Register mode's entry waits 100 ms between its writes: too slow here.
    if (mode == kIspCommandMode) checked([&](const char** t) { return isp->SetIspMode(t); });
    checked([&](const char** t) { return isp->EraseFlash(t); });
    checked([&](const char** t) { return isp->EraseFlashAlt(t); });
    checked([&](const char** t) { return isp->SendProgPage(page.data(), 0x80, 128, t); });
    checked([&](const char** t) { return isp->SetIspEOF(t); });
  }
  {
    FakeQvNet net;
    fuzzsteps::queueFrom(net, steps, 0);
    Program program;
    Monitor monitor;
    DeviceUploadMgr upload;
    int32_t pages = 0;
    if (upload.Start(4, program, &monitor, pages).IsOk()) runToEnd(upload, net, monitor);
  }
  {
    FakeQvNet net;
    fuzzsteps::queueFrom(net, steps, 3);
    Monitor monitor;
    DeviceFlashMgr flash([](int32_t) {});
    int32_t pages = 0;
    const std::vector<uint8_t>& blob = flashingBlob();
    if (!flash.Start(4, blob.data(), static_cast<int32_t>(blob.size()), &monitor, pages).IsOk()) std::abort();
    runToEnd(flash, net, monitor);
  }
  return 0;
}
