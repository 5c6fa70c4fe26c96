// A history series, scale and parameter held in memory for the curve tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Hist/histqvparm.h"

struct FakeSeries : ParmHistData {
  std::vector<std::vector<ParmHistSample>> segments;
  int32_t GetSegmentCount() const override { return static_cast<int32_t>(segments.size()); }
  int32_t GetSampleCount(int32_t s) const override {
    return s >= 0 && s < GetSegmentCount() ? static_cast<int32_t>(segments[s].size()) : 0;
  }
  const ParmHistSample* GetSample(int32_t s, int32_t i) const override {
    if (i < 0 || i >= GetSampleCount(s)) return nullptr;
    return &segments[s][i];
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
  bool IsAnalog() const override { return analog; }
  char* Format(char* buf, int32_t size, float v) const override {
    std::snprintf(buf, static_cast<size_t>(size), "%.1f", static_cast<double>(v));
    return buf;
  }
  const char* GetUnit() const override { return "degC"; }
  double GetMin() const override { return min; }
  double GetMax() const override { return max; }
  int32_t GetDivisions() const override { return 4; }
};

struct FakeParm : HistqvParm {
  FakeScale scale;
  int32_t index = 0;
  FakeSeries* series = nullptr;
  const char* GetName() const override { return "Supply temp"; }
  int32_t GetIndex() const override { return index; }
  const HistqvScale* GetScale() const override { return &scale; }
  ParmHistData* GetData(HistTime, HistTime, int32_t) const override { return new FakeSeries(series ? *series : FakeSeries()); }
};
