// HistData: the one read interface of every piece of history (the
// recorder's store, views over it, merged histories, opened history blobs,
// the empty placeholder), and LeveledHistData, which adds the coarser levels
// of ten records folded into one.
//
// A history is segments of records; each record holds a time and one
// HistPointValue per point named in GetPointNames. Record times do not
// decrease within a segment, and segments follow each other in the order
// they were recorded: in time, unless the clock was set back, after which a
// segment may begin before the one ahead of it ends.
#pragma once

#include <cstdint>

#include "Hist/histtypes.h"
#include "qvtoolslib/namelist.h"

class HistData {
 public:
  virtual ~HistData() = default;
  // Valid while the history lives.
  virtual const HistDeviceKey* GetDeviceKey() const = 0;
  virtual const NameList& GetPointNames() const = 0;
  virtual int32_t GetSegmentCount() const = 0;
  virtual int32_t GetRecordCount(int32_t segment) const = 0;
  virtual HistTime GetRecordTime(int32_t segment, int32_t record) const = 0;
  virtual HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const = 0;
  // From the earliest record time to the latest, the empty span for an
  // empty history: in time order, from the first record of segment 0 to the
  // last record of the history.
  virtual HistTimeSpan GetTimeSpan() const;
  virtual HistTimeSpan GetSegmentTimeSpan(int32_t segment) const;
  // Seconds between records, derived from the segment's first and last
  // time; 1 for fewer than two records.
  virtual int32_t GetSegmentInterval(int32_t segment) const;
  // Readers of many records (the step view, the blob writer) take a record
  // at a time through these rather than a call per value.
  // The record's values, one a point (GetPointCount of them, as GetValue
  // answers them), when the history holds them as one array; else null.
  virtual const HistPointValue* GetRecordValues(int32_t, int32_t) const { return nullptr; }
  // The record's value of every point into out (GetPointCount values).
  virtual void ReadRecordValues(int32_t segment, int32_t record, HistPointValue* out) const;

  // Operations that use only the slots above.
  // No point, no segment, or segment 0 without a record.
  bool IsEmpty() const;
  int32_t GetPointCount() const { return GetPointNames().Count(); }
  int32_t GetTotalRecordCount() const;
  HistPosition FirstPosition() const;
  // The last record of the last segment that holds any.
  HistPosition LastPosition() const;
  HistPosition LastPositionOfSegment(int32_t segment) const;
  HistTime RecordTimeAt(HistPosition position) const;
  // The record whose time is exactly t, or {-1, -1}.
  HistPosition FindExactTime(HistTime t) const;
  const char* Dump(char* buf, int32_t size) const;

 private:
  int32_t findRecordTime(int32_t segment, HistTime t) const;
};

class LeveledHistData : public HistData {
 public:
  // Level 0 is the records as taken.
  int32_t GetRecordCount(int32_t segment) const override { return GetLevelRecordCount(segment, 0); }
  HistTime GetRecordTime(int32_t segment, int32_t record) const override {
    return GetLevelRecordTime(segment, 0, record);
  }
  HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const override {
    return GetLevelValue(segment, 0, record, point);
  }
  int32_t GetSegmentInterval(int32_t segment) const override { return GetLevelInterval(segment, 0); }
  const HistPointValue* GetRecordValues(int32_t segment, int32_t record) const override {
    return GetLevelRecordValues(segment, 0, record);
  }

  // At least 1.
  virtual int32_t GetLevelCount(int32_t segment) const = 0;
  // Level 0's interval times ten to the level.
  virtual int32_t GetLevelInterval(int32_t segment, int32_t level) const;
  virtual int32_t GetLevelRecordCount(int32_t segment, int32_t level) const = 0;
  virtual HistTime GetLevelRecordTime(int32_t segment, int32_t level, int32_t record) const = 0;
  virtual HistPointValue GetLevelValue(int32_t segment, int32_t level, int32_t record, int32_t point) const = 0;
  // As GetRecordValues, at a level.
  virtual const HistPointValue* GetLevelRecordValues(int32_t, int32_t, int32_t) const { return nullptr; }
};

// The history with nothing in it: every read interface answers this rather
// than nothing.
class EmptyHistData : public LeveledHistData {
 public:
  const HistDeviceKey* GetDeviceKey() const override { return &key_; }
  const NameList& GetPointNames() const override { return names_; }
  int32_t GetSegmentCount() const override { return 0; }
  HistTimeSpan GetTimeSpan() const override { return HistTimeSpan{}; }
  HistTimeSpan GetSegmentTimeSpan(int32_t) const override { return HistTimeSpan{}; }
  int32_t GetLevelCount(int32_t) const override { return 1; }
  int32_t GetLevelInterval(int32_t, int32_t) const override { return 1; }
  int32_t GetLevelRecordCount(int32_t, int32_t) const override { return 0; }
  HistTime GetLevelRecordTime(int32_t, int32_t, int32_t) const override { return HistNoTime; }
  HistPointValue GetLevelValue(int32_t, int32_t, int32_t, int32_t) const override { return histBlankValue(); }

 private:
  HistDeviceKey key_;
  EmptyNameList names_;
};

// Level 0's interval scaled by ten to the level: base seconds between
// records times 10^level, rounded half away from zero, held to 32 bits.
int32_t histLevelInterval(double baseSeconds, int32_t level);
