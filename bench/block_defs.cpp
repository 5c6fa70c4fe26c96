// Saving, loading and copying a device program of blocks of every type
// (a project holds hundreds of such programs).
#include <benchmark/benchmark.h>

#include <vector>

#include "model/fncblkdef.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

namespace {

// Ten blocks of each type that newBlockDef makes.
std::vector<CountedPtr<FncBlkDef>> makeProgram() {
  std::vector<CountedPtr<FncBlkDef>> blocks;
  // With the copies in the outer loop, the types run 1 to kBlockTypeCount - 1 ten times over, so
  // neighbouring blocks differ in type.
  for (int copy = 0; copy < 10; ++copy) {
    for (int32_t t = 1; t < kBlockTypeCount; ++t) {
      FncBlkDef* b = newBlockDef(t, "Block", 0);
      // A type for which newBlockDef gives null is left out, so the rates below count
      // blocks.size() and not ten times the type range.
      if (b != nullptr) blocks.emplace_back(b);
    }
  }
  return blocks;
}

void saveProgram(bStream* s, const std::vector<CountedPtr<FncBlkDef>>& blocks) {
  pStreamWriter top(s, 1, 1);
  for (const auto& b : blocks) saveBlockDef(top, b.get());
}

void BM_SaveBlocks(benchmark::State& state) {
  auto blocks = makeProgram();
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  for (auto _ : state) {
    s->Reset();
    saveProgram(s.get(), blocks);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
}
BENCHMARK(BM_SaveBlocks)->Unit(benchmark::kMicrosecond);

void BM_LoadBlocks(benchmark::State& state) {
  auto blocks = makeProgram();
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  saveProgram(s.get(), blocks);
  for (auto _ : state) {
    // The save above, and then each pass, leaves the position past the data, so every pass must go
    // back to the start.
    s->Seek(0);
    pStreamR top(static_cast<bStream*>(s.get()));
    int n = 0;
    // The block count isn't used here: the loop ends only once loadBlockDef has consumed all the
    // bytes.
    while (top.Remaining() > 0) {
      CountedPtr<FncBlkDef> b(loadBlockDef(top));
      n += b.get() != nullptr ? 1 : 0;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
}
BENCHMARK(BM_LoadBlocks)->Unit(benchmark::kMicrosecond);

void BM_CopyBlock(benchmark::State& state) {
  CountedPtr<FncBlkDef> pid(newBlockDef(BT_PID, "PID1", 0));
  for (auto _ : state) {
    // The copy goes out of scope inside the loop, so its release is timed too.
    CountedPtr<FncBlkDef> copy(copyBlockDef(pid.get()));
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_CopyBlock);

}  // namespace
