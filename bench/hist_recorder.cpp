// The history recorder: one recording step for 50 devices of 40 points (the
// time its lock is held), beside a copy of the record bytes; AddData with
// its per-call log line enabled and muted, in wall time (the log thread's
// work counts), with the share of the enabled lines that reached the log
// transport (a full log queue drops lines); and a history query of 8 hours at
// about 1000 samples, in blob bytes per second beside memcpy of the blob: as
// a live chart asks, the window moves on by one recording step between
// queries while the recorder adds a record (the headline), and, beside it,
// the same query repeated over an unchanged store.
// The query also reports the heap taken by the 8-hour store against the
// level-0 bytes that the size limit counts.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Hist/histrecorder_impl.h"
#include "side_by_side.h"
#include "qvtoolslib/clock.h"

namespace {

constexpr int32_t kDevices = 50;
constexpr int32_t kPoints = 40;
constexpr int64_t kRecordBytes = 8 + 12 * kPoints;

// Time moves only when the benchmark moves it.
class ManualClock : public Clock {
 public:
  uint64_t UtcNow() override { return utc; }
  uint64_t LocalNow() override { return utc; }
  int64_t MonotonicMs() override { return ms; }
  void Advance(int64_t step) {
    ms += step;
    utc += static_cast<uint64_t>(step) * 10000;
  }
  uint64_t utc = 132223104000000000ULL;
  int64_t ms = 0;
};

// A log transport that counts the recorder's records and drops them;
// through its parent the recorder's lines are muted or let through.
class DropTransport : public MsgMgrTransport {
 public:
  void SetParent(MsgMgrTransportParent* p) override { parent = p; }
  bool Init() override { return true; }
  void Close() override {}
  bool Send(const LogRecord& record) override {
    if (std::strcmp(record.objectName, "HistRecorder") == 0) received.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  MsgMgrTransportParent* parent = nullptr;
  std::atomic<int64_t> received{0};
};

DropTransport* installDropTransport() {
  static DropTransport* transport = [] {
    auto* t = new DropTransport;
    theMsgMgr.SetTransport(CountedPtr<MsgMgrTransport>(t));
    return t;
  }();
  return transport;
}

void muteRecorder(bool muted) {
  DropTransport* t = installDropTransport();
  if (t->parent == nullptr) return;
  if (muted) {
    t->parent->AddName("HistRecorder");
  } else {
    t->parent->RemoveName("HistRecorder");
  }
}

CountedPtr<NameList> pointNames() {
  MutableNameList* names = newMutableNameList();
  CountedPtr<NameList> held(names);
  for (int32_t p = 0; p < kPoints; ++p) names->Add(("point_" + std::to_string(p)).c_str());
  return held;
}

HistDeviceKey keyOf(int32_t device) {
  HistDeviceKey key;
  return makeHistDeviceKey(key, "Plant", "COM1", device + 1);
}

std::vector<float> sample() {
  std::vector<float> v(static_cast<size_t>(kPoints));
  for (int32_t p = 0; p < kPoints; ++p) v[static_cast<size_t>(p)] = 20.0f + static_cast<float>(p);
  return v;
}

struct Recorder {
  explicit Recorder(int32_t devices) : impl(new HistRecorderRTImpl(false)) {
    setClock(&clock);
    CountedPtr<NameList> names = pointNames();
    for (int32_t d = 0; d < devices; ++d) impl->AddDevice(CountedPtr<HistScanRequests>(), keyOf(d), *names);
    impl->Start(5, true);
  }
  ~Recorder() {
    impl.release();
    setClock(nullptr);
  }
  ManualClock clock;
  CountedPtr<HistRecorderRTImpl> impl;
};

// Only the step is timed: the samples go in with the timer paused.
void BM_RecordingStep(benchmark::State& state) {
  muteRecorder(true);
  Recorder rec(kDevices);
  const std::vector<float> v = sample();
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t d = 0; d < kDevices; ++d) rec.impl->AddData(keyOf(d), v.data());
    rec.clock.Advance(5000);
    state.ResumeTiming();
    rec.impl->RecordStep();
  }
  state.SetItemsProcessed(state.iterations() * kDevices * kRecordBytes);
}
BENCHMARK(BM_RecordingStep)->Unit(benchmark::kMicrosecond);

void BM_MemcpyStepBytes(benchmark::State& state) {
  std::vector<uint8_t> from(static_cast<size_t>(kDevices * kRecordBytes), 1);
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDevices * kRecordBytes);
}
BENCHMARK(BM_MemcpyStepBytes)->Unit(benchmark::kMicrosecond);

