// One level of one segment of the in-memory store, and its records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Hist/histaccumulator.h"
#include "Hist/histtypes.h"

// Records of one level, oldest first, with the accumulator of the records
// not yet folded into the next level. The records sit in two flat arrays
// (times, and every point's value record after record), so that readers of
// many records walk memory instead of one object per record.
class HistLevel {
 public:
  HistLevel(int32_t points, int32_t level);
  void Add(HistTime t, const HistPointValue* values);
  // Folds a partial accumulation into the next level, down the chain.
  void Close();
  // Drops records before t here and in every coarser level.
  void TrimBefore(HistTime t);

  int32_t Count() const { return static_cast<int32_t>(times_.size() - head_); }
  // How many records this level has dropped at its old end: record index i
  // is record Dropped() + i since the level began, whatever was trimmed.
  int64_t Dropped() const { return dropped_; }
  // The record's time; outside the level, the present time (as a level
  // without records answers).
  HistTime Time(int32_t index) const;
  // The record's values, one a point; null outside the level.
  const HistPointValue* Values(int32_t index) const;
  // Blank for a point or record outside the level.
  HistPointValue Value(int32_t index, int32_t point) const;
  // This level (0) or a coarser one; the coarsest for a level beyond the chain.
  const HistLevel& Level(int32_t level) const;
  // Levels in the chain from this one down.
  int32_t ChainLength() const;

 private:
  void foldInto();
  bool inside(int32_t index) const { return index >= 0 && index < Count(); }

  int32_t points_;
  int32_t level_;
  // Records before head_ are trimmed; the arrays drop them once they are
  // the larger part, so trimming costs constant time a record.
  std::vector<HistTime> times_;
  std::vector<HistPointValue> values_;
  size_t head_ = 0;
  int64_t dropped_ = 0;
  HistAccumulator sums_;
  std::unique_ptr<HistLevel> next_;
};
