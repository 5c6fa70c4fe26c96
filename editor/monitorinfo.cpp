/*
 * Converts value monitor placements between a list of entries and the tagged byte record. Both
 * directions use fixed 16-byte name fields, and the reader takes the fields in the order the
 * writer puts them, so a change to one needs the same change in the other.
 */
#include "editor/monitorinfo.h"

#include <algorithm>
#include <cstring>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/pstream.h"

namespace {

std::string readName(pStreamR& r) {
  char raw[kMonitorNameSize] = {};
  r.ReadBytes(raw, kMonitorNameSize);
  size_t n = 0;
  while (n < sizeof raw && raw[n] != '\0') ++n;
  return std::string(raw, n);
}

void writeName(pStreamW& w, const std::string& name) {
  char raw[kMonitorNameSize] = {};
  // At most 15 bytes are copied, so the zeroed last byte ends even a cut name.
  std::memcpy(raw, name.data(), std::min(name.size(), sizeof raw - 1));
  w.Write(raw, kMonitorNameSize);
}

}  // namespace

std::vector<MonitorEntry> readMonitorInfo(const uint8_t* bytes, int32_t size) {
  std::vector<MonitorEntry> out;
  if (bytes == nullptr || size <= 0) return out;
  BlobRef blob(bytes, size);
  pStreamR r(static_cast<Blob*>(&blob));
  uint32_t count = 0;
  if (r.IsEmpty() || r.ReadUInt(count) != 4) return out;
  // With a count of 3 but 100 bytes left, two entries are read: 100, then 55, then 10, which is
  // below 45.
  for (uint32_t i = 0; i < count && r.Remaining() >= kMonitorEntrySize; ++i) {
    MonitorEntry e;
    e.source = readName(r);
    e.target = readName(r);
    r.ReadUInt(e.kind);
    r.ReadDouble(e.fraction);
    r.ReadChar(e.small);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<uint8_t> writeMonitorInfo(const std::vector<MonitorEntry>& entries) {
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.isEmpty()) return {};
  {
    pStreamWriter w(stream.get(), kMonitorInfoTag, kMonitorInfoVersion);
    w.PutUInt(static_cast<uint32_t>(entries.size()));
    for (const MonitorEntry& e : entries) {
      writeName(w, e.source);
      writeName(w, e.target);
      w.PutUInt(e.kind);
      w.PutDouble(e.fraction);
      w.PutByte(e.small);
    }
  }
  const int32_t n = stream->BlobSize();
  if (n <= 0) return {};
  return std::vector<uint8_t>(stream->Data(), stream->Data() + n);
}
