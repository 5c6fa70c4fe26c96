// Growable memory block beneath the in-memory streams.
#pragma once

#include <cstdint>
#include <vector>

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

class vMemoryImpl : public vMemory {
 public:
  vMemoryImpl() : bytes_(4096, 0) {}
  uint8_t* Data() override { return bytes_.data(); }
  void ExtendTo(int64_t n) override;
  int64_t Capacity() override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};
