// Packing and unpacking a controller definition of typical shape (records of
// names, numbers and zero runs) and the scrambled container round trip.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "qvtoolslib/packeddef.h"
#include "qvtoolslib/scrambled.h"

namespace {

// Builds 64-byte records: nine name letters at offsets 0 to 8, zeros up to 15, sixteen
// pseudo-random bytes at 16 to 31, then zeros to the end. The i + k < n checks cut the last record
// short when n is not a multiple of 64.
std::vector<uint8_t> definition(size_t n) {
  std::vector<uint8_t> d(n, 0);
  // The fixed seed gives the same bytes on each run, so timings and packed sizes can be compared.
  uint32_t x = 1;
  for (size_t i = 0; i < n; i += 64) {
    const char name[] = "PID_ZONE_";
    for (size_t k = 0; k < sizeof(name) - 1 && i + k < n; ++k) d[i + k] = static_cast<uint8_t>(name[k]);
    for (size_t k = 16; k < 32 && i + k < n; ++k) {
      // The unsigned arithmetic wraps modulo 2^32 by design. The top byte is taken because the low
      // bits of such a generator repeat quickly; the first x is 1015568748, which stores 60.
      x = x * 1664525 + 1013904223;
      d[i + k] = static_cast<uint8_t>(x >> 24);
    }
  }
  return d;
}

void BM_Pack(benchmark::State& state) {
  auto data = definition(static_cast<size_t>(state.range(0)));
  // The buffer is sized once by packedDefCapacity, outside the loop, so its allocation is not
  // timed.
  std::vector<uint8_t> out(static_cast<size_t>(packedDefCapacity(static_cast<int32_t>(data.size()))));
  int32_t n = 0;
  for (auto _ : state) {
    packControllerDefBlob(data.data(), static_cast<int32_t>(data.size()), out.data(), static_cast<int32_t>(out.size()), n);
    benchmark::DoNotOptimize(n);
  }
  // Counts the unpacked size, as BM_Unpack does, so the two byte rates can be compared.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Pack)->Arg(4096)->Arg(1 << 20);

void BM_Unpack(benchmark::State& state) {
  auto data = definition(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> out(static_cast<size_t>(packedDefCapacity(static_cast<int32_t>(data.size()))));
  int32_t n = 0;
  // Packs once before timing. Only the first n bytes of out hold packed data, so n and not
  // out.size() goes to the unpacker.
  packControllerDefBlob(data.data(), static_cast<int32_t>(data.size()), out.data(), static_cast<int32_t>(out.size()), n);
  for (auto _ : state) {
    uint8_t* back = nullptr;
    int32_t m = 0;
    unpackControllerDefBlob(out.data(), n, back, m);
    // The unpacker allocates the result and the caller frees it with delete[], so each pass
    // includes that allocation and release.
    delete[] back;
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Unpack)->Arg(4096)->Arg(1 << 20);

void BM_ScrambledRoundTrip(benchmark::State& state) {
  std::vector<uint8_t> record(128, 0x5A);
  for (auto _ : state) {
    int32_t total = 0, len = 0, err = 0;
    // Encode reports the container's length in total, which Decode needs as its input size. Both
    // arrays belong to the unique_ptrs and are freed on each pass.
    std::unique_ptr<uint8_t[]> c(ScrambledContainer::Encode(record.data(), 128, &total));
    std::unique_ptr<uint8_t[]> p(ScrambledContainer::Decode(c.get(), total, &len, &err));
    benchmark::DoNotOptimize(p.get());
  }
}
BENCHMARK(BM_ScrambledRoundTrip);

}  // namespace
