#include <benchmark/benchmark.h>

#include "qvtoolslib/blob.h"

static void BM_BlobCopy(benchmark::State& state) {
  std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    CountedPtr<Blob> b(newBlobImplCopy(bytes.data(), static_cast<int32_t>(bytes.size())));
    benchmark::DoNotOptimize(b->Data());
  }
}
BENCHMARK(BM_BlobCopy)->Arg(64)->Arg(65536);
