// Little-endian field writer and bounds-checked reader used by the resource
// formats (compact templates and the appended resource section).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ResWriter {
 public:
  explicit ResWriter(std::vector<uint8_t>& out) : out_(out) {}
  void u8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
  }
  void i16(int v) { u16(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v)))); }
  void i32(int v) { u32(static_cast<uint32_t>(v)); }
  // A text of at most 65535 bytes: u16 length, then the bytes.
  void str(const std::string& s) {
    size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    u16(static_cast<uint32_t>(n));
    out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }

 private:
  std::vector<uint8_t>& out_;
};

// Every read checks the remaining length first; after the first failed read
// the reader stays failed and returns zeros.
class ResReader {
 public:
  ResReader(const uint8_t* data, size_t size) : p_(data), left_(data ? size : 0) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return ok_ && left_ == 0; }
  size_t left() const { return left_; }
  uint32_t u8() { return take(1) ? p_[-1] : 0; }
  uint32_t u16() {
    if (!take(2)) return 0;
    return static_cast<uint32_t>(p_[-2]) | (static_cast<uint32_t>(p_[-1]) << 8);
  }
  uint32_t u32() {
    uint32_t lo = u16();
    uint32_t hi = u16();
    return lo | (hi << 16);
  }
  uint64_t u64() {
    uint64_t lo = u32();
    uint64_t hi = u32();
    return lo | (hi << 32);
  }
  int i16() { return static_cast<int16_t>(static_cast<uint16_t>(u16())); }
  int i32() { return static_cast<int32_t>(u32()); }
  std::string str() {
    uint32_t n = u16();
    if (!take(n)) return std::string();
    return std::string(reinterpret_cast<const char*>(p_ - n), n);
  }

 private:
  bool take(size_t n) {
    if (!ok_ || n > left_) {
      ok_ = false;
      left_ = 0;
      return false;
    }
    p_ += n;
    left_ -= n;
    return true;
  }
  const uint8_t* p_;
  size_t left_;
  bool ok_ = true;
};

}  // namespace platform
