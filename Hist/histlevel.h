// One level of one segment of the in-memory store, and its records.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "Hist/histaccumulator.h"
#include "Hist/histtypes.h"
#include "qvtoolslib/countedptr.h"

class HistDataRecord {
 public:
  virtual ~HistDataRecord() = default;
  virtual HistTime GetTime() const = 0;
  virtual HistPointValue GetValue(int32_t point) const = 0;
};

class HistDataRecordImpl : public HistDataRecord {
 public:
  HistDataRecordImpl(HistTime t, const HistPointValue* values, int32_t points);
  HistTime GetTime() const override { return time_; }
  // Blank for a point outside the record.
  HistPointValue GetValue(int32_t point) const override;

 private:
  HistTime time_;
  int32_t points_;
  std::unique_ptr<HistPointValue[]> values_;
};

// What a level without records answers: the present time and blank values.
class HistDataRecordBlank : public HistDataRecord {
 public:
  HistTime GetTime() const override;
  HistPointValue GetValue(int32_t) const override { return histBlankValue(); }
  // The one instance all stores share.
  static const HistDataRecord& Instance();
};

// Records of one level, oldest first, with the accumulator of the records
// not yet folded into the next level.
class HistLevel {
 public:
  HistLevel(int32_t points, int32_t level);
  void Add(HistTime t, const HistPointValue* values);
  // Folds a partial accumulation into the next level, down the chain.
  void Close();
  // Drops records before t here and in every coarser level.
  void TrimBefore(HistTime t);

  int32_t Count() const { return static_cast<int32_t>(records_.size()); }
  // The record at index, or the blank record outside the level.
  const HistDataRecord& Record(int32_t index) const;
  // This level (0) or a coarser one; the coarsest for a level beyond the chain.
  const HistLevel& Level(int32_t level) const;
  // Levels in the chain from this one down.
  int32_t ChainLength() const;

 private:
  void foldInto();

  int32_t points_;
  int32_t level_;
  std::deque<CountedPtr<HistDataRecord>> records_;
  HistAccumulator sums_;
  std::unique_ptr<HistLevel> next_;
};
