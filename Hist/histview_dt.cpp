// The step view: groups of k records read as one, computed when first read.
#include <algorithm>
#include <memory>
#include <vector>

#include "Hist/histaccumulator.h"
#include "Hist/histviews.h"

namespace {

// The step records of one source segment, all computed at the first read
// of any (a reader of one usually reads them all): times, and the values
// record after record.
class StepSegment {
 public:
  StepSegment(const HistData* source, int32_t points, int32_t segment, int32_t dt);
  int32_t GetRecordCount() const { return count_; }
  int32_t GetInterval() const { return interval_; }
  HistTime GetRecordTime(int32_t record) const;
  HistPointValue GetValue(int32_t record, int32_t point) const;
  // Null outside the segment.
  const HistPointValue* GetRecordValues(int32_t record) const;

 private:
  bool inside(int32_t index) const { return index >= 0 && index < count_; }
  void fillAll() const;

  const HistData* source_;
  int32_t points_;
  int32_t segment_;
  int32_t n_;
  int32_t k_;
  int32_t interval_;
  int32_t count_;
  mutable bool filled_ = false;
  mutable std::vector<HistTime> times_;
  mutable std::vector<HistPointValue> values_;
};

StepSegment::StepSegment(const HistData* source, int32_t points, int32_t segment, int32_t dt)
    : source_(source), points_(points), segment_(segment) {
  // Records under half a second apart report an interval of 0; grouping
  // takes such a source as one record a second rather than divide by it.
  // A segment index below 0 stands for reads outside the source: no records.
  const bool inside = segment >= 0;
  const int64_t interval = std::max<int64_t>(1, inside ? source->GetSegmentInterval(segment) : 1);
  const int64_t k = std::max<int64_t>(1, (dt + interval - 1) / interval);
  n_ = inside ? std::max(0, source->GetRecordCount(segment)) : 0;
  k_ = static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX));
  interval_ = static_cast<int32_t>(std::min<int64_t>(interval * k, INT32_MAX));
  count_ = static_cast<int32_t>((static_cast<int64_t>(n_) + k_ - 1) / k_);
}

// Each step record folds k source records: one pass over the source, a
// record's values at a time.
void StepSegment::fillAll() const {
  filled_ = true;
  const auto points = static_cast<size_t>(points_);
  times_.resize(static_cast<size_t>(count_));
  values_.resize(static_cast<size_t>(count_) * points);
  std::vector<HistPointValue> scratch(points);
  HistAccumulator sums(points_);
  for (int32_t index = 0; index < count_; ++index) {
    const int64_t first = static_cast<int64_t>(index) * k_;
    const int64_t last = std::min<int64_t>(first + k_, n_) - 1;
    sums.Reset();
    for (int64_t r = first; r <= last; ++r) {
      const auto record = static_cast<int32_t>(r);
      sums.AddTime(source_->GetRecordTime(segment_, record));
      const HistPointValue* values = source_->GetRecordValues(segment_, record);
      if (values == nullptr) {
        source_->ReadRecordValues(segment_, record, scratch.data());
        values = scratch.data();
      }
      sums.AddValues(values);
    }
    times_[static_cast<size_t>(index)] = sums.Mean();
    std::copy(sums.Values(), sums.Values() + points, values_.begin() + static_cast<std::ptrdiff_t>(index * points));
  }
}

HistTime StepSegment::GetRecordTime(int32_t index) const {
  if (!inside(index)) return HistNoTime;
  if (!filled_) fillAll();
  return times_[static_cast<size_t>(index)];
}

const HistPointValue* StepSegment::GetRecordValues(int32_t index) const {
  if (!inside(index)) return nullptr;
  if (!filled_) fillAll();
  return values_.data() + static_cast<size_t>(index) * static_cast<size_t>(points_);
}

HistPointValue StepSegment::GetValue(int32_t index, int32_t point) const {
  const HistPointValue* values = GetRecordValues(index);
  if (values == nullptr || point < 0 || point >= points_) return histBlankValue();
  return values[point];
}

class HistDataDT : public HistDataAccessor {
 public:
  HistDataDT(const HistData* source, int32_t dt);
  int32_t GetRecordCount(int32_t segment) const override { return at(segment).GetRecordCount(); }
  HistTime GetRecordTime(int32_t segment, int32_t record) const override { return at(segment).GetRecordTime(record); }
  HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const override {
    return at(segment).GetValue(record, point);
  }
  int32_t GetSegmentInterval(int32_t segment) const override { return at(segment).GetInterval(); }
  const HistPointValue* GetRecordValues(int32_t segment, int32_t record) const override {
    return at(segment).GetRecordValues(record);
  }
  void ReadRecordValues(int32_t segment, int32_t record, HistPointValue* out) const override {
    HistData::ReadRecordValues(segment, record, out);
  }
  HistTimeSpan GetSegmentTimeSpan(int32_t segment) const override;
  // Over the step records, not the source's.
  HistTimeSpan GetTimeSpan() const override { return HistData::GetTimeSpan(); }

 private:
  // Outside the source's segments: a segment without records.
  const StepSegment& at(int32_t segment) const {
    if (segment < 0 || segment >= static_cast<int32_t>(segments_.size())) return *none_;
    return *segments_[static_cast<size_t>(segment)];
  }

  std::vector<std::unique_ptr<StepSegment>> segments_;
  std::unique_ptr<StepSegment> none_;
};

HistDataDT::HistDataDT(const HistData* source, int32_t dt) : HistDataAccessor(source) {
  const int32_t points = source->GetPointCount();
  const int32_t count = source->GetSegmentCount();
  for (int32_t s = 0; s < count; ++s) segments_.push_back(std::make_unique<StepSegment>(source, points, s, dt));
  none_ = std::make_unique<StepSegment>(source, points, -1, dt);
}

HistTimeSpan HistDataDT::GetSegmentTimeSpan(int32_t segment) const {
  const StepSegment& steps = at(segment);
  return HistTimeSpan{steps.GetRecordTime(0), steps.GetRecordTime(steps.GetRecordCount() - 1)};
}

}  // namespace

HistData* createHistDataDT(const HistData* source, int32_t dt) {
  if (source->IsEmpty()) return new EmptyHistData;
  return new HistDataDT(source, dt);
}
