/*
 * Finds the sample nearest to a time by choosing the segment first and then walking its samples in
 * time order.
 */
#include "Hist/parmhistdata.h"

namespace {

// The segment must hold a sample; both callers check the count first.
HistTime firstSampleTime(const ParmHistData& series, int32_t segment) {
  return series.GetSample(segment, 0)->time;
}

}  // namespace

int32_t FindParmSegment(const ParmHistData& series, HistTime t) {
  const int32_t count = series.GetSegmentCount();
  if (count <= 0) return -1;
  // A segment without samples has no first sample to stand at or before t.
  for (int32_t s = count - 1; s >= 0; --s) {
    if (series.GetSampleCount(s) > 0 && firstSampleTime(series, s) <= t) return s;
  }
  return 0;
}

HistPosition FindParmSample(const ParmHistData& series, HistTime t) {
  const int32_t s = FindParmSegment(series, t);
  if (s < 0) return HistPosition{};
  const int32_t n = series.GetSampleCount(s);
  // Segment 0 is also the answer when t precedes every sample, so its start is checked again.
  if (n <= 0 || firstSampleTime(series, s) > t) return HistPosition{};
  for (int32_t j = 1; j < n; ++j) {
    const HistTime at = series.GetSample(s, j)->time;
    if (at <= t) continue;
    const double after = histSeconds(t, at);
    const double before = histSeconds(series.GetSample(s, j - 1)->time, t);
    // Between samples at 100 s and 110 s, 106 takes the later (4 < 6); 105 ties and keeps the
    // earlier.
    return HistPosition{s, after < before ? j : j - 1};
  }
  return HistPosition{s, n - 1};
}

const ParmHistSample* GetParmSample(const ParmHistData& series, HistPosition position) {
  return series.GetSample(position.segment, position.record);
}
