#include <cstring>

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/pstream.h"

void pStreamW::encodeHeader(uint8_t* out) const {
  storeLE32(out, static_cast<uint32_t>(tag_));
  storeLE32(out + 4, static_cast<uint32_t>(version_));
  storeLE32(out + 8, static_cast<uint32_t>(bodySize_));
}

int32_t pStreamW::PutString(const char* text) {
  if (text == nullptr) text = "";
  int32_t n = static_cast<int32_t>(std::strlen(text)) + 1;
  return PutInt(n) + Write(text, n);
}

int32_t pStreamW::PutInt(int32_t v) { return PutUInt(static_cast<uint32_t>(v)); }

int32_t pStreamW::PutUInt(uint32_t v) {
  uint8_t b[4];
  storeLE32(b, v);
  return Write(b, 4);
}

int32_t pStreamW::PutUShort(int32_t v) {
  uint8_t b[2];
  storeLE16(b, static_cast<uint16_t>(v));
  return Write(b, 2);
}

int32_t pStreamW::PutInt64(int64_t v) { return PutUInt64(static_cast<uint64_t>(v)); }

int32_t pStreamW::PutUInt64(uint64_t v) {
  uint8_t b[8];
  storeLE64(b, v);
  return Write(b, 8);
}

int32_t pStreamW::PutFloat(float v) { return PutUInt(floatBits(v)); }

int32_t pStreamW::PutDouble(double v) { return PutUInt64(doubleBits(v)); }

int32_t pStreamW::PutByte(int32_t v) {
  uint8_t b = static_cast<uint8_t>(v);
  return Write(&b, 1);
}

int32_t pStreamW::PutBlob(Blob* blob) {
  int32_t n = blob != nullptr ? blob->Size() : 0;
  int32_t r = PutInt(n);
  if (n > 0) r += Write(blob->Data(), n);
  return r;
}

// A child's body is the bytes the top record gained since the child's own
// header: children close before their parent is written again.
pStreamWChild::pStreamWChild(pStreamW& parent, int32_t tag, int32_t version) {
  tag_ = tag;
  version_ = version;
  root_ = rootOf(parent);
  if (root_ == nullptr) return;  // under an unopened writer: nothing is written
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  root_->pStreamWriter::Write(header, kRecordHeaderSize);
  bodyStart_ = root_->total_;
}

int64_t pStreamWChild::Size() { return root_ != nullptr ? root_->total_ - bodyStart_ : 0; }

int32_t pStreamWChild::Write(const void* bytes, int32_t n) {
  if (n <= 0 || root_ == nullptr) return 0;
  return root_->pStreamWriter::Write(bytes, n);
}

void pStreamWChild::WriteHeaderAt(const uint8_t* header, int64_t offset) {
  if (root_ != nullptr) root_->pStreamWriter::WriteHeaderAt(header, bodyStart_ + offset);
}

void pStreamWChild::Flush() {
  if (root_ == nullptr) return;
  bodySize_ = static_cast<int32_t>(Size());
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  root_->pStreamWriter::WriteHeaderAt(header, bodyStart_ - kRecordHeaderSize);
}

void pStreamWriter::Begin(bStream* stream, int32_t tag, int32_t version) {
  stream_ = stream;
  tag_ = tag;
  version_ = version;
  bodySize_ = 0;
  total_ = 0;
  if (stream_ == nullptr) return;
  root_ = this;
  headerPos_ = stream_->Position();
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  stream_->Write(header, kRecordHeaderSize);
}

int32_t pStreamWriter::Write(const void* bytes, int32_t n) {
  if (stream_ == nullptr || n <= 0) return 0;
  total_ += n;
  stream_->Write(bytes, n);
  return n;
}

void pStreamWriter::WriteHeaderAt(const uint8_t* header, int64_t offset) {
  if (stream_ == nullptr) return;
  stream_->Seek(headerPos_ + kRecordHeaderSize + offset);
  stream_->Write(header, kRecordHeaderSize);
  stream_->Seek(headerPos_ + kRecordHeaderSize + total_);
}

void pStreamWriter::Flush() {
  if (stream_ == nullptr) return;
  bodySize_ = static_cast<int32_t>(total_);
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  stream_->Seek(headerPos_);
  stream_->Write(header, kRecordHeaderSize);
  stream_->Seek(headerPos_ + kRecordHeaderSize + total_);
}
