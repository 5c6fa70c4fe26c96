#include "Hist/histdatabuilder.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Hist/keptparmseries.h"

namespace {

// The builder's own records of one segment: the short continuing pieces
// copied one after another, read as one range.
class BuilderTail : public HistData {
 public:
  BuilderTail(const HistDeviceKey& key, const CountedPtr<NameList>& names)
      : key_(key), names_(names), points_(names->Count()) {}
  const HistDeviceKey* GetDeviceKey() const override { return &key_; }
  const NameList& GetPointNames() const override { return *names_; }
  int32_t GetSegmentCount() const override { return 1; }
  int32_t GetRecordCount(int32_t segment) const override {
    return segment == 0 ? static_cast<int32_t>(times_.size()) : 0;
  }
  HistTime GetRecordTime(int32_t segment, int32_t record) const override {
    return inside(segment, record) ? times_[static_cast<size_t>(record)] : HistNoTime;
  }
  HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const override {
    if (!inside(segment, record) || point < 0 || point >= points_) return histBlankValue();
    return values_[static_cast<size_t>(record) * static_cast<size_t>(points_) + static_cast<size_t>(point)];
  }
  const HistPointValue* GetRecordValues(int32_t segment, int32_t record) const override {
    if (!inside(segment, record)) return nullptr;
    return values_.data() + static_cast<size_t>(record) * static_cast<size_t>(points_);
  }
  // Copies records first..last of the source's segment to the end.
  void Add(const HistData& source, int32_t segment, int32_t first, int32_t last) {
    for (int32_t r = first; r <= last; ++r) {
      times_.push_back(source.GetRecordTime(segment, r));
      values_.resize(values_.size() + static_cast<size_t>(points_));
      source.ReadRecordValues(segment, r, values_.data() + values_.size() - static_cast<size_t>(points_));
    }
  }
  // Forgets the first n records.
  void DropFront(int32_t n) {
    times_.erase(times_.begin(), times_.begin() + n);
    values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(n) * points_);
  }

 private:
  bool inside(int32_t segment, int32_t record) const {
    return segment == 0 && record >= 0 && record < static_cast<int32_t>(times_.size());
  }

  HistDeviceKey key_;
  CountedPtr<NameList> names_;
  int32_t points_;
  std::vector<HistTime> times_;
  std::vector<HistPointValue> values_;
};

// Pieces of at most this many continuing records are copied into the tail.
constexpr int32_t kTailRecords = 64;

// Records first..last of one segment of a source piece; empty when last < first.
// A read finds its range by position: source record k stands at position
// offset + (k - origin) of the builder's segment, where origin is the range's
// first record when it was added (trimming moves first, not the positions).
struct Range {
  CountedPtr<HistData> source;
  int32_t segment = 0;
  int32_t first = 0;
  int32_t last = -1;
  int32_t origin = 0;
  int64_t offset = 0;
  BuilderTail* tail = nullptr;  // the source, when it is the builder's own

  int32_t Count() const { return last >= first ? last - first + 1 : 0; }
  int64_t Begin() const { return offset + (first - origin); }
  int64_t End() const { return offset + (last - origin) + 1; }
};

// Ranges in order of position, so that a read searches them, never walks them.
struct Segment {
  std::vector<Range> ranges;

  int64_t Begin() const { return ranges.empty() ? 0 : ranges.front().Begin(); }
  int64_t End() const { return ranges.empty() ? 0 : std::max(ranges.back().End(), ranges.back().offset); }
  int32_t Count() const { return static_cast<int32_t>(End() - Begin()); }
  void Add(const CountedPtr<HistData>& source, int32_t segment, int32_t first, int32_t last) {
    const int64_t at = End();
    ranges.push_back(Range{source, segment, first, last, first, at, nullptr});
  }
  // Copies the source's records first..last (at least one) behind the
  // segment's last range when that is the tail, else into a new tail.
  void AddToTail(const HistData& source, int32_t segment, int32_t first, int32_t last, const HistDeviceKey& key,
                 const CountedPtr<NameList>& names) {
    if (ranges.empty() || ranges.back().tail == nullptr) {
      auto* tail = new BuilderTail(key, names);
      const int64_t at = End();
      ranges.push_back(Range{CountedPtr<HistData>(tail), 0, 0, -1, 0, at, tail});
    }
    Range& r = ranges.back();
    r.tail->Add(source, segment, first, last);
    r.last += last - first + 1;
  }
};

