// Growable memory block beneath the in-memory streams.
#pragma once

#include <cstdint>

// The largest block: 4096 quadrupled up to 67,108,864 bytes.
constexpr int64_t kMaxGrowableBytes = 67108864;

class vMemory {
 public:
  virtual ~vMemory() = default;
  virtual uint8_t* Data() = 0;
  // Makes the block at least n bytes long; new bytes are zero.
  // Throws ToolsException when n exceeds the limit or memory runs out.
  virtual void ExtendTo(int64_t n) = 0;
  virtual int64_t Capacity() = 0;
};

// The block comes zeroed from the allocator (large blocks as fresh pages
// that the system zeroes when first touched), so growing writes no zeros
// of its own and never touches the pages a stream does not reach.
class vMemoryImpl : public vMemory {
 public:
  vMemoryImpl();
  ~vMemoryImpl() override;
  vMemoryImpl(const vMemoryImpl&) = delete;
  vMemoryImpl& operator=(const vMemoryImpl&) = delete;
  uint8_t* Data() override { return bytes_; }
  void ExtendTo(int64_t n) override;
  int64_t Capacity() override { return length_; }

 private:
  uint8_t* bytes_;
  int64_t length_ = 0;
};
