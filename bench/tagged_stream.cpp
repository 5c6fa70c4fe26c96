// Writing and reading a large nested record tree in memory.
#include <benchmark/benchmark.h>

#include "qvtoolslib/pstream.h"

namespace {

// 100 parents x 1000 children = 100,000 records, each with a few fields.
void writeTree(bStream* s) {
  pStreamWriter top(s, 1, 1);
  for (int p = 0; p < 100; ++p) {
    pStreamWChild parent(top, 2, 1);
    for (int c = 0; c < 1000; ++c) {
      pStreamWChild child(parent, 3, 1);
      child.PutInt(c);
      child.PutFloat(1.5f);
      child.PutString("block name");
    }
  }
}

void BM_WriteTree(benchmark::State& state) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  for (auto _ : state) {
    s->Reset();
    writeTree(s.get());
  }
  // Counts the children only, 100 * 1000; the top record and the 100 parents are left out.
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);

void BM_ReadTree(benchmark::State& state) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  writeTree(s.get());
  for (auto _ : state) {
    // A fresh reader over the same stream each iteration, so the tree is written only once,
    // outside the timing.
    pStreamR top(static_cast<Blob*>(s.get()));
    int64_t sum = 0;
    while (top.Remaining() > 0) {
      pStreamR parent(top);
      while (parent.Remaining() > 0) {
        pStreamR child(parent);
        int32_t v = 0;
        float f = 0;
        char text[32];
        // The fields are read in the order writeTree put them: int, float, string. text has room
        // for the 10 characters of "block name" and the terminator.
        child.ReadInt(v);
        child.ReadFloat(f);
        child.ReadString(text, sizeof text);
        sum += v;
      }
    }
    // Keeps the sum in use so that the reads can't be optimised away; a full pass gives 100 * (0 +
    // ... + 999) = 49,950,000.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ReadTree)->Unit(benchmark::kMillisecond);

}  // namespace