class HDBuilderImpl : public HistDataBuilder {
 public:
  const HistDeviceKey* GetDeviceKey() const override { return &key_; }
  const NameList& GetPointNames() const override {
    if (names_.isSet()) return *names_;
    return noNames_;  // before the first append
  }
  int32_t GetSegmentCount() const override { return static_cast<int32_t>(segments_.size()); }
  int32_t GetRecordCount(int32_t segment) const override;
  HistTime GetRecordTime(int32_t segment, int32_t record) const override;
  HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const override;

  bool Append(const CountedPtr<HistData>& piece, const char*& error) override;
  void TrimBefore(HistTime t) override;
  ParmHistData* PointSeries(int32_t point, const HistTimeSpan& window, int32_t step) override;

 private:
  const Segment& segmentAt(int32_t segment) const {
    return segment >= 0 && segment < GetSegmentCount() ? segments_[static_cast<size_t>(segment)] : outside_;
  }
  // The range holding record, and the record's index in its source; null
  // when the position is outside.
  const Range* locate(int32_t segment, int32_t record, int32_t& sourceRecord) const;
  const char* refuse(const HistData& piece) const;
  // The piece's segments from `from` on, each as a new segment of its own.
  void addSegments(const CountedPtr<HistData>& piece, int32_t from);
  static void trimRange(Range& range, HistTime t);
  // Brings the kept series up with the records added from segment `from`,
  // record `record` on.
  void keepAdded(int32_t from, int32_t record);

  HistDeviceKey key_;
  CountedPtr<NameList> names_;  // none until the first append
  EmptyNameList noNames_;
  std::vector<Segment> segments_;
  const Segment outside_{};
  std::vector<std::unique_ptr<KeptParmSeries>> kept_;
};

int32_t HDBuilderImpl::GetRecordCount(int32_t segment) const { return segmentAt(segment).Count(); }

const Range* HDBuilderImpl::locate(int32_t segment, int32_t record, int32_t& sourceRecord) const {
  const Segment& s = segmentAt(segment);
  if (record < 0 || record >= s.Count()) return nullptr;
  const int64_t at = s.Begin() + record;
  // The last range starting at or before the position holds it (empty ranges share their successor's offset).
  auto it = std::upper_bound(s.ranges.begin(), s.ranges.end(), at,
                             [](int64_t position, const Range& r) { return position < r.offset; });
  const Range& r = *(it - 1);
  sourceRecord = r.origin + static_cast<int32_t>(at - r.offset);
  return &r;
}

HistTime HDBuilderImpl::GetRecordTime(int32_t segment, int32_t record) const {
  int32_t at = 0;
  const Range* r = locate(segment, record, at);
  return r != nullptr ? r->source->GetRecordTime(r->segment, at) : HistNoTime;
}

HistPointValue HDBuilderImpl::GetValue(int32_t segment, int32_t record, int32_t point) const {
  int32_t at = 0;
  const Range* r = locate(segment, record, at);
  return r != nullptr ? r->source->GetValue(r->segment, at, point) : histBlankValue();
}

const char* HDBuilderImpl::refuse(const HistData& piece) const {
  if (segments_.empty()) return nullptr;
  if (!(*piece.GetDeviceKey() == key_)) return "not same device";
  if (!nameListEquals(piece.GetPointNames(), GetPointNames())) return "not same points";
  if (piece.RecordTimeAt(piece.LastPosition()) <= RecordTimeAt(LastPosition())) return "no new data";
  return nullptr;
}

void HDBuilderImpl::addSegments(const CountedPtr<HistData>& piece, int32_t from) {
  if (from < 0) return;  // a piece without records
  for (int32_t s = from; s < piece->GetSegmentCount(); ++s)
    segments_.emplace_back().Add(piece, s, 0, piece->GetRecordCount(s) - 1);
}

