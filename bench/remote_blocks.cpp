// Remote-value and weather blocks per step. Reported: nanoseconds of one
// evaluation of a RAV and of a WAV through the controller's data interface,
// each as a ratio to one RTdata::GetBlkValue called directly on the same
// interface (the block's own share of the work), and one WV step once its
// place's client is ready.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "model/blk_misc.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "runtime/sim/simblk.h"
#include "runtime/sim/simblk_remote.h"
#include "runtime/sim/wvscanner.h"

namespace {

// Answers from memory: what a runtime does past its routing.
class MemoryRTdata : public RTdata {
 public:
  // GetBlkValue and GetMBValue raise it before handing it out, so the first stamp is 2 and each
  // read looks newer than the one before, although the value stays the same.
  uint64_t time = 1;
  RTStatus GetBlkValue(float& v, uint64_t& t, DefCord) override {
    v = 21.5f;
    t = ++time;
    return statusSuccess;
  }
  RTStatus SetBlkValue(float, DefCord) override { return statusSuccess; }
  RTStatus GetMBValue(float& v, uint64_t& t, const MBPointKey&) override {
    v = 215.0f;
    t = ++time;
    return statusSuccess;
  }
  RTStatus SetMBValue(float, const MBPointKey&) override { return statusSuccess; }
  // A fixed answer with time 0, unlike the value reads above, whose time moves on.
  RTStatus GetMBWriteState(float& v, uint64_t& t, const MBPointKey&) override {
    v = 1.0f;
    t = 0;
    return statusSuccess;
  }
  RTStatus SubscribeMBScan(void*, const MBPointKey&) override { return statusSuccess; }
  RTStatus UnsubscribeMBScan(void*, MBPointKey) override { return statusSuccess; }
  RTStatus SubscribeMBWrite(void*, const MBPointKey&) override { return statusSuccess; }
  RTStatus UnsubscribeMBWrite(void*, MBPointKey) override { return statusSuccess; }
  RTStatus ReadRegValue(int32_t, int32_t, int16_t&) override { return statusSuccess; }
  RTStatus WriteRegValue(int32_t, int32_t, int16_t) override { return statusSuccess; }
  RTStatus GetDevScanMode(int32_t, int32_t&) override { return statusSuccess; }
  MBResult* DoTransaction(int32_t, const uint8_t*, int32_t) override { return nullptr; }
  int32_t FindBlock(const char*, int32_t, const char*) override { return -1; }
};

class ReadyWeather : public WeatherClient {
 public:
  // Fills the record the caller passed in and returns that same pointer, so the client itself
  // allocates no record during a step.
  WeatherCurrentRec* GetCurrent(WeatherCurrentRec* out, const char** errText) override {
    *out = WeatherCurrentRec();
    out->valid = 1;
    out->temperature = 4.5f;
    *errText = "";
    return out;
  }
  WeatherForecastRec* GetForecast(WeatherForecastRec* out, int, const char** errText) override {
    *out = WeatherForecastRec();
    *errText = "";
    return out;
  }
  const char* GetLocation(const char**) override { return nullptr; }
  // Answers at once, so a caller has nothing to wait for.
  bool WaitReady(const char**) override { return true; }
};

struct Device {
  // A default device may bring blocks along, so the constructor empties it first; R, W and V,
  // which the benchmarks look up by name, are then the whole program.
  CountedPtr<DeviceDef> def{newDefaultDevice(21, "Bench", 7, 0)};
  Device() {
    while (def->countBlocks(kAllBlocksMask) > 0) def->removeBlock(0);
    CountedPtr<FncBlkDef> r(newBlockDef(BT_RAV, "R", 0));
    static_cast<RAVFncBlkDef*>(r.get())->source.setComm("InternalComm");
    static_cast<RAVFncBlkDef*>(r.get())->source.setBlock("Own");
    def->addBlock(r);
    CountedPtr<FncBlkDef> w(newBlockDef(BT_WAV, "W", 0));
    auto* wav = static_cast<WAVFncBlkDef*>(w.get());
    wav->target.kind = 1;
    wav->target.setComm("GW");
    // Typed constants, so W takes these inputs from no other block.
    wav->input = BlkParm::typed(12.5);
    wav->scanOn = BlkParm::typed(1);
    def->addBlock(w);
    CountedPtr<FncBlkDef> v(newBlockDef(BT_WV, "V", 0));
    static_cast<WVFncBlkDef*>(v.get())->validated = true;
    setFixedText(static_cast<WVFncBlkDef*>(v.get())->location, "Bench", kLocationSize);
    def->addBlock(v);
  }
};

// Mean time per call since start; n must not be zero.
double nsPer(const std::chrono::steady_clock::time_point& start, int n) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / n;
}

void BM_RemoteBlockStep(benchmark::State& state, const char* name) {
  Device d;
  MemoryRTdata data;
  SimRtScanBuffer table(3, 5.0);
  // The block is given the address of data, so data is declared first and outlives it.
  CountedPtr<RtSimBlk> block(CreateSimBlock(d.def.get(), d.def->findBlock(name), "", &data));
  DefCord cord;
  constexpr int kDirect = 100000;
  float v = 0;
  uint64_t t = 0;
  auto start = std::chrono::steady_clock::now();
  // The yardstick: 100,000 direct calls, averaged. It is taken in the same run as the block's
  // steps, so both figures come from the same machine state as nearly as possible.
  for (int i = 0; i < kDirect; ++i) benchmark::DoNotOptimize(data.GetBlkValue(v, t, cord));
  const double direct = nsPer(start, kDirect);
  start = std::chrono::steady_clock::now();
  int64_t steps = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(block->Evaluate(table));
    ++steps;
  }
  // The divisor is kept at one or more. With 5 ns for a direct call and 40 ns for a step, the
  // ratio below is 8.
  const double each = nsPer(start, static_cast<int>(steps > 0 ? steps : 1));
  state.counters["ns_per_step"] = each;
  state.counters["ratio_to_GetBlkValue"] = direct > 0 ? each / direct : 0;
}

void BM_WeatherBlockStep(benchmark::State& state) {
  // The scanner outlives this function, so the maker is set before the block is made and
  // evaluated. It ignores the place it is asked for and gives back a new ready client.
  theWVScanner().SetClientMaker([](const char*) { return new ReadyWeather; });
  Device d;
  SimRtScanBuffer table(3, 5.0);
  CountedPtr<RtSimBlk> block(CreateSimBlock(d.def.get(), d.def->findBlock("V")));
  for (auto _ : state) benchmark::DoNotOptimize(block->Evaluate(table));
  // The block goes first, while the maker is still set; then the maker is taken out, so it does
  // not carry over into whatever runs next.
  block.reset();
  theWVScanner().SetClientMaker(nullptr);
}

// RAV is the label in the report; R is the name Device gave the block, which findBlock looks up.
BENCHMARK_CAPTURE(BM_RemoteBlockStep, RAV, "R");
BENCHMARK_CAPTURE(BM_RemoteBlockStep, WAV, "W");
BENCHMARK(BM_WeatherBlockStep);

}  // namespace
