#include "Hist/histlevel.h"

#include <cfloat>
#include <new>

#include "qvtoolslib/timeutil.h"

HistDataRecordImpl::HistDataRecordImpl(HistTime t, const HistPointValue* values, int32_t points)
    : time_(t), points_(points), values_(new HistPointValue[static_cast<size_t>(points > 0 ? points : 0)]) {
  for (int32_t i = 0; i < points_; ++i) values_[static_cast<size_t>(i)] = values[i];
}

HistPointValue HistDataRecordImpl::GetValue(int32_t point) const {
  if (point < 0 || point >= points_) return histBlankValue();
  return values_[static_cast<size_t>(point)];
}

HistTime HistDataRecordBlank::GetTime() const { return static_cast<HistTime>(getUtcFileTime()); }

const HistDataRecord& HistDataRecordBlank::Instance() {
  static const HistDataRecordBlank blank;
  return blank;
}

HistLevel::HistLevel(int32_t points, int32_t level)
    : points_(points > 0 ? points : 0), level_(level), sums_(new HistPointValue[static_cast<size_t>(points_)]) {
  reset();
}

void HistLevel::reset() {
  count_ = 0;
  timeSum_ = 0;
  for (int32_t i = 0; i < points_; ++i) sums_[static_cast<size_t>(i)] = HistPointValue{0.0f, FLT_MAX, -FLT_MAX};
}

void HistLevel::Add(HistTime t, const HistPointValue* values) {
  records_.emplace_back(new HistDataRecordImpl(t, values, points_));
  timeSum_ += static_cast<uint64_t>(t) - static_cast<uint64_t>(HistNoTime);
  for (int32_t i = 0; i < points_; ++i) {
    HistPointValue& sum = sums_[static_cast<size_t>(i)];
    sum.average += values[i].average;
    if (values[i].minimum < sum.minimum) sum.minimum = values[i].minimum;
    if (values[i].maximum > sum.maximum) sum.maximum = values[i].maximum;
  }
  if (++count_ == 10) foldInto();
}

// The accumulated records become one record of the next level: their mean
// time, mean average, least minimum and greatest maximum.
void HistLevel::foldInto() {
  const int64_t mean = static_cast<int64_t>(timeSum_) / count_;
  const auto t = static_cast<HistTime>(static_cast<uint64_t>(HistNoTime) + static_cast<uint64_t>(mean));
  for (int32_t i = 0; i < points_; ++i) sums_[static_cast<size_t>(i)].average /= static_cast<float>(count_);
  if (!next_) next_ = std::make_unique<HistLevel>(points_, level_ + 1);
  next_->Add(t, sums_.get());
  reset();
}

void HistLevel::Close() {
  // A level that never filled ten records feeds nothing.
  if (!next_ || count_ == 0) return;
  foldInto();
  next_->Close();
}

void HistLevel::TrimBefore(HistTime t) {
  for (HistLevel* level = this; level; level = level->next_.get()) {
    auto& records = level->records_;
    while (!records.empty() && records.front()->GetTime() < t) records.pop_front();
  }
}

const HistDataRecord& HistLevel::Record(int32_t index) const {
  if (index < 0 || index >= Count()) return HistDataRecordBlank::Instance();
  return *records_[static_cast<size_t>(index)];
}

const HistLevel& HistLevel::Level(int32_t level) const {
  const HistLevel* at = this;
  for (int32_t i = 0; i < level && at->next_; ++i) at = at->next_.get();
  return *at;
}

int32_t HistLevel::ChainLength() const {
  int32_t n = 1;
  for (const HistLevel* at = next_.get(); at; at = at->next_.get()) ++n;
  return n;
}
