/*
 * Keeps a frame in one block, a header of three little-endian words (start word, type, payload
 * length) with the payload right behind it. SHPBuffer owns the block and passes it on by move,
 * while shpRecieveBuffer has it filled through FrameAssembler. Once a header is in, acceptBody
 * judges the length and grows the block before the payload is taken. A length out of range turns
 * the frame into an error frame, and TakeFrame gives a complete frame away without copying its
 * payload.
 */
#include "qvtoolslib/shpframe.h"

#include <cstdio>
#include <cstring>
#include <new>

uint32_t shpReadU32(const uint8_t* p) {
  // Each byte is widened before its shift, because p[3] << 24 on a plain int could reach the sign
  // bit.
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

SHPBuffer::SHPBuffer(SHPBuffer&& other) noexcept
    : block_(other.block_), capacity_(other.capacity_), blockSize_(other.blockSize_) {
  // With a null block the moved-from buffer's destructor deletes nothing, so the block has one
  // owner.
  other.block_ = nullptr;
  other.capacity_ = 0;
  other.blockSize_ = 0;
}

SHPBuffer::~SHPBuffer() { delete[] block_; }

// Carries over the header alone, so payload bytes already in the old block are lost. On failure
// the old block and its sizes stay as they were.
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

namespace {

bool checkSHPHeader(const uint8_t* header, char* text, size_t size) {
  if (shpReadU32(header) == kSHPStartWord) return true;
  std::snprintf(text, size, "Bad SHP packet start word.");
  return false;
}

// The length as announced; the assembler judges its range.
int32_t shpBodyLength(const uint8_t* header) { return static_cast<int32_t>(shpReadU32(header + 8)); }

constexpr FrameFormat kSHPFormat = {kSHPHeaderSize, checkSHPHeader, shpBodyLength};

}  // namespace

shpRecieveBuffer::shpRecieveBuffer(int32_t capacity) : SHPBuffer(capacity), FrameAssembler(kSHPFormat) { track(); }

SHPBuffer shpRecieveBuffer::TakeFrame() {
  const int32_t length = IsComplete() ? Length() : -1;
  auto* fresh = length >= 0 ? new (std::nothrow) uint8_t[static_cast<size_t>(length) + kSHPHeaderSize] : nullptr;
  // Reached for an incomplete frame and also when no replacement block could be had; the caller
  // then gets a copy and this buffer keeps its block.
  if (fresh == nullptr) return SHPBuffer(static_cast<const SHPFrame&>(*this));
  std::memcpy(fresh, block_, kSHPHeaderSize);  // the header stays readable
  // The capacity handed on is the frame's length, not the room in the block;
  // SHPTransResultComplete reports it as the length.
  SHPBuffer taken(block_, length, blockSize_);
  block_ = fresh;
  capacity_ = length;
  blockSize_ = length + kSHPHeaderSize;
  fitted_ = true;
  track();
  return taken;
}

int32_t shpRecieveBuffer::ReadAheadRoom() { return State() == RecieveState::kEmpty ? capacity_ : 0; }

// Tells how many bytes read past the header belong to this frame's payload. With length 40, 60
// bytes ahead give 40 and 25 give 25. A length above capacity_ gives 0, since regrow would drop
// those bytes.
int32_t shpRecieveBuffer::AheadKept(int32_t n, int32_t ahead) {
  if (State() != RecieveState::kEmpty || n != kSHPHeaderSize || ahead <= 0) return 0;
  if (shpReadU32(block_) != kSHPStartWord) return 0;
  const int32_t length = shpBodyLength(block_);
  if (length < 0 || length > capacity_) return 0;
  return ahead < length ? ahead : length;
}

void shpRecieveBuffer::Reset() {
  headerRefused_ = false;
  FrameAssembler::Reset();
}

bool shpRecieveBuffer::acceptBody(int32_t length) {
  headerRefused_ = false;
  if (length < 0 || length > kSHPMaxPayload) {
    setError("Bad SHP packet size=%d", length);
    return makeErrorFrame();
  }
  // Slack enlarges the block but not capacity_; after a TakeFrame blocks are sized exactly.
  const int32_t slack = fitted_ ? 0 : kSHPGrowSlack;
  if (capacity_ < length && !regrow(length, length + kSHPHeaderSize + slack)) {
    setError("Out of memory for SHP packet size=%d", length);
    return false;
  }
  track();
  enterBody(length);
  return true;
}

// Turns the frame in hand into an error frame that carries the error text;
// the bytes the bad header announced are not skipped.
bool shpRecieveBuffer::makeErrorFrame() {
  // Counts the terminating null: "Bad SHP packet size=-1" has 22 characters, so the payload is 23
  // bytes.
  const int32_t length = static_cast<int32_t>(std::strlen(errorText_)) + 1;
  if (capacity_ < length && !regrow(length, length + kSHPHeaderSize)) return false;
  track();
  // The type the header gave goes with the frame that replaces it.
  refusedType_ = Type();
  headerRefused_ = true;
  shpWriteU32(block_ + 4, kSHPErrorType);
  shpWriteU32(block_ + 8, static_cast<uint32_t>(length));
  std::memcpy(block_ + kSHPHeaderSize, errorText_, static_cast<size_t>(length));
  complete(length + kSHPHeaderSize);
  return true;
}
