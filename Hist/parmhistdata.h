// ParmHistData: the series of one point that a trend chart draws, and the
// lookups the chart uses to find the sample under the pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "Hist/histtypes.h"

// One sample: its time (UTC), then the point's average, minimum and maximum.
struct ParmHistSample {
  HistTime time = 0;
  float average = HistNoValue;
  float minimum = HistNoValue;
  float maximum = HistNoValue;
};

// Segments are runs of samples without gaps; samples within a segment are
// in time order.
class ParmHistData {
 public:
  virtual ~ParmHistData() = default;
  virtual int32_t GetSegmentCount() const = 0;
  virtual int32_t GetSampleCount(int32_t segment) const = 0;
  virtual const ParmHistSample* GetSample(int32_t segment, int32_t index) const = 0;
  // The segment's samples as one array when they are held so (readers of
  // every sample walk it without a call per sample); null otherwise.
  virtual const ParmHistSample* GetSamples(int32_t) const { return nullptr; }
};

// The segment to search for t: -1 without segments, 0 when t lies before the
// first sample, else the last segment whose first sample is at or before t.
int32_t FindParmSegment(const ParmHistData& series, HistTime t);
// The sample nearest to t ({segment, sample}); the earlier one at exactly
// halfway; {-1, -1} when t lies before the segment or there is none.
HistPosition FindParmSample(const ParmHistData& series, HistTime t);
// The sample at a position, unchanged.
const ParmHistSample* GetParmSample(const ParmHistData& series, HistPosition position);

class HistData;

// No segment; GetSample answers its one blank sample {0, no values}.
class BlankParmHistData : public ParmHistData {
 public:
  int32_t GetSegmentCount() const override { return 0; }
  int32_t GetSampleCount(int32_t) const override { return 0; }
  const ParmHistSample* GetSample(int32_t, int32_t) const override { return &blank_; }

 private:
  ParmHistSample blank_;
};

// A copy of point 0 of a history: per segment, per record its time and value.
ParmHistData* newParmHistData(const HistData& history);
// The given samples, segment by segment.
ParmHistData* newParmHistData(std::vector<std::vector<ParmHistSample>> segments);
