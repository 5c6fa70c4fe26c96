#include "Hist/histlevel.h"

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

HistLevel::HistLevel(int32_t points, int32_t level) : points_(points > 0 ? points : 0), level_(level), sums_(points_) {}

void HistLevel::Add(HistTime t, const HistPointValue* values) {
  records_.emplace_back(new HistDataRecordImpl(t, values, points_));
  sums_.AddTime(t);
  for (int32_t i = 0; i < points_; ++i) sums_.AddValue(i, values[i]);
  if (sums_.Count() == 10) foldInto();
}

// The accumulated records become one record of the next level.
void HistLevel::foldInto() {
  const HistTime t = sums_.Mean();
  if (!next_) next_ = std::make_unique<HistLevel>(points_, level_ + 1);
  next_->Add(t, sums_.Values());
  sums_.Reset();
}

void HistLevel::Close() {
  // A level that never filled ten records feeds nothing.
  if (!next_ || sums_.Count() == 0) return;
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
