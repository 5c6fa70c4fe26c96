// The series of one point of a builder's whole history, kept by the builder
// and brought up to date with only the records appended or trimmed since,
// so that a live chart's refresh cuts its window out of it instead of
// resampling the history again.
#pragma once

#include <cstdint>
#include <vector>

#include "Hist/histdata.h"
#include "Hist/parmhistdata.h"

class KeptParmSeries {
 public:
  explicit KeptParmSeries(int32_t point) : point_(point) {}
  int32_t Point() const { return point_; }
  // Segment by segment, the same counts as the history's.
  int32_t GetSegmentCount() const { return static_cast<int32_t>(segments_.size()); }
  int32_t GetSampleCount(int32_t segment) const;

  // Records from..to of the history's segment (the history's segment count
  // already includes it); a segment past the kept ones is added.
  void Append(const HistData& history, int32_t segment, int32_t from, int32_t to);
  // The first segmentsGone segments go, then the first recordsGone records
  // of the new first segment.
  void DropFront(int32_t segmentsGone, int32_t recordsGone);

  // What parmSeriesOf makes of the point over the window at step seconds
  // (the caller owns it); null when the step folds several records into one
  // sample somewhere or a segment has no records: then the views must make it.
  ParmHistData* Window(const HistTimeSpan& window, int32_t step) const;

 private:
  struct Segment {
    std::vector<ParmHistSample> samples;  // as a step of one record writes them
    HistTimeSpan Span() const;
    int32_t Count() const { return static_cast<int32_t>(samples.size()); }
  };
  int32_t point_;
  std::vector<Segment> segments_;
};

// The point's series made by the views: the point alone, cut to the window,
// stepped, copied out (the caller owns it). An index outside the names
// gives the empty series.
ParmHistData* steppedPointSeries(const HistData& history, int32_t point, const HistTimeSpan& window, int32_t step);
