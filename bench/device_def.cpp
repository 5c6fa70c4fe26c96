// A device with a large program: adding blocks in block order, copying the
// device, and collecting its remote points.
#include <benchmark/benchmark.h>

#include <string>

#include "model/blk_value.h"
#include "model/devicedef.h"

namespace {

// Every third block, from the first, is a BT_RAV with a remote source: 34 of 100 blocks, 134 of
// 400.
CountedPtr<DeviceDef> bigDevice(int32_t n) {
  CountedPtr<DeviceDef> d(newDefaultDevice(19, "Dev", 5, 0));
  for (int32_t i = 0; i < n; ++i) {
    const std::string name = "B" + std::to_string(i);
    CountedPtr<FncBlkDef> b(newBlockDef(i % 3 == 0 ? BT_RAV : BT_AV, name.c_str(), 0));
    if (i % 3 == 0) {
      // The cast holds only because the same test on i chose BT_RAV for this block; the two
      // conditions must change together.
      auto* rv = static_cast<RVFncBlkDef*>(b.get());
      rv->source.setComm("comm1");
      rv->source.deviceAddress = i % 20;
      rv->source.setBlock("AV1");
    }
    d->addBlock(b);
  }
  return d;
}

void BM_AddBlocks(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bigDevice(static_cast<int32_t>(state.range(0))));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddBlocks)->Arg(100)->Arg(400);

void BM_CloneDevice(benchmark::State& state) {
  CountedPtr<DeviceDef> d = bigDevice(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) CountedPtr<DeviceDef> copy(cloneDeviceDef(d.get()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CloneDevice)->Arg(100)->Arg(400);

void BM_ReferencesAddress(benchmark::State& state) {
  CountedPtr<DeviceDef> d = bigDevice(static_cast<int32_t>(state.range(0)));
  // The remote sources use addresses 0 to 19 (i % 20), so 99 matches none of them and no matching
  // source can end the search early.
  for (auto _ : state) benchmark::DoNotOptimize(d->referencesAddress(99));
}
BENCHMARK(BM_ReferencesAddress)->Arg(100)->Arg(400);

}  // namespace
