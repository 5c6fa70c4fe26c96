// Any bytes as a simulated device's non-volatile file: the device reads it
// at construction, then steps, answers reads and writes its file again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "qvtoolslib/blobfile.h"
#include "runtime/sim/devsim.h"

namespace {

// The device the seeds were written for: every kind of kept value.
DeviceDef* makeDevice() {
  DeviceDef* d = newDefaultDevice(21, "Dev", 7, 0);
  d->setScanMode(SCAN_ON);
  d->addBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_AV, "SP", 0)));
  d->addBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_DV, "RUN", 0)));
  CountedPtr<FncBlkDef> txt(newBlockDef(BT_TXT, "TXT", 0));
  // TXT takes its input from SP by name, as the expression of F does below, so renaming that block
  // means changing all three places.
  static_cast<TXTFncBlkDef*>(txt.get())->input = BlkParm::make("SP", 0.0, true);
  d->addBlock(txt);
  CountedPtr<FncBlkDef> fx(newBlockDef(BT_FX, "F", 0));
  static_cast<FXFncBlkDef*>(fx.get())->setExpression("SP * 2");
  static_cast<FXFncBlkDef*>(fx.get())->nonVolatile = true;
  d->addBlock(fx);
  return d;
}

struct Setup {
  std::string folder;
  CountedPtr<DeviceDef> device;
  char name[256] = {};
  Setup() {
    char tmpl[] = "/tmp/qvfuzz_simnvXXXXXX";
    // If no folder could be made, the name stays empty and the destructor removes nothing.
    if (mkdtemp(tmpl) != nullptr) folder = tmpl;
    // Set before the file name is built and before a simulator exists, so a lookup of QV_DATA_DIR
    // finds the scratch folder.
    setenv("QV_DATA_DIR", folder.c_str(), 1);
    device.reset(makeDevice());
    simNVFileName(name, sizeof name, "", 7);
  }
  ~Setup() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built at the first input and kept for the whole process: all runs share one folder, file name
  // and device definition.
  static Setup setup;
  const char* error = nullptr;
  // Must come before CreateDevSimRT, which reads the file; rewriting it on each run also replaces
  // what SaveNV left from the previous input.
  if (!writeBlobFile(setup.name, data, static_cast<int32_t>(size), &error)) return 0;
  CountedPtr<DevSimRT> sim(CreateDevSimRT(setup.device.get(), nullptr, 5.0));
  sim->Step(true);
  DefCord cord;
  setup.device->getCord(cord);
  std::memset(cord.deviceStamp + 8, 0xFF, 8);
  volatile float sum = 0;
  for (const char* n : {"SP", "RUN", "TXT", "F"}) {
    float v = 0;
    uint64_t t = 0;
    std::snprintf(cord.blockName, sizeof cord.blockName, "%s", n);
    if (sim->GetBlkValue(cord, v, t).IsOk()) sum = sum + v;
  }
  bool changed = false;
  sim->IsNVChanged(changed);
  // cord still names F, the last block of the loop, so the write goes to that block.
  sim->SetBlkValue(cord, 1.0f);
  sim->SaveNV();
  return 0;
}
