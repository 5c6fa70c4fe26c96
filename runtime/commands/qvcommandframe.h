// QVCommandFrame: the request PDU of one controller command (function code
// 70). It starts 0x46 and the command byte; the command's parameters follow
// as bytes, byte runs or big-endian words. The transport adds the device
// address and the framing. Built on the stack, one per request.
#pragma once

#include <cstdint>

class QVCommandFrame {
 public:
  static constexpr int32_t kSize = 508;
  static constexpr uint8_t kFunction = 0x46;

  // An empty frame, for a plain Modbus request.
  QVCommandFrame() = default;
  // 0x46 and the command byte.
  explicit QVCommandFrame(uint8_t command);

  // Each appender refuses (false, frame unchanged) what would pass the
  // 508 bytes.
  bool AddByte(uint8_t b);
  bool AddBytes(const uint8_t* bytes, int32_t count);
  bool AddWord(uint16_t w);  // most significant byte first

  const uint8_t* Data() const { return bytes_; }
  int32_t Length() const { return length_; }

 private:
  uint8_t bytes_[kSize] = {};
  int32_t length_ = 0;
};
