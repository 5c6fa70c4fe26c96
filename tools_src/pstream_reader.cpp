/*
 * Reads nested records, whose header holds tag, version and body length at bytes 0, 4 and 8,
 * little-endian, with the body behind it. Load fills a top-level reader from a stream or blob;
 * children are then opened from it one after the other, each moving its parent on. The fixed-size
 * reads take a value at position_ and return its size, or 0 when it does not fit. Only a reader
 * loaded from a stream owns its bytes; the others point into their blob or parent, whose bytes
 * must stay alive.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/pstream.h"

void pStreamR::makeEmpty() {
  buffer_.reset();
  body_ = nullptr;
  tag_ = version_ = length_ = position_ = 0;
}

// Views a record whose header starts at `record` with `available` bytes
// behind it (header included). A record that does not fit is the empty one.
bool pStreamR::view(const uint8_t* record, int64_t available) {
  if (available < kRecordHeaderSize) return false;
  int32_t length = static_cast<int32_t>(loadLE32(record + 8));
  // No member changes until both checks have passed, so a false return leaves the reader as it
  // was.
  if (length < 0 || static_cast<int64_t>(length) > available - kRecordHeaderSize) return false;
  tag_ = static_cast<int32_t>(loadLE32(record));
  version_ = static_cast<int32_t>(loadLE32(record + 4));
  length_ = length;
  body_ = record + kRecordHeaderSize;
  position_ = 0;
  return true;
}

void pStreamR::Load(bStream* stream) {
  makeEmpty();
  if (stream == nullptr) return;
  uint8_t header[kRecordHeaderSize];
  int64_t start = stream->Position();
  int64_t remaining = stream->Size() - start;
  if (remaining < kRecordHeaderSize) return;
  // Peek leaves the stream where it stands, so the returns before the Read below leave it at start
  // as well.
  stream->Peek(header, kRecordHeaderSize);
  int32_t length = static_cast<int32_t>(loadLE32(header + 8));
  if (length < 0 || static_cast<int64_t>(length) > remaining - kRecordHeaderSize) return;
  int32_t total = length + kRecordHeaderSize;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(total)]);
  if (!bytes) return;
  stream->Read(bytes.get(), total);
  if (stream->Position() - start != total) {
    stream->Seek(start);
    return;
  }
  buffer_ = std::move(bytes);
  view(buffer_.get(), total);
}

void pStreamR::Load(Blob* blob) {
  makeEmpty();
  if (blob == nullptr || blob->Data() == nullptr) return;
  if (!view(blob->Data(), blob->Size())) makeEmpty();
}

// The child moves its parent past the whole child at once; a child that does
// not fit in what remains of its parent is empty and the parent moves to its end.
pStreamR::pStreamR(pStreamR& parent) {
  if (parent.body_ == nullptr) return;
  const uint8_t* record = parent.body_ + parent.position_;
  if (view(record, parent.Remaining())) {
    // length_ is the child's own by now, set by view: a child with a body of 20 bytes moves the
    // parent by the header and 20.
    parent.position_ += kRecordHeaderSize + length_;
  } else {
    makeEmpty();
    parent.position_ = parent.length_;
  }
}

int32_t pStreamR::ReadBytes(void* buffer, int32_t n) {
  // All or nothing: with 3 bytes left, a read of 4 copies nothing and keeps position_, and the
  // fixed-size reads built on this then leave their output unchanged.
  if (n < 0 || Remaining() < n || body_ == nullptr) return 0;
  if (n > 0) std::memcpy(buffer, body_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int32_t pStreamR::ReadBool(bool& v) {
  uint8_t b;
  if (ReadBytes(&b, 1) != 1) return 0;
  v = b != 0;
  return 1;
}

int32_t pStreamR::ReadShort(int16_t& v) {
  uint16_t u;
  if (ReadUShort(u) != 2) return 0;
  v = static_cast<int16_t>(u);
  return 2;
}

int32_t pStreamR::ReadUShort(uint16_t& v) {
  uint8_t b[2];
  if (ReadBytes(b, 2) != 2) return 0;
  v = loadLE16(b);
  return 2;
}

int32_t pStreamR::ReadInt(int32_t& v) {
  uint32_t u;
  if (ReadUInt(u) != 4) return 0;
  v = static_cast<int32_t>(u);
  return 4;
}

int32_t pStreamR::ReadUInt(uint32_t& v) {
  uint8_t b[4];
  if (ReadBytes(b, 4) != 4) return 0;
  v = loadLE32(b);
  return 4;
}

int32_t pStreamR::ReadFloat(float& v) {
  uint32_t u;
  if (ReadUInt(u) != 4) return 0;
  v = bitsFloat(u);
  return 4;
}

int32_t pStreamR::ReadInt64(int64_t& v) {
  uint64_t u;
  if (ReadUInt64(u) != 8) return 0;
  v = static_cast<int64_t>(u);
  return 8;
}

int32_t pStreamR::ReadUInt64(uint64_t& v) {
  uint8_t b[8];
  if (ReadBytes(b, 8) != 8) return 0;
  v = loadLE64(b);
  return 8;
}

int32_t pStreamR::ReadDouble(double& v) {
  uint64_t u;
  if (ReadUInt64(u) != 8) return 0;
  v = bitsDouble(u);
  return 8;
}

int32_t pStreamR::ReadString(char* buffer, int32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  int32_t n;
  if (ReadInt(n) != 4) return 0;
  if (n < 0 || n > Remaining() || Remaining() == 0) return 0;
  int32_t k = (buffer != nullptr && size > 0) ? std::min(n, size - 1) : 0;
  if (k > 0) std::memcpy(buffer, body_ + position_, static_cast<size_t>(k));
  if (buffer != nullptr && size > 0) buffer[k] = '\0';
  // The whole text is passed over even when the buffer holds less: with n = 10 and size = 5, 4
  // characters are copied, position_ moves by 10 and the result is 8.
  position_ += n;
  return k + 4;
}

int32_t pStreamR::ReadBlob(CountedPtr<Blob>& out) {
  int32_t n = 0;
  bool hadLength = ReadInt(n) == 4;
  // A length beyond the body is cut to what is left, where ReadString gives up: 100 with 30 bytes
  // left makes a blob of 30 and the result 34. A negative length makes an empty blob.
  int32_t k = std::clamp(n, 0, Remaining());
  out.reset(newBlobImpl(k));
  if (out.isSet() && k > 0) std::memcpy(out->Data(), body_ + position_, static_cast<size_t>(k));
  position_ += k;
  return hadLength ? 4 + k : 0;
}

int32_t pStreamR::Skip(int32_t n) {
  int32_t k = std::clamp(n, 0, Remaining());
  position_ += k;
  return k;
}

int32_t loadStatRecordA(pStreamR& r, StatRecordA& out) {
  int32_t n = r.ReadChar(out.valid) + r.ReadUInt(out.word);
  // A value that no longer fits adds 0 and keeps what it held, so a sum below the full size shows
  // that the record ended early.
  for (int32_t& v : out.values) n += r.ReadInt(v);
  return n + r.ReadDouble(out.number);
}

int32_t loadStatRecordB(pStreamR& r, StatRecordB& out) {
  return r.ReadChar(out.valid) + r.ReadInt(out.first) + r.ReadInt(out.second) + r.ReadUInt(out.word) +
         r.ReadDouble(out.number);
}
