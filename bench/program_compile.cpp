// Compiling the program image of a device with 250 blocks of mixed types.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/defs/devicedef_impl.h"
#include "model/program/qvprog_choice.h"
#include "model/program/qvprog_compiler.h"

namespace {

// Builds a fixed chain of 250 blocks by number and times compileDevice over it for two device
// types. mixedBlock picks the kind from the number modulo 12, and several kinds read the block
// just before them, so the program holds references by name as well as constants. Both benchmarks
// build their device once, outside the timed loop; an iteration compiles the image, touches its
// data and frees it.
std::string nameOf(int32_t i) { return "B" + std::to_string(i); }

// One block of the mix; inputs read earlier blocks by name.
FncBlkDef* mixedBlock(int32_t i) {
  const std::string name = nameOf(i);
  // Block 0 has no predecessor and would name itself here, but its kind makes no use of prev, so
  // no block reads itself.
  const std::string prev = nameOf(i > 0 ? i - 1 : 0);
  switch (i % 12) {
    case 0: return new AIFncBlkDef(name.c_str(), i % 5);
    case 1: {
      auto* b = new AVFncBlkDef(name.c_str());
      b->useInitial = true;
      b->initialValue = static_cast<float>(i);
      return b;
    }
    case 2: {
      auto* b = new FXFncBlkDef(name.c_str());
      // For i = 2 the text is B1 * 2 + max(B1, 3) - sin(B1): one formula that reads the same block
      // three times.
      b->setExpression((prev + " * 2 + max(" + prev + ", 3) - sin(" + prev + ")").c_str());
      return b;
    }
    case 3: return new DVFncBlkDef(name.c_str());
    case 4: {
      auto* b = new LVDFncBlkDef(name.c_str());
      b->input = BlkParm::make(prev.c_str(), 0, true);
      return b;
    }
    case 5: {
      auto* b = new ANDFncBlkDef(name.c_str());
      b->inputA = BlkParm::make(prev.c_str(), 0, true);
      return b;
    }
    case 6: {
      auto* b = new SELFncBlkDef(name.c_str());
      b->inputA = BlkParm::make(prev.c_str(), 0, true);
      return b;
    }
    case 7: {
      auto* b = new TBLFncBlkDef(name.c_str());
      for (int32_t p = 0; p < 10; ++p) b->points.points.push_back({static_cast<float>(p), 2.0f * p});
      return b;
    }
    case 8: {
      auto* b = new CLKFncBlkDef(name.c_str());
      b->lines[0].days[0] = 1;
      b->lines[0].slots.setRange(32, 70);
      return b;
    }
    case 9: {
      auto* b = new TXTFncBlkDef(name.c_str());
      b->labels.entries.resize(3);
      return b;
    }
    case 10: return new ORFncBlkDef(name.c_str());
    // The last kind alternates: 11, 35 and 59 become DLY, 23, 47 and 71 SYS, ten of each in 250
    // blocks. The casts give both branches one type.
    default: return i % 24 == 11 ? static_cast<FncBlkDef*>(new DLYFncBlkDef(name.c_str()))
                                 : static_cast<FncBlkDef*>(new SYSFncBlkDef(name.c_str()));
  }
}

void BM_CompileDevice250Blocks(benchmark::State& state) {
  auto device = std::make_unique<DeviceDefImpl>(16, "Bench", 1, 0);
  for (int32_t i = 0; i < 250; ++i) device->addBlock(CountedPtr<FncBlkDef>(mixedBlock(i)));
  char error[kCompileErrorSize] = {};
  for (auto _ : state) {
    std::unique_ptr<qvHwProg> image(compileDevice("Project", device.get(), 14, error));
    // A null image means the compile failed, and error is the message to report. SkipWithError
    // does not leave the loop by itself, so the break is needed.
    if (!image) {
      state.SkipWithError(error);
      break;
    }
    benchmark::DoNotOptimize(image->data());
  }
}
BENCHMARK(BM_CompileDevice250Blocks);

// The same program for a controller of the PIC18 family (15-byte records).
void BM_CompilePic18Device250Blocks(benchmark::State& state) {
  auto device = std::make_unique<DeviceDefImpl>(22, "Bench", 1, 0);
  // The same 250 blocks as above, so the two timings differ by the device type and the third
  // argument of compileDevice.
  for (int32_t i = 0; i < 250; ++i) device->addBlock(CountedPtr<FncBlkDef>(mixedBlock(i)));
  char error[kCompileErrorSize] = {};
  for (auto _ : state) {
    std::unique_ptr<qvHwProg> image(compileDevice("Project", device.get(), 0, error));
    if (!image) {
      state.SkipWithError(error);
      break;
    }
    benchmark::DoNotOptimize(image->data());
  }
}
BENCHMARK(BM_CompilePic18Device250Blocks);

}  // namespace
