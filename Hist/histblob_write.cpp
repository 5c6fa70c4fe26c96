/*
 * Packs a history in two passes: the first adds up the exact size, the second fills the new blob
 * from front to back with head, key, segment table, name list and segments. Both passes have to
 * agree on every count, or the writes would not end where the blob does. An empty history skips
 * both and becomes a bare head.
 */
#include <new>
#include <vector>

#include "Hist/histblob.h"
#include "qvtoolslib/bytes.h"

namespace {

// Eight bytes of time and three floats per point: 32 bytes for 2 points.
int64_t recordSize(int32_t points) { return 8 + 12 * static_cast<int64_t>(points); }

// A negative count is taken as no records, so it can neither shrink the computed size nor be
// stored. The sizing and the writing both use this.
int32_t recordCountOf(const HistData& history, int32_t segment) {
  const int32_t n = history.GetRecordCount(segment);
  return n > 0 ? n : 0;
}

int64_t dataBlobSize(const HistData& history) {
  const int32_t points = history.GetPointCount();
  const int32_t segments = history.GetSegmentCount();
  int64_t size = kHistBlobHeadSize + 4 * static_cast<int64_t>(segments) + nameListBlobSize(history.GetPointNames());
  for (int32_t s = 0; s < segments; ++s) {
    // One segment of 10 records with 2 points adds 12 + 10 * 32 = 332 bytes.
    size += kHistBlobSegmentHeadSize + recordCountOf(history, s) * recordSize(points);
  }
  return size;
}

void writeHead(uint8_t* out, int32_t kind) {
  storeLE32(out + 0, kHistBlobMagic1);
  storeLE32(out + 4, kHistBlobMagic2);
  storeLE32(out + 8, static_cast<uint32_t>(kind));
  storeLE32(out + 12, static_cast<uint32_t>(kHistBlobVersion));
}

void writeKey(uint8_t* out, const HistDeviceKey& key) {
  const char* fields[3] = {key.controller, key.comm, key.address};
  for (int f = 0; f < 3; ++f) {
    for (int32_t i = 0; i < kHistKeyFieldSize; ++i) out[f * kHistKeyFieldSize + i] = static_cast<uint8_t>(fields[f][i]);
  }
}

void writeValue(uint8_t* out, const HistPointValue& v) {
  storeLE32(out, floatBits(v.average));
  storeLE32(out + 4, floatBits(v.minimum));
  storeLE32(out + 8, floatBits(v.maximum));
}

// Writes one segment at offset; returns the offset after it.
int64_t writeSegment(uint8_t* out, int64_t offset, const HistData& history, int32_t segment, int32_t points) {
  const int32_t records = recordCountOf(history, segment);
  storeLE32(out + offset, static_cast<uint32_t>(history.GetSegmentInterval(segment)));
  storeLE32(out + offset + 4, static_cast<uint32_t>(records));
  storeLE32(out + offset + 8, static_cast<uint32_t>(points));
  offset += kHistBlobSegmentHeadSize;
  // Used for histories that do not hold a record's values as one array; one buffer serves the
  // whole segment.
  std::vector<HistPointValue> scratch(static_cast<size_t>(points));
  for (int32_t r = 0; r < records; ++r) {
    storeLE64(out + offset, static_cast<uint64_t>(history.GetRecordTime(segment, r)));
    offset += 8;
    const HistPointValue* values = history.GetRecordValues(segment, r);
    if (values == nullptr) {
      history.ReadRecordValues(segment, r, scratch.data());
      values = scratch.data();
    }
    for (int32_t p = 0; p < points; ++p, offset += 12) writeValue(out + offset, values[p]);
  }
  return offset;
}

Blob* writeEmptyBlob() {
  Blob* blob = newBlobImpl(kHistBlobEmptySize);
  if (!blob) return nullptr;
  uint8_t* out = blob->Data();
  // writeHead fills the first 16 bytes only, so the key, counts and offsets get their zeros here.
  for (int32_t i = 0; i < kHistBlobEmptySize; ++i) out[i] = 0;
  writeHead(out, kHistBlobKindEmpty);
  return blob;
}

}  // namespace

Blob* writeHistDataBlob(const HistData& history) {
  if (history.IsEmpty()) return writeEmptyBlob();
  const int64_t size = dataBlobSize(history);
  // The total is kept in 64 bits until this test because the blob's size and its stored offsets
  // are 32-bit.
  if (size > INT32_MAX) return nullptr;
  Blob* blob = newBlobImpl(static_cast<int32_t>(size));
  if (!blob) return nullptr;
  uint8_t* out = blob->Data();
  const NameList& names = history.GetPointNames();
  const int32_t points = names.Count();
  const int32_t segments = history.GetSegmentCount();
  writeHead(out, kHistBlobKindData);
  writeKey(out + 16, *history.GetDeviceKey());
  storeLE32(out + 160, static_cast<uint32_t>(points));
  storeLE32(out + 164, static_cast<uint32_t>(segments));
  const int64_t listOffset = kHistBlobHeadSize + 4 * static_cast<int64_t>(segments);
  storeLE32(out + 168, static_cast<uint32_t>(listOffset));
  nameListToBlob(names, out + listOffset, size - listOffset);
  int64_t offset = listOffset + nameListBlobSize(names);
  for (int32_t s = 0; s < segments; ++s) {
    // The table entry has to be stored before writeSegment moves the offset on to the next
    // segment's start.
    storeLE32(out + kHistBlobHeadSize + 4 * s, static_cast<uint32_t>(offset));
    offset = writeSegment(out, offset, history, s, points);
  }
  return blob;
}
