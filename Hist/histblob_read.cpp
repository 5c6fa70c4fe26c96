// Reading a history blob in place. Blobs also arrive from network
// controllers, so the whole layout is checked once at open: after that every
// count, offset and name the reader follows lies inside the bytes.
#include <new>

#include "Hist/histblob.h"
#include "qvtoolslib/bytes.h"

namespace {

// A stored value with its top bit set comes out negative, which the layout checks then refuse for
// counts and offsets.
int32_t loadI32(const uint8_t* data, int64_t offset) { return static_cast<int32_t>(loadLE32(data + offset)); }

// The name list runs from its offset to the first segment stored after it,
// or to the blob's end.
int64_t nameListEnd(const uint8_t* data, int64_t size, int32_t segments, int64_t listOffset) {
  // The segment offsets are not yet checked here, so they are only compared, never followed. With
  // the list at 180, segments at 400 and 300 and a size of 600, the list ends at 300; a segment
  // stored before the list does not limit it.
  int64_t end = size;
  for (int32_t s = 0; s < segments; ++s) {
    const int64_t at = loadI32(data, kHistBlobHeadSize + 4 * static_cast<int64_t>(s));
    if (at > listOffset && at < end) end = at;
  }
  return end;
}

// Checks that a segment's head fits, that its point count is the blob's, and that its records end
// inside the bytes.
bool segmentValid(const uint8_t* data, int64_t size, int64_t offset, int32_t points) {
  if (offset < 0 || offset > size - kHistBlobSegmentHeadSize) return false;
  const int32_t records = loadI32(data, offset + 4);
  if (records < 0 || loadI32(data, offset + 8) != points) return false;
  const int64_t stride = 8 + 12 * static_cast<int64_t>(points);
  // Dividing the room by the record size avoids multiplying an unchecked count. With 2 points a
  // record takes 32 bytes, so 100 bytes after the head admit at most 3 records.
  return records <= (size - offset - kHistBlobSegmentHeadSize) / stride;
}

// Counts, the name list and every segment inside the bytes, each segment
// holding records of the blob's point count.
bool layoutValid(const uint8_t* data, int64_t size) {
  const int32_t points = loadI32(data, 160);
  const int32_t segments = loadI32(data, 164);
  const int64_t listOffset = loadI32(data, 168);
  // This bound on the segment count must come before nameListEnd and the loop below, which both
  // read the offset table that starts at byte 172.
  if (points < 0 || segments < 0 || segments > (size - kHistBlobHeadSize) / 4) return false;
  // The list's fixed part, its count and one offset per point, has to fit before the count can be
  // read on the next line.
  if (listOffset < 0 || listOffset > size - 4 - 4 * static_cast<int64_t>(points)) return false;
  // Equal counts let GetValue test a point against the names and still stay inside the record,
  // whose size comes from points_.
  if (loadI32(data, listOffset) != points) return false;
  const int64_t listEnd = nameListEnd(data, size, segments, listOffset);
  if (!isNameListBlob(data + listOffset, static_cast<int32_t>(listEnd - listOffset))) return false;
  for (int32_t s = 0; s < segments; ++s) {
    if (!segmentValid(data, size, loadI32(data, kHistBlobHeadSize + 4 * static_cast<int64_t>(s)), points)) return false;
  }
  return true;
}

// Answers each read by working out an offset into the blob's bytes; just the device key is copied
// out. It checks indexes but not the layout, so it may be built only after layoutValid has passed.
class HistDataBlobImpl : public HistData {
 public:
  HistDataBlobImpl(const CountedPtr<Blob>& owner, const uint8_t* data, int32_t size);
  const HistDeviceKey* GetDeviceKey() const override { return &key_; }
  const NameList& GetPointNames() const override { return names_; }
  int32_t GetSegmentCount() const override { return segments_; }
  int32_t GetRecordCount(int32_t segment) const override;
  // The FILETIME 0 outside the stored records.
  HistTime GetRecordTime(int32_t segment, int32_t record) const override;
  HistPointValue GetValue(int32_t segment, int32_t record, int32_t point) const override;
  HistTimeSpan GetSegmentTimeSpan(int32_t segment) const override;
  int32_t GetSegmentInterval(int32_t segment) const override;

 private:
  // Offset of the segment's head, or -1 outside the table.
  int64_t segmentAt(int32_t segment) const;
  // Offset of the record, or -1 outside the stored records.
  int64_t recordAt(int32_t segment, int32_t record) const;

