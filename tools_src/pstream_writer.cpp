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

pStreamWChild::pStreamWChild(pStreamW& parent, int32_t tag, int32_t version) : parent_(parent) {
  tag_ = tag;
  version_ = version;
  headerPos_ = parent.Size();
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  parent_.Write(header, kRecordHeaderSize);
}

int32_t pStreamWChild::Write(const void* bytes, int32_t n) {
  if (n <= 0) return 0;
  bodySize_ += n;
  return parent_.Write(bytes, n);
}

void pStreamWChild::WriteHeaderAt(const uint8_t* header, int64_t offset) {
  parent_.WriteHeaderAt(header, offset + headerPos_ + kRecordHeaderSize);
}

void pStreamWChild::Flush() {
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  parent_.WriteHeaderAt(header, headerPos_);
}

void pStreamWriter::Begin(bStream* stream, int32_t tag, int32_t version) {
  stream_ = stream;
  tag_ = tag;
  version_ = version;
  bodySize_ = 0;
  if (stream_ == nullptr) return;
  headerPos_ = stream_->Position();
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  stream_->Write(header, kRecordHeaderSize);
}

int32_t pStreamWriter::Write(const void* bytes, int32_t n) {
  if (stream_ == nullptr || n <= 0) return 0;
  bodySize_ += n;
  stream_->Write(bytes, n);
  return n;
}

void pStreamWriter::WriteHeaderAt(const uint8_t* header, int64_t offset) {
  if (stream_ == nullptr) return;
  stream_->Seek(headerPos_ + kRecordHeaderSize + offset);
  stream_->Write(header, kRecordHeaderSize);
  stream_->Seek(headerPos_ + kRecordHeaderSize + bodySize_);
}

void pStreamWriter::Flush() {
  if (stream_ == nullptr) return;
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  stream_->Seek(headerPos_);
  stream_->Write(header, kRecordHeaderSize);
  stream_->Seek(headerPos_ + kRecordHeaderSize + bodySize_);
}
