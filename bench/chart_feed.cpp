// A trend chart's live refresh: a device's held history extended by the
// newest piece and read as 10 series of 1,000 samples (the work of the
// parameter-history manager's read and GetParmHistData, without the
// thread's wake-up), beside reading the same samples straight from a blob.
// The refresh is timed from the first read on (/0) and after 10,000
// refreshes (/10000): a chart left open must stay as fast.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Hist/histblob.h"
#include "Hist/histdevicedata.h"
#include "Hist/parmhistdatamgr.h"
#include "side_by_side.h"

namespace {

constexpr int32_t kPoints = 10;
constexpr int32_t kWindow = 1000;  // records a second apart
constexpr int64_t kSecond = 10000000;

HistTime timeOf(int64_t record) { return HistNoTime + record * kSecond; }

NameList* pointNames() {
  MutableNameList* names = newMutableNameList();
  for (int32_t p = 0; p < kPoints; ++p) names->Add(("point_" + std::to_string(p)).c_str());
  return names;
}

// Records first..last of a device, a second apart, values from the record number.
class RampHistData : public HistData {
 public:
  RampHistData(const NameList& names, int64_t first, int64_t last) : names_(newNameListBlob(names)), first_(first),
                                                                       last_(last) {
    makeHistDeviceKey(key_, "Plant", "COM1", 5);
  }
  const HistDeviceKey* GetDeviceKey() const override { return &key_; }
  const NameList& GetPointNames() const override { return *names_; }
  int32_t GetSegmentCount() const override { return 1; }
  int32_t GetRecordCount(int32_t s) const override { return s == 0 ? static_cast<int32_t>(last_ - first_ + 1) : 0; }
  HistTime GetRecordTime(int32_t s, int32_t r) const override {
    return s == 0 && r >= 0 && r < GetRecordCount(0) ? timeOf(first_ + r) : HistNoTime;
  }
  HistPointValue GetValue(int32_t, int32_t r, int32_t p) const override {
    const auto v = static_cast<float>(first_ + r + p);
    return HistPointValue{v, v - 1, v + 1};
  }

 private:
  HistDeviceKey key_;
  std::unique_ptr<NameList> names_;
  int64_t first_, last_;
};

// Serves the asked span of the ramp, as a runtime's blob would hold it.
class RampSource : public HistDataSource {
 public:
  HistData* Fetch(const HistDeviceKey&, HistTime from, HistTime to, int32_t, const NameList& names,
                  const char*&) override {
    return new RampHistData(names, (from - HistNoTime) / kSecond, (to - HistNoTime) / kSecond);
  }
};

struct LiveChart {
  LiveChart() : device(&source, keyOf(), lock), names(pointNames()) {
    device.SetPointNames(CountedPtr<NameList>(newNameListBlob(*names)));
    const char* error = "";
    device.Read(timeOf(now - kWindow + 1), timeOf(now), 1, error);  // the first, full read
  }
  static HistDeviceKey keyOf() {
    HistDeviceKey key;
    return makeHistDeviceKey(key, "Plant", "COM1", 5);
  }
  // One new record a second: the read of it, then every point's series.
  void Refresh() {
    ++now;
    const HistTimeSpan window{timeOf(now - kWindow + 1), timeOf(now)};
    const char* error = "";
    device.Read(window.start, window.end, 1, error);
    std::lock_guard<std::mutex> hold(lock);
    for (int32_t p = 0; p < kPoints; ++p) {
      std::unique_ptr<ParmHistData> series(parmSeriesOf(device.Builder().get(), names->Get(p), window, 1));
      benchmark::DoNotOptimize(series->GetSample(0, kWindow - 1));
    }
  }

  RampSource source;
  std::mutex lock;
  HistDeviceData device;
  std::unique_ptr<NameList> names;
  int64_t now = 10 * kWindow;
};

// range(0): refreshes before the timed ones.
void BM_LiveRefresh(benchmark::State& state) {
  LiveChart chart;
  for (int64_t i = 0; i < state.range(0); ++i) chart.Refresh();
  for (auto _ : state) chart.Refresh();
  state.SetItemsProcessed(state.iterations() * kPoints * kWindow);
}
BENCHMARK(BM_LiveRefresh)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BlobSamples(benchmark::State& state) {
  std::unique_ptr<NameList> names(pointNames());
  RampHistData ramp(*names, 0, kWindow - 1);
  CountedPtr<Blob> blob(writeHistDataBlob(ramp));
  std::vector<ParmHistSample> samples(kWindow);
  for (auto _ : state) {
    std::unique_ptr<HistData> h(openHistDataBlob(blob));
    for (int32_t p = 0; p < kPoints; ++p) {
      for (int32_t r = 0; r < kWindow; ++r) {
        const HistPointValue v = h->GetValue(0, r, p);
        samples[static_cast<size_t>(r)] = ParmHistSample{h->GetRecordTime(0, r), v.average, v.minimum, v.maximum};
      }
      benchmark::DoNotOptimize(samples.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints * kWindow);
}
BENCHMARK(BM_BlobSamples)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return runSideBySide(argc, argv,
                       {{"BM_LiveRefresh/0", "BM_BlobSamples", "first refreshes / samples from a blob", 0.25},
                        {"BM_LiveRefresh/10000", "BM_BlobSamples", "after 10,000 refreshes / samples from a blob", 0.25}});
}
