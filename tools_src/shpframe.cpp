#include "qvtoolslib/shpframe.h"

#include <cstdio>
#include <cstring>
#include <new>

uint32_t shpReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void shpWriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void shpWriteHeader(uint8_t* p, uint32_t type, int32_t length) {
  shpWriteU32(p, kSHPStartWord);
  shpWriteU32(p + 4, type);
  shpWriteU32(p + 8, static_cast<uint32_t>(length));
}

SHPBuffer::SHPBuffer(int32_t capacity) {
  if (capacity < 0) capacity = 0;
  block_ = new (std::nothrow) uint8_t[static_cast<size_t>(capacity) + kSHPHeaderSize];
  if (block_ == nullptr) return;
  capacity_ = capacity;
  blockSize_ = capacity + kSHPHeaderSize;
  shpWriteHeader(block_, 0, 0);
}

SHPBuffer::SHPBuffer(const SHPFrame& frame) {
  int32_t length = frame.Length();
  if (length < 0 || length > kSHPMaxPayload) length = 0;
  block_ = new (std::nothrow) uint8_t[static_cast<size_t>(length) + kSHPHeaderSize];
  if (block_ == nullptr) return;
  capacity_ = length;
  blockSize_ = length + kSHPHeaderSize;
  std::memcpy(block_, frame.FrameBytes(), static_cast<size_t>(blockSize_));
}

SHPBuffer::~SHPBuffer() { delete[] block_; }

bool SHPBuffer::regrow(int32_t capacity, int32_t blockSize) {
  auto* b = new (std::nothrow) uint8_t[static_cast<size_t>(blockSize)];
  if (b == nullptr) return false;
  std::memcpy(b, block_, kSHPHeaderSize);
  delete[] block_;
  block_ = b;
  capacity_ = capacity;
  blockSize_ = blockSize;
  return true;
}

shpRecieveBuffer::shpRecieveBuffer(int32_t capacity) : SHPBuffer(capacity) { errorText_[0] = '\0'; }

void shpRecieveBuffer::Reset() {
  state_ = kRecieveEmpty;
  count_ = 0;
}

int32_t shpRecieveBuffer::BytesWanted() {
  switch (state_) {
    case kRecieveEmpty: return kSHPHeaderSize;
    case kRecieveHeader: return kSHPHeaderSize - count_;
    case kRecieveBody: return Length() + kSHPHeaderSize - count_;
    default: return 0;
  }
}

bool shpRecieveBuffer::Add(int32_t n) {
  if (state_ == kRecieveComplete) {
    std::snprintf(errorText_, sizeof errorText_, "Attempt to add data to completed buffer.");
    return false;
  }
  if (state_ < kRecieveEmpty || state_ > kRecieveComplete || block_ == nullptr) {
    std::snprintf(errorText_, sizeof errorText_, "Undefined buffer state.");
    return false;
  }
  if (n < 0 || n > BytesWanted()) {
    std::snprintf(errorText_, sizeof errorText_, "Receive count %d out of range.", n);
    return false;
  }
  if (state_ == kRecieveBody) {
    count_ += n;
    if (count_ == Length() + kSHPHeaderSize) state_ = kRecieveComplete;
    return true;
  }
  count_ = state_ == kRecieveEmpty ? n : count_ + n;
  if (count_ == kSHPHeaderSize) return checkHeader();
  state_ = kRecieveHeader;
  return true;
}

bool shpRecieveBuffer::checkHeader() {
  if (StartWord() != kSHPStartWord) {
    std::snprintf(errorText_, sizeof errorText_, "Bad SHP packet start word.");
    return false;
  }
  const int32_t length = Length();
  if (length < 0 || length > kSHPMaxPayload) {
    std::snprintf(errorText_, sizeof errorText_, "Bad SHP packet size=%d", length);
    return makeErrorFrame();
  }
  if (capacity_ < length && !regrow(length, length + kSHPHeaderSize + kSHPGrowSlack)) {
    std::snprintf(errorText_, sizeof errorText_, "Out of memory for SHP packet size=%d", length);
    return false;
  }
  state_ = length > 0 ? kRecieveBody : kRecieveComplete;
  return true;
}

// Turns the frame in hand into an error frame that carries the error text;
// the bytes the bad header announced are not skipped.
bool shpRecieveBuffer::makeErrorFrame() {
  const int32_t length = static_cast<int32_t>(std::strlen(errorText_)) + 1;
  if (capacity_ < length && !regrow(length, length + kSHPHeaderSize)) return false;
  shpWriteU32(block_ + 4, kSHPErrorType);
  shpWriteU32(block_ + 8, static_cast<uint32_t>(length));
  std::memcpy(block_ + kSHPHeaderSize, errorText_, static_cast<size_t>(length));
  count_ = length + kSHPHeaderSize;
  state_ = kRecieveComplete;
  return true;
}