  // Keeps the bytes behind data_ and names_ alive. It is unset when the blob was opened through
  // the plain pointer, and then the caller's hold on the blob has to outlast this object.
  CountedPtr<Blob> owner_;
  const uint8_t* data_;
  HistDeviceKey key_;
  NameListBlobImpl names_;
  int32_t points_;
  int32_t segments_;
};

HistDataBlobImpl::HistDataBlobImpl(const CountedPtr<Blob>& owner, const uint8_t* data, int32_t size)
    : owner_(owner),
      data_(data),
      names_(data + loadI32(data, 168), size - loadI32(data, 168)),
      points_(loadI32(data, 160)),
      segments_(loadI32(data, 164)) {
  char* fields[3] = {key_.controller, key_.comm, key_.address};
  for (int f = 0; f < 3; ++f) {
    // The three fields lie one after another from byte 16, at 16, 64 and 112.
    for (int32_t i = 0; i < kHistKeyFieldSize; ++i) fields[f][i] = static_cast<char>(data[16 + f * kHistKeyFieldSize + i]);
    // Each field holds at most 47 characters and its terminator.
    fields[f][kHistKeyFieldSize - 1] = '\0';
  }
}

int64_t HistDataBlobImpl::segmentAt(int32_t segment) const {
  if (segment < 0 || segment >= segments_) return -1;
  return loadI32(data_, kHistBlobHeadSize + 4 * static_cast<int64_t>(segment));
}

// The record's place follows from the fixed record size. With 2 points and the segment's head at
// 300, record 3 starts at 300 + 12 + 3 * 32 = 408.
int64_t HistDataBlobImpl::recordAt(int32_t segment, int32_t record) const {
  const int64_t head = segmentAt(segment);
  if (head < 0 || record < 0 || record >= loadI32(data_, head + 4)) return -1;
  return head + kHistBlobSegmentHeadSize + record * (8 + 12 * static_cast<int64_t>(points_));
}

int32_t HistDataBlobImpl::GetRecordCount(int32_t segment) const {
  const int64_t head = segmentAt(segment);
  return head < 0 ? 0 : loadI32(data_, head + 4);
}

HistTime HistDataBlobImpl::GetRecordTime(int32_t segment, int32_t record) const {
  const int64_t at = recordAt(segment, record);
  return at < 0 ? 0 : static_cast<HistTime>(loadLE64(data_ + at));
}

HistPointValue HistDataBlobImpl::GetValue(int32_t segment, int32_t record, int32_t point) const {
  const int64_t at = recordAt(segment, record);
  if (at < 0 || point < 0 || point >= names_.Count()) return histBlankValue();
  // The first 8 bytes of a record are its time, so point 1 starts 20 bytes into it.
  const uint8_t* v = data_ + at + 8 + 12 * static_cast<int64_t>(point);
  return HistPointValue{bitsFloat(loadLE32(v)), bitsFloat(loadLE32(v + 4)), bitsFloat(loadLE32(v + 8))};
}

HistTimeSpan HistDataBlobImpl::GetSegmentTimeSpan(int32_t segment) const {
  // A segment that is unknown or has no records asks for records 0 and -1, both outside, so both
  // ends come back as 0.
  return HistTimeSpan{GetRecordTime(segment, 0), GetRecordTime(segment, GetRecordCount(segment) - 1)};
}

int32_t HistDataBlobImpl::GetSegmentInterval(int32_t segment) const {
  const int64_t head = segmentAt(segment);
  // The interval is the one stored in the segment's head, not derived from the times; an unknown
  // segment answers 1.
  return head < 0 ? 1 : loadI32(data_, head);
}

HistData* openBlob(const CountedPtr<Blob>& owner, Blob* blob) {
  // The order matters: isHistDataBlob proves that the whole head is present before layoutValid
  // reads it. An empty-kind blob fails the first test and so opens as an EmptyHistData.
  if (!isHistDataBlob(blob) || !layoutValid(blob->Data(), blob->Size())) return new EmptyHistData;
  return new HistDataBlobImpl(owner, blob->Data(), blob->Size());
}

}  // namespace

bool isHistDataBlob(Blob* blob) {
  if (!blob || !blob->Data() || blob->Size() <= 175) return false;
  const uint8_t* data = blob->Data();
  return loadLE32(data) == kHistBlobMagic1 && loadLE32(data + 4) == kHistBlobMagic2 &&
         loadI32(data, 8) == kHistBlobKindData && loadI32(data, 12) == kHistBlobVersion;
}

HistData* openHistDataBlob(const CountedPtr<Blob>& blob) { return openBlob(blob, blob.get()); }

HistData* openHistDataBlob(Blob* blob) { return openBlob(CountedPtr<Blob>(), blob); }
