// SHP frames: a 12-byte little-endian header {u32 start word 0x76E6D291,
// u32 message type, i32 payload length 0..2,000,000} and the payload.
// Type 2 is the error frame: a zero-terminated text whose length counts
// the zero.
#pragma once

#include <cstdint>

#include "qvtoolslib/recievebuffer.h"

constexpr uint32_t kSHPStartWord = 0x76E6D291u;
constexpr int32_t kSHPHeaderSize = 12;
constexpr int32_t kSHPMaxPayload = 2000000;
constexpr uint32_t kSHPErrorType = 2;
// Slack added when a frame outgrows the block, so that a run of slightly
// larger frames does not reallocate each time.
constexpr int32_t kSHPGrowSlack = 50000;

// Little-endian field access of an SHP header.
uint32_t shpReadU32(const uint8_t* p);
void shpWriteU32(uint8_t* p, uint32_t v);
// Writes a frame header at p.
void shpWriteHeader(uint8_t* p, uint32_t type, int32_t length);

// A frame as one block of bytes (header then payload).
class SHPFrame {
 public:
  virtual ~SHPFrame() = default;
  virtual const uint8_t* FrameBytes() const = 0;
  uint32_t StartWord() const { return shpReadU32(FrameBytes()); }
  uint32_t Type() const { return shpReadU32(FrameBytes() + 4); }
  int32_t Length() const { return static_cast<int32_t>(shpReadU32(FrameBytes() + 8)); }
  const uint8_t* Payload() const { return FrameBytes() + kSHPHeaderSize; }
};

// Owns a frame block of capacity + 12 bytes.
class SHPBuffer : public SHPFrame {
 public:
  // An empty frame: start word, type 0, length 0. A capacity below 0
  // counts as 0.
  explicit SHPBuffer(int32_t capacity);
  // A copy of a whole frame (header and length payload bytes); a length
  // outside 0..2,000,000 copies the header alone.
  explicit SHPBuffer(const SHPFrame& frame);
  // Takes the other's block; the other is left without one.
  SHPBuffer(SHPBuffer&& other) noexcept;
  ~SHPBuffer() override;
  SHPBuffer(const SHPBuffer&) = delete;
  SHPBuffer& operator=(const SHPBuffer&) = delete;
  SHPBuffer& operator=(SHPBuffer&&) = delete;

  const uint8_t* FrameBytes() const override { return block_; }
  int32_t Capacity() const { return capacity_; }
  int32_t BlockSize() const { return blockSize_; }
  // False when the block is missing (memory ran out).
  bool IsValid() const { return block_ != nullptr; }

 protected:
  // Replaces the block by one of blockSize bytes, keeping the header.
  bool regrow(int32_t capacity, int32_t blockSize);

  uint8_t* block_ = nullptr;
  int32_t capacity_ = 0;
  int32_t blockSize_ = 0;

 private:
  friend class shpRecieveBuffer;
  // Adopts a block of blockSize bytes with capacity payload bytes of room.
  SHPBuffer(uint8_t* block, int32_t capacity, int32_t blockSize)
      : block_(block), capacity_(capacity), blockSize_(blockSize) {}
};

// Assembles one SHP frame from a byte stream. The block survives Reset, so
// the last frame's header stays readable until the next header arrives.
class shpRecieveBuffer : public SHPBuffer, public FrameAssembler {
 public:
  explicit shpRecieveBuffer(int32_t capacity);

  // Hands the complete frame's block to the caller, with the frame's
  // length as its capacity, and goes on with a block of the same size for
  // a next frame of the same kind; from then on each block is sized to its
  // frame, since each goes to its taker. Without a complete frame, or when
  // memory runs out, a copy.
  SHPBuffer TakeFrame();

  // Before a header: the payload room, where a read may bring the body
  // along with its header.
  int32_t ReadAheadRoom() override;
  // The body bytes that came along, when the header is sound and the body
  // fits the room.
  int32_t AheadKept(int32_t n, int32_t ahead) override;
  void Reset() override;

  // The frame in hand is the error frame that stands for a header whose
  // length no frame can have; RefusedType is the type that header gave.
  bool HeaderRefused() const { return headerRefused_; }
  uint32_t RefusedType() const { return refusedType_; }

 private:
  bool acceptBody(int32_t bodyLength) override;
  bool makeErrorFrame();
  void track() { frame_ = block_; }

  bool fitted_ = false;  // blocks are sized to their frames
  bool headerRefused_ = false;
  uint32_t refusedType_ = 0;
};
