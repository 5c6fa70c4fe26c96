// The time view: the source's segments cut to a window.
#include "Hist/histviews.h"

namespace {

// Records first..last of one source segment.
class HistDataSegmentTimeImpl {
 public:
  HistDataSegmentTimeImpl(const HistData* source, int32_t segment, int32_t first, int32_t last)
      : source_(source), segment_(segment), first_(first), last_(last) {}
  // A window that ends before its start can put last before first: no records.
  int32_t GetRecordCount() const { return last_ < first_ ? 0 : last_ - first_ + 1; }
  HistTime GetRecordTime(int32_t record) const { return source_->GetRecordTime(segment_, first_ + record); }
  HistPointValue GetValue(int32_t record, int32_t point) const {
    return source_->GetValue(segment_, first_ + record, point);
  }
  const HistPointValue* GetRecordValues(int32_t record) const {
    return source_->GetRecordValues(segment_, first_ + record);
  }
  void ReadRecordValues(int32_t record, HistPointValue* out) const {
    source_->ReadRecordValues(segment_, first_ + record, out);
  }
  int32_t Segment() const { return segment_; }
  HistTime FirstTime() const { return source_->GetRecordTime(segment_, first_); }
  HistTime LastTime() const { return source_->GetRecordTime(segment_, last_); }

 private:
  const HistData* source_;
  int32_t segment_;
  int32_t first_;
  int32_t last_;
};

class HistDataTime : public HistDataAccessor {
 public:
  HistDataTime(const HistData* source, const HistTimeSpan& window);
  int32_t GetSegmentCount() const override { return static_cast<int32_t>(segments_.size()); }
  int32_t GetRecordCount(int32_t segment) const override { return at(segment).GetRecordCount(); }
  HistTime GetRecordTime(int32_t segment, int32_t record) const override {
    return at(segment).GetRecordTime(record);
  }
  HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const override {
    return at(segment).GetValue(record, point);
  }
  const HistPointValue* GetRecordValues(int32_t segment, int32_t record) const override {
    return at(segment).GetRecordValues(record);
  }
  void ReadRecordValues(int32_t segment, int32_t record, HistPointValue* out) const override {
    at(segment).ReadRecordValues(record, out);
  }
  HistTimeSpan GetTimeSpan() const override;
  HistTimeSpan GetSegmentTimeSpan(int32_t segment) const override {
    return HistTimeSpan{at(segment).FirstTime(), at(segment).LastTime()};
  }
  int32_t GetSegmentInterval(int32_t segment) const override {
    return source_->GetSegmentInterval(at(segment).Segment());
  }

 private:
  // Outside the clipped segments: a segment without records.
  const HistDataSegmentTimeImpl& at(int32_t segment) const {
    if (segment < 0 || segment >= GetSegmentCount()) return none_;
    return segments_[static_cast<size_t>(segment)];
  }
  void clip(int32_t segment);
  int32_t firstFrom(int32_t segment) const;
  int32_t lastUpTo(int32_t segment) const;

  HistTimeSpan window_;
  std::vector<HistDataSegmentTimeImpl> segments_;
  HistDataSegmentTimeImpl none_;
};

// Every segment the window meets, cut at both ends of the window. Segments
// that follow each other in time give a run of them; after the clock was
// set back, a segment made later may lie before one made earlier, and the
// window takes each that it meets. A segment whose records all fall in a
// gap that the window lies in gives nothing.
HistDataTime::HistDataTime(const HistData* source, const HistTimeSpan& window)
    : HistDataAccessor(source), window_(window), none_(source, -1, 0, -1) {
  const int32_t count = source->GetSegmentCount();
  for (int32_t s = 0; s < count; ++s) {
    if (source->GetSegmentTimeSpan(s).Relation(window) != 0) clip(s);
  }
}

void HistDataTime::clip(int32_t segment) {
  HistDataSegmentTimeImpl cut(source_, segment, firstFrom(segment), lastUpTo(segment));
  if (cut.GetRecordCount() > 0) segments_.push_back(cut);
}

// The first record at or after the window's start; 0 when none is.
int32_t HistDataTime::firstFrom(int32_t segment) const {
  const int32_t n = source_->GetRecordCount(segment);
  for (int32_t r = 0; r < n; ++r) {
    if (source_->GetRecordTime(segment, r) >= window_.start) return r;
  }
  return 0;
}

// The last record at or before the window's end; 0 when none is.
int32_t HistDataTime::lastUpTo(int32_t segment) const {
  for (int32_t r = source_->GetRecordCount(segment) - 1; r > 0; --r) {
    if (source_->GetRecordTime(segment, r) <= window_.end) return r;
  }
  return 0;
}

HistTimeSpan HistDataTime::GetTimeSpan() const {
  if (segments_.empty()) return window_;
  HistTimeSpan span;
  for (const HistDataSegmentTimeImpl& s : segments_) {
    histWiden(span, HistTimeSpan{s.FirstTime(), s.LastTime()}, &s == &segments_.front());
  }
  return span;
}

}  // namespace

HistData* createHistDataTime(const HistData* source, const HistTimeSpan& window) {
  if (source->IsEmpty()) return new EmptyHistData;
  const int32_t relation = source->GetTimeSpan().Relation(window);
  if (relation == 0) return new EmptyHistData;
  if (relation == 4) return new HistDataAccessor(source);
  return new HistDataTime(source, window);
}
