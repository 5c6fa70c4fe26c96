// Many records read as one: their mean time (taken as offsets from
// HistNoTime), mean average, least minimum and greatest maximum. The store's
// levels and the step view both fold records this way.
#pragma once

#include <cstdint>
#include <memory>

#include "Hist/histtypes.h"

class HistAccumulator {
 public:
  explicit HistAccumulator(int32_t points);
  // Count 0; averages 0, minima the largest float, maxima the lowest.
  void Reset();
  // One record's time; its values follow through AddValue.
  void AddTime(HistTime t);
  void AddValue(int32_t point, const HistPointValue& v);
  // One value a point, as AddValue point by point.
  void AddValues(const HistPointValue* values);
  int32_t Count() const { return count_; }
  // Turns the sums into means (once per fill): the mean time is returned,
  // the values are read through Values.
  HistTime Mean();
  const HistPointValue* Values() const { return sums_.get(); }

 private:
  int32_t points_;
  int32_t count_ = 0;
  // Unsigned so that any stored times wrap instead of overflowing.
  uint64_t timeSum_ = 0;
  std::unique_ptr<HistPointValue[]> sums_;
};
