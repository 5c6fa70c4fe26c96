// The recorder's store and the history blob, each beside memcpy of the same
// bytes: compare the bytes per second of each pair (AddRecord/N with
// MemcpyRecord/N, BlobWriteRead with MemcpyBlob) for the ratio to the bound.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Hist/histblob.h"
#include "Hist/histdataram.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int32_t kEightHoursAt5s = 8 * 3600 / 5;

CountedPtr<HistFile> newStore(int32_t points) {
  MutableNameList* names = newMutableNameList();
  CountedPtr<NameList> held(names);
  for (int32_t p = 0; p < points; ++p) names->Add(("point_" + std::to_string(p)).c_str());
  HistDeviceKey key;
  makeHistDeviceKey(key, "Plant", "COM1", 12);
  return CountedPtr<HistFile>(createHistDataRAM(key, *names));
}

std::vector<HistPointValue> values(int32_t points) {
  std::vector<HistPointValue> v(static_cast<size_t>(points));
  for (int32_t p = 0; p < points; ++p) v[static_cast<size_t>(p)] = HistPointValue{20.0f + p, 19.0f + p, 21.0f + p};
  return v;
}

// An 8-hour store of records every 5 s.
CountedPtr<HistFile> eightHourStore(int32_t points) {
  CountedPtr<HistFile> store(newStore(points));
  const auto v = values(points);
  for (int32_t i = 0; i < kEightHoursAt5s; ++i) store->AddRecord(HistNoTime + 5 * kSecond * i, v.data());
  return store;
}

int64_t recordBytes(int32_t points) { return 8 + 12 * static_cast<int64_t>(points); }

// A new store every 10,000 records keeps memory flat; its making is not timed.
void BM_AddRecord(benchmark::State& state) {
  const auto points = static_cast<int32_t>(state.range(0));
  const auto v = values(points);
  CountedPtr<HistFile> store(newStore(points));
  int64_t i = 0;
  for (auto _ : state) {
    store->AddRecord(HistNoTime + 5 * kSecond * i, v.data());
    if (++i % 10000 == 0) {
      state.PauseTiming();
      store = newStore(points);
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * recordBytes(points));
}
BENCHMARK(BM_AddRecord)->Arg(40)->Arg(256);

void BM_MemcpyRecord(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(recordBytes(static_cast<int32_t>(state.range(0))));
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes * 64);
  size_t slot = 0;
  for (auto _ : state) {
    std::memcpy(to.data() + bytes * slot, from.data(), bytes);
    benchmark::ClobberMemory();
    slot = (slot + 1) % 64;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyRecord)->Arg(40)->Arg(256);

// Packs the store and reads every record and value back from the blob.
void BM_BlobWriteRead(benchmark::State& state) {
  CountedPtr<HistFile> store(eightHourStore(40));
  int64_t blobBytes = 0;
  for (auto _ : state) {
    CountedPtr<Blob> blob(writeHistDataBlob(*store));
    CountedPtr<HistData> back(openHistDataBlob(blob));
    float sum = 0;
    for (int32_t s = 0; s < back->GetSegmentCount(); ++s) {
      for (int32_t r = 0; r < back->GetRecordCount(s); ++r) {
        benchmark::DoNotOptimize(back->GetRecordTime(s, r));
        for (int32_t p = 0; p < 40; ++p) sum += back->GetValue(s, r, p).average;
      }
    }
    benchmark::DoNotOptimize(sum);
    blobBytes = blob->Size();
  }
  state.SetBytesProcessed(state.iterations() * blobBytes);
}
BENCHMARK(BM_BlobWriteRead)->Unit(benchmark::kMillisecond);

// The same bytes copied out and back in.
void BM_MemcpyBlob(benchmark::State& state) {
  CountedPtr<HistFile> store(eightHourStore(40));
  CountedPtr<Blob> blob(writeHistDataBlob(*store));
  const auto bytes = static_cast<size_t>(blob->Size());
  std::vector<uint8_t> copy(bytes);
  std::vector<uint8_t> back(bytes);
  for (auto _ : state) {
    std::memcpy(copy.data(), blob->Data(), bytes);
    std::memcpy(back.data(), copy.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyBlob)->Unit(benchmark::kMillisecond);

// Trimming the oldest tenth of an 8-hour store, as the size limit does.
void BM_TrimBefore(benchmark::State& state) {
  const HistTime cut = HistNoTime + 5 * kSecond * (kEightHoursAt5s / 10);
  for (auto _ : state) {
    state.PauseTiming();
    CountedPtr<HistFile> store(eightHourStore(40));
    state.ResumeTiming();
    store->TrimBefore(cut);
    benchmark::DoNotOptimize(store->GetDataSize());
    state.PauseTiming();
    store.release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kEightHoursAt5s / 10));
}
BENCHMARK(BM_TrimBefore)->Unit(benchmark::kMicrosecond);

}  // namespace
