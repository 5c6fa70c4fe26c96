// A history series, scale and parameter held in memory for the curve tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Hist/histqvparm.h"

// Holds segments of samples that a test fills directly or through add. Pointers handed out point
// into the vectors, so they last only until the segments change.
struct FakeSeries : ParmHistData {
  std::vector<std::vector<ParmHistSample>> segments;
  int32_t GetSegmentCount() const override { return static_cast<int32_t>(segments.size()); }
  // An unknown segment counts as empty. GetSample relies on this: its one range check then covers
  // a bad segment as well as a bad index.
  int32_t GetSampleCount(int32_t s) const override {
    return s >= 0 && s < GetSegmentCount() ? static_cast<int32_t>(segments[s].size()) : 0;
  }
  const ParmHistSample* GetSample(int32_t s, int32_t i) const override {
    if (i < 0 || i >= GetSampleCount(s)) return nullptr;
    return &segments[s][i];
  }
  // Off: readers take the per-sample path; on: the array path.
  bool contiguous = false;
  const ParmHistSample* GetSamples(int32_t s) const override {
    return contiguous && s >= 0 && s < GetSegmentCount() ? segments[s].data() : nullptr;
  }
  // A segment of averages at equal steps from t0; minimum and maximum spread by `spread`.
  void add(HistTime t0, HistTime step, const std::vector<float>& averages, float spread = 0) {
    std::vector<ParmHistSample> seg;
    for (size_t i = 0; i < averages.size(); ++i) {
      seg.push_back({t0 + static_cast<HistTime>(i) * step, averages[i], averages[i] - spread, averages[i] + spread});
    }
    segments.push_back(std::move(seg));
  }
};

struct FakeScale : HistqvScale {
  bool analog = true;
  double min = 0, max = 100;
  bool IsAnalog() override { return analog; }
  const char* FormatValue(char* buf, int32_t size, float v) override {
    std::snprintf(buf, static_cast<size_t>(size), "%.1f", static_cast<double>(v));
    return buf;
  }
  const char* GetListName() override { return "degC"; }
  double GetLow() override { return min; }
  double GetHigh() override { return max; }
  int32_t GetDivisions() override { return 4; }
  int32_t GetSubdivisions() override { return 5; }
};

struct FakeParm : HistqvParm {
  FakeScale scale;
  int32_t index = 0;
  // Not owned; it must live as long as GetData may be called. Null stands for a parameter without
  // history.
  FakeSeries* series = nullptr;
  void CopyCoordinate(DefCord& out) override { out = DefCord(); }
  const char* GetName() override { return "Supply temp"; }
  int32_t GetIndex() override { return index; }
  HistqvScale* GetScale() override { return &scale; }
  // Ignores the requested range and returns a new copy each time, which the caller takes over; the
  // test's own series is never handed out.
  ParmHistData* GetData(HistTime, HistTime, int32_t) override { return new FakeSeries(series ? *series : FakeSeries()); }
};