// range(0): 1 with the per-call log line let through, 0 muted. The
// "delivered" counter is the share of the lines that reached the transport.
void BM_AddData(benchmark::State& state) {
  muteRecorder(state.range(0) == 0);
  Recorder rec(1);
  const std::vector<float> v = sample();
  const HistDeviceKey key = keyOf(0);
  DropTransport* transport = installDropTransport();
  theMsgMgr.Flush();  // the recorder's own start line is not one of the calls'
  transport->received.store(0);
  for (auto _ : state) rec.impl->AddData(key, v.data());
  state.SetItemsProcessed(state.iterations());
  theMsgMgr.Flush();
  if (state.range(0) == 1) {
    state.counters["delivered"] =
        static_cast<double>(transport->received.load()) / static_cast<double>(state.iterations());
  }
  muteRecorder(true);
}
BENCHMARK(BM_AddData)->Arg(1)->Arg(0)->UseRealTime();

constexpr int32_t kEightHoursAt5s = 8 * 3600 / 5;

size_t heapInUse() { return mallinfo2().uordblks; }

// 8 hours of one device at 5 s, asked for at about 1000 samples.
struct EightHours {
  EightHours() : heapBefore(heapInUse()), rec(1), v(sample()), names(pointNames()) {
    for (int32_t i = 0; i < kEightHoursAt5s; ++i) Step();
    heap = static_cast<double>(heapInUse() - heapBefore);
  }
  // One sample and one recording step, 5 s on.
  void Step() {
    rec.impl->AddData(keyOf(0), v.data());
    rec.clock.Advance(5000);
    rec.impl->RecordStep();
  }
  // The last 8 hours up to the clock.
  HistTimeSpan Window() const {
    const auto now = static_cast<HistTime>(rec.clock.utc);
    return HistTimeSpan{now - int64_t{kHistWindowSeconds} * 10000000, now};
  }
  int64_t Query(const HistTimeSpan& window) {
    CountedPtr<Blob> blob(rec.impl->GetHistData(keyOf(0), window, kDt, *names));
    benchmark::DoNotOptimize(blob->Data());
    return blob->Size();
  }
  void Report(benchmark::State& state, int64_t bytes) const {
    state.SetItemsProcessed(state.iterations() * bytes);
    state.counters["blob_bytes"] = static_cast<double>(bytes);
    state.counters["level0_bytes"] = static_cast<double>(kEightHoursAt5s * kRecordBytes);
    state.counters["heap_bytes"] = heap;
  }
  static constexpr int32_t kDt = 8 * 3600 / 1000 + 1;
  size_t heapBefore;
  Recorder rec;
  std::vector<float> v;
  CountedPtr<NameList> names;
  double heap = 0;
};

// The window moves on by one recording step between queries, and the
// recorder adds a record meanwhile (untimed): every query resamples.
void BM_GetHistData(benchmark::State& state) {
  muteRecorder(true);
  EightHours h;
  int64_t bytes = h.Query(h.Window());
  for (auto _ : state) {
    state.PauseTiming();
    h.Step();
    const HistTimeSpan window = h.Window();
    state.ResumeTiming();
    bytes = h.Query(window);
  }
  h.Report(state, bytes);
}
BENCHMARK(BM_GetHistData)->Unit(benchmark::kMicrosecond);

// The same query again and again over an unchanged store.
void BM_GetHistDataRepeated(benchmark::State& state) {
  muteRecorder(true);
  EightHours h;
  const HistTimeSpan all{HistNoTime + 1, static_cast<HistTime>(h.rec.clock.utc)};
  int64_t bytes = 0;
  for (auto _ : state) bytes = h.Query(all);
  h.Report(state, bytes);
}
BENCHMARK(BM_GetHistDataRepeated)->Unit(benchmark::kMicrosecond);

// The same number of bytes as the query's blob (about 1000 records of 40 points).
void BM_MemcpyBlob(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyBlob)->Arg(1000 * kRecordBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return runSideBySide(argc, argv,
                       {{"BM_RecordingStep", "BM_MemcpyStepBytes", "recording step / memcpy of the records", 0.01},
                        {"BM_GetHistData", "BM_MemcpyBlob/488000", "GetHistData moving window / memcpy", 0.05},
                        {"BM_GetHistDataRepeated", "BM_MemcpyBlob/488000", "GetHistData repeated / memcpy", 0.05},
                        {"BM_AddData/1/real_time", "BM_AddData/0/real_time", "AddData logged / muted, wall", 0.5}},
                       // Beneath the AddData ratio: no bound, a full log queue drops lines.
                       [](const SideBySideReporter& r) {
                         const std::string logged = "BM_AddData/1/real_time";
                         if (r.Rate(logged) <= 0) return;
                         std::printf("%-40s share %.4f (no bound)\n", "AddData log lines delivered",
                                     r.Counter(logged, "delivered"));
                       });
}
