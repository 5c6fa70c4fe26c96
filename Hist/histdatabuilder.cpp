#include "Hist/histdatabuilder.h"

#include <algorithm>
#include <vector>

namespace {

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
    ranges.push_back(Range{source, segment, first, last, first, at});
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

  HistDeviceKey key_;
  CountedPtr<NameList> names_;  // none until the first append
  EmptyNameList noNames_;
  std::vector<Segment> segments_;
  const Segment outside_{};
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
    return true;
  }
  const HistPosition at = piece->FindExactTime(RecordTimeAt(LastPosition()));
  if (at.segment >= 0) {
    // The piece continues the last segment without a break.
    segments_.back().Add(piece, at.segment, at.record + 1, piece->GetRecordCount(at.segment) - 1);
    addSegments(piece, at.segment + 1);
  } else {
    addSegments(piece, piece->FirstPosition().segment);
  }
  return true;
}

void HDBuilderImpl::trimRange(Range& range, HistTime t) {
  if (range.Count() == 0 || range.source->GetRecordTime(range.segment, range.first) >= t) return;
  for (int32_t k = range.last; k >= range.first; --k) {
    if (range.source->GetRecordTime(range.segment, k) < t) {
      range.first = k + 1;
      return;
    }
  }
}

void HDBuilderImpl::TrimBefore(HistTime t) {
  while (!segments_.empty()) {
    std::vector<Range>& ranges = segments_.front().ranges;
    while (!ranges.empty()) {
      trimRange(ranges.front(), t);
      if (ranges.front().Count() > 0) break;
      ranges.erase(ranges.begin());
    }
    if (!ranges.empty()) return;
    segments_.erase(segments_.begin());
  }
}

}  // namespace

HistDataBuilder* createHistDataBuilder() { return new HDBuilderImpl(); }
