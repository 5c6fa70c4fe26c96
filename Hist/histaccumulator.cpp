/*
 * Folds records point by point into one array of running sums, minima and maxima, beside a count
 * and a time sum. A fill runs from Reset through AddTime and AddValue or AddValues to one Mean,
 * which turns the sums into averages in place.
 */
#include "Hist/histaccumulator.h"

#include <cfloat>

HistAccumulator::HistAccumulator(int32_t points)
    : points_(points > 0 ? points : 0), sums_(new HistPointValue[static_cast<size_t>(points_)]) {
  Reset();
}

void HistAccumulator::Reset() {
  count_ = 0;
  timeSum_ = 0;
  for (int32_t i = 0; i < points_; ++i) sums_[static_cast<size_t>(i)] = HistPointValue{0.0f, FLT_MAX, -FLT_MAX};
}

void HistAccumulator::AddTime(HistTime t) {
  timeSum_ += static_cast<uint64_t>(t) - static_cast<uint64_t>(HistNoTime);
  ++count_;
}

void HistAccumulator::AddValue(int32_t point, const HistPointValue& v) {
  if (point < 0 || point >= points_) return;
  HistPointValue& sum = sums_[static_cast<size_t>(point)];
  sum.average += v.average;
  if (v.minimum < sum.minimum) sum.minimum = v.minimum;
  if (v.maximum > sum.maximum) sum.maximum = v.maximum;
}

// Unlike AddValue there is no range check here: the array must hold points_ values.
void HistAccumulator::AddValues(const HistPointValue* values) {
  HistPointValue* sums = sums_.get();
  for (int32_t i = 0; i < points_; ++i) {
    const HistPointValue& v = values[i];
    HistPointValue& sum = sums[i];
    sum.average += v.average;
    sum.minimum = v.minimum < sum.minimum ? v.minimum : sum.minimum;
    sum.maximum = v.maximum > sum.maximum ? v.maximum : sum.maximum;
  }
}

HistTime HistAccumulator::Mean() {
  if (count_ == 0) return HistNoTime;
  const int64_t mean = static_cast<int64_t>(timeSum_) / count_;
  // A second call without a Reset divides again: three records summing to 6.0 give 2.0, then 0.67.
  for (int32_t i = 0; i < points_; ++i) sums_[static_cast<size_t>(i)].average /= static_cast<float>(count_);
  return static_cast<HistTime>(static_cast<uint64_t>(HistNoTime) + static_cast<uint64_t>(mean));
}
