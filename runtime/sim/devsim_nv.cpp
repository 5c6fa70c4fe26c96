// The non-volatile file of a simulated device: one record 101 version 101
// {u32 count; count x (stream string name, f32 value)} holding the values
// of the blocks that keep theirs across program runs, as a named blob file.
#include <cstdio>
#include <string>
#include <vector>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/blobfile.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "runtime/sim/devsim_impl.h"

namespace {

constexpr int32_t kMaxNVName = 64;
// The smallest entry: a string length and a value.
constexpr int32_t kMinNVEntry = 8;

bool plainNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A failed file operation: 101005 with the operation's text.
RTStatus fileFailure(const char* error) {
  RTStatus s;
  s.Set(kRtNotFound, error);
  return s;
}

}  // namespace

void simNVFileName(char* out, int32_t size, const char* commName, int32_t address) {
  if (out == nullptr || size <= 0) return;
  std::string name;
  for (const char* p = commName != nullptr ? commName : ""; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (plainNameByte(c)) {
      name += static_cast<char>(c);
    } else {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      name += esc;
    }
  }
  name += '@';
  name += std::to_string(address);
  std::snprintf(out, static_cast<size_t>(size), "%s", name.c_str());
}

RTStatus DevSimRTImpl::SaveNV() {
  if (!nvDirty_) return rtStatusOk;
  std::vector<RtSimBlk*> kept;
  for (int32_t i = 0; i < blockCount_; ++i) {
    RtSimBlk* b = blocks_[static_cast<size_t>(i)].get();
    const char* name;
    float value;
    if (b != nullptr && b->GetNV(name, value)) kept.push_back(b);
  }
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), kNVRecordTag, kNVRecordVersion);
    w.PutUInt(static_cast<uint32_t>(kept.size()));
    for (RtSimBlk* b : kept) {
      const char* name = "";
      float value = 0.0f;
      b->GetNV(name, value);
      w.PutString(name);
      w.PutFloat(value);
    }
  }
  const char* error = nullptr;
  if (!writeBlobFile(nvName_.data(), stream->Data(), static_cast<Blob*>(stream.get())->Size(), &error)) {
    return fileFailure(error);
  }
  nvDirty_ = false;
  return rtStatusOk;
}

RTStatus DevSimRTImpl::ClearNV() {
  const char* error = nullptr;
  if (!deleteBlobFile(nvName_.data(), &error)) return fileFailure(error);
  nvDirty_ = true;
  return rtStatusOk;
}

// A missing, empty, unreadable or newer file leaves every value initial and
// the values unsaved, so the first save check writes them.
void DevSimRTImpl::loadNV() {
  nvDirty_ = true;
  const int32_t size = blobFileSize(nvName_.data());
  if (size <= 1) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const char* error = nullptr;
  const int32_t got = readBlobFile(nvName_.data(), bytes.data(), size, &error);
  if (got <= 1) return;
  BlobRef blob(bytes.data(), got);
  pStreamR record(&blob);
  if (record.IsEmpty() || record.Version() >= 102) return;
  uint32_t count = 0;
  if (record.ReadUInt(count) != 4) return;
  // A count no file of this size can hold is cut to what the bytes allow.
  const auto fits = static_cast<uint32_t>(record.Remaining() / kMinNVEntry);
  if (count > fits) count = fits;
  for (uint32_t k = 0; k < count; ++k) {
    char name[kMaxNVName + 1];
    float value = 0.0f;
    if (record.ReadString(name, sizeof name) == 0 || record.ReadFloat(value) != 4) break;
    const int32_t i = deviceDef_.isSet() ? deviceDef_->findBlock(name) : -1;
    if (i < 0 || i >= blockCount_) continue;
    RtSimBlk* b = blocks_[static_cast<size_t>(i)].get();
    if (b != nullptr && b->SetNV(value)) table_->Put(i, value);
  }
  nvDirty_ = false;
}
