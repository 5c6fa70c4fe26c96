// Views turn one history into another without copying its records: a level
// view reads the decimation level that suits a time step, a points view a
// subset of the points, a time view the segments cut to a window, and a step
// view groups records so that one covers at least the step.
//
// A view holds a plain pointer to its source; whoever makes a view keeps the
// source alive as long as the view. Each factory returns a new history (the
// caller owns it), an EmptyHistData when the source is empty.
#pragma once

#include <cstdint>
#include <vector>

#include "Hist/histdata.h"

// Answers every operation from its source, unchanged.
class HistDataAccessor : public HistData {
 public:
  explicit HistDataAccessor(const HistData* source) : source_(source) {}
  const HistDeviceKey* GetDeviceKey() const override { return source_->GetDeviceKey(); }
  const NameList& GetPointNames() const override { return source_->GetPointNames(); }
  int32_t GetSegmentCount() const override { return source_->GetSegmentCount(); }
  int32_t GetRecordCount(int32_t segment) const override { return source_->GetRecordCount(segment); }
  HistTime GetRecordTime(int32_t segment, int32_t record) const override {
    return source_->GetRecordTime(segment, record);
  }
  HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const override {
    return source_->GetValue(segment, record, point);
  }
  HistTimeSpan GetTimeSpan() const override { return source_->GetTimeSpan(); }
  HistTimeSpan GetSegmentTimeSpan(int32_t segment) const override { return source_->GetSegmentTimeSpan(segment); }
  int32_t GetSegmentInterval(int32_t segment) const override { return source_->GetSegmentInterval(segment); }
  // A view that changes records or points answers these itself.
  const HistPointValue* GetRecordValues(int32_t segment, int32_t record) const override {
    return source_->GetRecordValues(segment, record);
  }
  void ReadRecordValues(int32_t segment, int32_t record, HistPointValue* out) const override {
    source_->ReadRecordValues(segment, record, out);
  }

 protected:
  const HistData* source_;
};

// Per segment, the coarsest level whose interval exceeds dt by at most a
// quarter.
HistData* createHistDataLevel(const LeveledHistData* source, int32_t dt);
// View point i is source point indexes[i].
HistData* createHistDataPoints(const HistData* source, const std::vector<int32_t>& indexes);
// The records inside the window; the source itself when the window covers it.
HistData* createHistDataTime(const HistData* source, const HistTimeSpan& window);
// Records grouped so that one stands for at least dt seconds.
HistData* createHistDataDT(const HistData* source, int32_t dt);
