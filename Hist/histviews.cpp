// The level and points views, which only redirect reads.
#include "Hist/histviews.h"

#include "qvtoolslib/countedptr.h"

namespace {

// Picks one level per segment when built and sends record reads there; time spans still come from
// the source unchanged. A segment the source gains later reads level 0.
class HistDataLevel : public HistDataAccessor {
 public:
  HistDataLevel(const LeveledHistData* source, int32_t dt);
  int32_t GetRecordCount(int32_t segment) const override {
    return leveled_->GetLevelRecordCount(segment, levelOf(segment));
  }
  HistTime GetRecordTime(int32_t segment, int32_t record) const override {
    return leveled_->GetLevelRecordTime(segment, levelOf(segment), record);
  }
  HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const override {
    return leveled_->GetLevelValue(segment, levelOf(segment), record, point);
  }
  int32_t GetSegmentInterval(int32_t segment) const override {
    return leveled_->GetLevelInterval(segment, levelOf(segment));
  }
  const HistPointValue* GetRecordValues(int32_t segment, int32_t record) const override {
    return leveled_->GetLevelRecordValues(segment, levelOf(segment), record);
  }
  // The accessor's version would hand the record number to the source, which knows nothing of the
  // level chosen here, so the base class's version is named instead.
  void ReadRecordValues(int32_t segment, int32_t record, HistPointValue* out) const override {
    HistData::ReadRecordValues(segment, record, out);
  }

 private:
  int32_t levelOf(int32_t segment) const {
    if (segment < 0 || segment >= static_cast<int32_t>(levels_.size())) return 0;
    return levels_[static_cast<size_t>(segment)];
  }

  // The same object as source_, kept under its own type for the level calls.
  const LeveledHistData* leveled_;
  std::vector<int32_t> levels_;
};

HistDataLevel::HistDataLevel(const LeveledHistData* source, int32_t dt) : HistDataAccessor(source), leveled_(source) {
  // Widened first so that dt * 5 cannot overflow. The division drops the fraction: a dt of 10
  // gives 12.
  const int64_t bound = static_cast<int64_t>(dt) * 5 / 4;
  const int32_t segments = source->GetSegmentCount();
  levels_.reserve(static_cast<size_t>(segments));
  for (int32_t s = 0; s < segments; ++s) {
    // Walks down from the highest level and stops at the first that fits: with intervals 1, 10 and
    // 60, a dt of 40 has bound 50 and takes level 1. Level 0 is the fallback and is not tested
    // against the bound.
    int32_t n = source->GetLevelCount(s) - 1;
    while (n >= 1 && source->GetLevelInterval(s, n) > bound) --n;
    levels_.push_back(n < 1 ? 0 : n);
  }
}

class HistDataPoints : public HistDataAccessor {
 public:
  HistDataPoints(const HistData* source, const std::vector<int32_t>& indexes)
      : HistDataAccessor(source), indexes_(indexes), names_(newNameListSubset(source->GetPointNames(), indexes)),
        sourcePoints_(source->GetPointCount()) {}
  const NameList& GetPointNames() const override {
    // Without a subset list the empty one answers, so the reference returned has an object behind
    // it.
    if (names_) return *names_;
    return noNames_;
  }
  HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const override {
    if (point < 0 || point >= static_cast<int32_t>(indexes_.size())) return histBlankValue();
    return source_->GetValue(segment, record, indexes_[static_cast<size_t>(point)]);
  }
  // The chosen points are no one array of the source.
  const HistPointValue* GetRecordValues(int32_t, int32_t) const override { return nullptr; }
  void ReadRecordValues(int32_t segment, int32_t record, HistPointValue* out) const override;

 private:
  std::vector<int32_t> indexes_;
  CountedPtr<NameList> names_;
  EmptyNameList noNames_;
  int32_t sourcePoints_;
};

// Fetches the source's array once and picks from it: indexes {4, 1} put all[4] in out[0] and
// all[1] in out[1]. Without an array, or for an index outside it, the point goes through GetValue.
// The caller's out must hold GetPointCount() values.
void HistDataPoints::ReadRecordValues(int32_t segment, int32_t record, HistPointValue* out) const {
  const HistPointValue* all = source_->GetRecordValues(segment, record);
  const int32_t n = GetPointCount();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t at = i < static_cast<int32_t>(indexes_.size()) ? indexes_[static_cast<size_t>(i)] : -1;
    if (all != nullptr && at >= 0 && at < sourcePoints_) {
      out[i] = all[at];
    } else {
      out[i] = GetValue(segment, record, i);
    }
  }
}

}  // namespace

// Needs a leveled source but returns a plain history, so this view goes beneath the points, time
// and step views.
HistData* createHistDataLevel(const LeveledHistData* source, int32_t dt) {
  if (source->IsEmpty()) return new EmptyHistData;
  return new HistDataLevel(source, dt);
}

HistData* createHistDataPoints(const HistData* source, const std::vector<int32_t>& indexes) {
  // Choosing no points gives an empty history, not records without values.
  if (source->IsEmpty() || indexes.empty()) return new EmptyHistData;
  return new HistDataPoints(source, indexes);
}
