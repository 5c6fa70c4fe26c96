/*
 * Stores one level of a segment's records and folds them, ten at a time, into single records of a
 * coarser level, which is created on first need and does the same in turn. Trimming walks the
 * levels separately, each by its own record times. Records must be added in time order, since
 * trimming stops at the first one that is not too old.
 */
#include "Hist/histlevel.h"

#include "qvtoolslib/timeutil.h"

HistLevel::HistLevel(int32_t points, int32_t level) : points_(points > 0 ? points : 0), level_(level), sums_(points_) {}

void HistLevel::Add(HistTime t, const HistPointValue* values) {
  times_.push_back(t);
  values_.insert(values_.end(), values, values + points_);
  sums_.AddTime(t);
  sums_.AddValues(values);
  if (sums_.Count() == 10) foldInto();
}

// The accumulated records become one record of the next level.
void HistLevel::foldInto() {
  const HistTime t = sums_.Mean();
  if (!next_) next_ = std::make_unique<HistLevel>(points_, level_ + 1);
  // The 100th record added to a new level makes the tenth of the next one, which then folds in
  // turn and starts a third level.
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
    size_t& head = level->head_;
    std::vector<HistTime>& times = level->times_;
    const size_t before = head;
    while (head < times.size() && times[head] < t) ++head;
    level->dropped_ += static_cast<int64_t>(head - before);
    // With 100 records in the arrays, 49 trimmed ones stay in place; at 50 they are erased and
    // head_ returns to 0, which leaves Count() unchanged.
    if (head == 0 || head * 2 < times.size()) continue;
    const auto points = static_cast<size_t>(level->points_);
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(head));
    level->values_.erase(level->values_.begin(), level->values_.begin() + static_cast<std::ptrdiff_t>(head * points));
    head = 0;
  }
}

HistTime HistLevel::Time(int32_t index) const {
  if (!inside(index)) return static_cast<HistTime>(getUtcFileTime());
  return times_[head_ + static_cast<size_t>(index)];
}

const HistPointValue* HistLevel::Values(int32_t index) const {
  if (!inside(index)) return nullptr;
  // The pointer holds until the next Add or TrimBefore, either of which may move the array's
  // contents.
  return values_.data() + (head_ + static_cast<size_t>(index)) * static_cast<size_t>(points_);
}

HistPointValue HistLevel::Value(int32_t index, int32_t point) const {
  const HistPointValue* values = Values(index);
  if (values == nullptr || point < 0 || point >= points_) return histBlankValue();
  return values[point];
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
