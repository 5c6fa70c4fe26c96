// The store keeps its segments oldest first in a double-ended list, so the
// recorder appends at the end and trims at the front in constant time.
#include "Hist/histdataram.h"

#include <deque>
#include <memory>

#include "Hist/histlevel.h"
#include "qvtoolslib/timeutil.h"

namespace {

class HistDataRAM : public HistFile {
 public:
  HistDataRAM(const HistDeviceKey& key, const NameList& pointNames)
      : key_(key), names_(newNameListBlob(pointNames)), points_(names_ ? names_->Count() : 0) {}
  ~HistDataRAM() override { CloseAll(); }

  // HistDataWriter
  void CloseSegment() override;
  void AddRecord(HistTime t, const HistPointValue* values) override;
  void TrimBefore(HistTime t) override;
  int32_t GetDataSize() const override;
  int32_t CloseAll() override;

  // LeveledHistData
  const HistDeviceKey* GetDeviceKey() const override { return &key_; }
  const NameList& GetPointNames() const override {
    if (names_) return *names_;
    return noNames_;
  }
  int32_t GetSegmentCount() const override { return static_cast<int32_t>(segments_.size()); }
  HistTimeSpan GetSegmentTimeSpan(int32_t segment) const override;
  int32_t GetLevelCount(int32_t segment) const override;
  int32_t GetLevelInterval(int32_t segment, int32_t level) const override;
  int32_t GetLevelRecordCount(int32_t segment, int32_t level) const override;
  HistTime GetLevelRecordTime(int32_t segment, int32_t level, int32_t record) const override;
  HistPointValue GetLevelValue(int32_t segment, int32_t level, int32_t record, int32_t point) const override;
  const HistPointValue* GetLevelRecordValues(int32_t segment, int32_t level, int32_t record) const override;

  // HistFile
  const HistLevel* GetLevelRecords(int32_t segment, int32_t level, uint64_t* serial) const override;

 private:
  // Null outside the list.
  const HistLevel* segmentAt(int32_t segment) const {
    if (segment < 0 || segment >= GetSegmentCount()) return nullptr;
    return segments_[static_cast<size_t>(segment)].get();
  }

  HistDeviceKey key_;
  CountedPtr<NameList> names_;
  EmptyNameList noNames_;
  int32_t points_;
  std::deque<std::unique_ptr<HistLevel>> segments_;
  std::deque<uint64_t> serials_;  // beside segments_, one a segment
  uint64_t nextSerial_ = 1;
  bool open_ = false;
};

void HistDataRAM::CloseSegment() {
  if (!open_ || IsEmpty()) return;
  segments_.back()->Close();
  open_ = false;
}

void HistDataRAM::AddRecord(HistTime t, const HistPointValue* values) {
  // A record that is not after the last one (the clock was set back) starts
  // a segment of its own: the segment it would join keeps its times in
  // order, and its interval and levels stay those of what it holds.
  if (open_ && !IsEmpty() && t <= segments_.back()->Time(segments_.back()->Count() - 1)) CloseSegment();
  if (!open_ || IsEmpty()) {
    segments_.push_back(std::make_unique<HistLevel>(points_, 0));
    serials_.push_back(nextSerial_++);
    open_ = true;
  }
  segments_.back()->Add(t, values);
}

// Every segment: after the clock was set back an older segment may hold
// later times than the ones behind it. In a store whose segments follow
// each other in time the segments behind the first kept record lose nothing.
void HistDataRAM::TrimBefore(HistTime t) {
  for (auto& segment : segments_) segment->TrimBefore(t);
  // The open segment gone, the next record starts a new one.
  if (!segments_.empty() && segments_.back()->Count() == 0) open_ = false;
  size_t kept = 0;
  for (size_t i = 0; i < segments_.size(); ++i) {
    if (segments_[i]->Count() == 0) continue;
    if (kept != i) {
      segments_[kept] = std::move(segments_[i]);
      serials_[kept] = serials_[i];
    }
    ++kept;
  }
  segments_.resize(kept);
  serials_.resize(kept);
}

int32_t HistDataRAM::GetDataSize() const {
  int64_t records = 0;
  for (const auto& segment : segments_) records += segment->Count();
  const int64_t size = records * (8 + 12 * static_cast<int64_t>(points_));
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

int32_t HistDataRAM::CloseAll() {
  for (auto& segment : segments_) segment->Close();
  open_ = false;
  return GetSegmentCount();
}

HistTimeSpan HistDataRAM::GetSegmentTimeSpan(int32_t segment) const {
  const HistLevel* level = segmentAt(segment);
  if (!level || level->Count() == 0) return HistTimeSpan{};
  return HistTimeSpan{level->Time(0), level->Time(level->Count() - 1)};
}

int32_t HistDataRAM::GetLevelCount(int32_t segment) const {
  const HistLevel* level = segmentAt(segment);
  return level ? level->ChainLength() : 1;
}

// Unlike the default, a one-record segment reports ten to the level.
int32_t HistDataRAM::GetLevelInterval(int32_t segment, int32_t level) const {
  const HistLevel* records = segmentAt(segment);
  const int32_t n = records ? records->Count() : 0;
  double base = 1.0;
  if (n > 1) base = histSeconds(records->Time(0), records->Time(n - 1)) / (n - 1);
  return histLevelInterval(base, level);
}

int32_t HistDataRAM::GetLevelRecordCount(int32_t segment, int32_t level) const {
  const HistLevel* records = segmentAt(segment);
  if (!records || level < 0 || level >= records->ChainLength()) return 0;
  return records->Level(level).Count();
}

HistTime HistDataRAM::GetLevelRecordTime(int32_t segment, int32_t level, int32_t record) const {
  const HistLevel* records = segmentAt(segment);
  if (!records) return static_cast<HistTime>(getUtcFileTime());
  return records->Level(level).Time(record);
}

HistPointValue HistDataRAM::GetLevelValue(int32_t segment, int32_t level, int32_t record, int32_t point) const {
  const HistLevel* records = segmentAt(segment);
  if (!records) return histBlankValue();
  return records->Level(level).Value(record, point);
}

const HistPointValue* HistDataRAM::GetLevelRecordValues(int32_t segment, int32_t level, int32_t record) const {
  const HistLevel* records = segmentAt(segment);
  return records ? records->Level(level).Values(record) : nullptr;
}

const HistLevel* HistDataRAM::GetLevelRecords(int32_t segment, int32_t level, uint64_t* serial) const {
  const HistLevel* records = segmentAt(segment);
  if (!records || level < 0 || level >= records->ChainLength()) return nullptr;
  *serial = serials_[static_cast<size_t>(segment)];
  return &records->Level(level);
}

}  // namespace

HistFile* createHistDataRAM(const HistDeviceKey& key, const NameList& pointNames) {
  return new HistDataRAM(key, pointNames);
}