bool HDBuilderImpl::Append(const CountedPtr<HistData>& piece, const char*& error) {
  if (piece.isEmpty()) {
    error = "no new data";
    return false;
  }
  if (const char* why = refuse(*piece)) {
    error = why;
    return false;
  }
  if (segments_.empty()) {
    key_ = *piece->GetDeviceKey();
    names_.reset(newNameListBlob(piece->GetPointNames()));
    addSegments(piece, piece->FirstPosition().segment);
    keepAdded(0, 0);
    return true;
  }
  const auto lastSegment = static_cast<int32_t>(segments_.size()) - 1;
  const int32_t lastCount = segments_.back().Count();
  const HistPosition at = piece->FindExactTime(RecordTimeAt(LastPosition()));
  if (at.segment >= 0) {
    // The piece continues the last segment without a break.
    const int32_t first = at.record + 1;
    const int32_t last = piece->GetRecordCount(at.segment) - 1;
    if (last >= first && last - first < kTailRecords) {
      segments_.back().AddToTail(*piece, at.segment, first, last, key_, names_);
    } else {
      segments_.back().Add(piece, at.segment, first, last);
    }
    addSegments(piece, at.segment + 1);
    keepAdded(lastSegment, lastCount);
  } else {
    addSegments(piece, piece->FirstPosition().segment);
    keepAdded(lastSegment + 1, 0);
  }
  return true;
}

void HDBuilderImpl::keepAdded(int32_t from, int32_t record) {
  for (auto& series : kept_) {
    for (int32_t s = from; s < GetSegmentCount(); ++s)
      series->Append(*this, s, s == from ? record : 0, GetRecordCount(s) - 1);
  }
}

void HDBuilderImpl::trimRange(Range& range, HistTime t) {
  if (range.Count() == 0 || range.source->GetRecordTime(range.segment, range.first) >= t) return;
  for (int32_t k = range.last; k >= range.first; --k) {
    if (range.source->GetRecordTime(range.segment, k) < t) {
      range.first = k + 1;
      break;
    }
  }
  // The tail forgets its trimmed records once they are most of it; the
  // range's indexes move with them, its positions stay.
  if (range.tail != nullptr && range.first >= 1024 && range.first > range.Count()) {
    const int32_t gone = range.first;
    range.tail->DropFront(gone);
    range.first -= gone;
    range.last -= gone;
    range.origin -= gone;
  }
}

void HDBuilderImpl::TrimBefore(HistTime t) {
  int32_t segmentsGone = 0;
  int32_t recordsGone = 0;
  while (!segments_.empty()) {
    const int32_t before = segments_.front().Count();
    std::vector<Range>& ranges = segments_.front().ranges;
    while (!ranges.empty()) {
      trimRange(ranges.front(), t);
      if (ranges.front().Count() > 0) break;
      ranges.erase(ranges.begin());
    }
    if (!ranges.empty()) {
      recordsGone = before - segments_.front().Count();
      break;
    }
    segments_.erase(segments_.begin());
    ++segmentsGone;
  }
  for (auto& series : kept_) series->DropFront(segmentsGone, recordsGone);
}

ParmHistData* HDBuilderImpl::PointSeries(int32_t point, const HistTimeSpan& window, int32_t step) {
  if (point < 0 || point >= GetPointCount()) return steppedPointSeries(*this, point, window, step);
  auto it = std::find_if(kept_.begin(), kept_.end(), [&](const auto& s) { return s->Point() == point; });
  if (it == kept_.end()) {
    kept_.push_back(std::make_unique<KeptParmSeries>(point));
    it = kept_.end() - 1;
    for (int32_t s = 0; s < GetSegmentCount(); ++s) (*it)->Append(*this, s, 0, GetRecordCount(s) - 1);
  }
  if (ParmHistData* cut = (*it)->Window(window, step)) return cut;
  return steppedPointSeries(*this, point, window, step);
}

}  // namespace

HistDataBuilder* createHistDataBuilder() { return new HDBuilderImpl(); }
