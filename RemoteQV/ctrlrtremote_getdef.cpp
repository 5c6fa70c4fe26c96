// GetDef: the packed controller definition read chunk by chunk (indexes
// from 0), then unpacked and read as a record stream. No announced length
// is trusted: every reply must carry the index asked for and the count and
// total of the first, every chunk must fit inside that total, and neither
// the packed nor the unpacked size may pass its limit.
#include <cstdio>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteNetworkControllerIntf/shpreplies.h"
#include "RemoteNetworkControllerIntf/shprequests.h"
#include "RemoteQV/ctrlrtremote_impl.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/packeddef.h"

namespace {

constexpr uint32_t kMostPackedBytes = 6291456;
constexpr uint32_t kMostUnpackedBytes = 10485760;

RTStatus refused(const char* format, uint32_t a, uint32_t b) {
  RTStatus s;
  return s.Formatted(kRtNotFound, format, a, b);
}

// A chunk that does not belong with the first one; success when it does.
RTStatus checkChunk(const ShpChunkReply& first, const ShpChunkReply& c, uint32_t asked, size_t held) {
  if (c.index != asked) return refused("GetDef chunk %u came for chunk %u", c.index, asked);
  if (c.count != first.count) return refused("GetDef chunk count %u differs from %u", c.count, first.count);
  if (c.total != first.total) return refused("GetDef total %u differs from %u", c.total, first.total);
  const uint32_t size = c.bytes ? static_cast<uint32_t>(c.bytes->Size()) : 0;
  if (size > first.total - held)
    return refused("GetDef chunk of %u bytes passes the total of %u", size, first.total);
  return rtStatusOk;
}

}  // namespace

RTStatus ControllerRTRemote::getDefLocked(std::vector<uint8_t>& packed) {
  ShpChunkReply first;
  uint32_t asked = 0;
  do {
    begin(kShpGetDef);
    writeGetDef(*writer_, asked);
    RTStatus s;
    pStreamR* reply = exchange(kShpGetDef, 3000, s);
    if (!s.IsOk()) return s;
    ShpChunkReply c;
    if (reply == nullptr || !readGetDefReply(*reply, c)) return broken(kShpGetDef, "is incomplete");
    if (asked == 0) {
      if (c.total > kMostPackedBytes) return refused("GetDef total %u passes %u", c.total, kMostPackedBytes);
      first = c;
      packed.clear();
      packed.reserve(c.total);
    }
    s = checkChunk(first, c, asked, packed.size());
    if (!s.IsOk()) return s;
    if (c.bytes) packed.insert(packed.end(), c.bytes->Data(), c.bytes->Data() + c.bytes->Size());
    asked = c.index + 1;
  } while (asked < first.count);
  return rtStatusOk;
}

RTStatus ControllerRTRemote::GetDef(ControllerDef*& out) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<uint8_t> packed;
  RTStatus s = getDefLocked(packed);
  if (!s.IsOk()) return s;
  if (packed.size() >= 4 && loadLE32(packed.data()) > kMostUnpackedBytes)
    return refused("GetDef unpacked size %u passes %u", loadLE32(packed.data()), kMostUnpackedBytes);
  uint8_t* raw = nullptr;
  int32_t length = 0;
  if (!unpackControllerDefBlob(packed.data(), static_cast<int32_t>(packed.size()), raw, length))
    return RTStatus{kRtNotFound, "error zipping file"};
  std::unique_ptr<uint8_t[]> unpacked(raw);
  BlobRef bytes(unpacked.get(), length);
  pStreamR top(&bytes);
  std::unique_ptr<ControllerDef> def(newControllerDefFromStream(top));
  if (!def) return RTStatus{kRtNotFound, "GetDef holds no controller definition"};
  fetched_ = std::move(def);
  out = fetched_.get();
  return rtStatusOk;
}
