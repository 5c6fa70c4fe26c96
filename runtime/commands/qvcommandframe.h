// The controller command set's vocabulary: the commands, their reply codes
// and QVCommandFrame, the request PDU of one command (function code 70). A
// frame starts 0x46 and the command byte; the command's parameters follow
// as bytes, byte runs or big-endian words. The transport adds the device
// address and the framing. Built on the stack, one per request.
#pragma once

#include <cstdint>

// The command byte after 0x46.
enum class QVCommand : uint8_t {
  kIdentScan = 0x03,
  kDevScan = 0x04,
  kSetValue = 0x05,
  kProgramUpload = 0x06,
  kDeviceReset = 0x08,
  kPreConfig = 0x0A,
  kAddressChange = 0x0B,
  kSetISPMode = 0x0C,
  kBroadcastValue = 0x0D,  // a block value to every device (address 0)
  kSetModbusMode = 0x0E,
  kReadClock = 0x10,
  kWriteClock = 0x11,
  kDevScan2 = 0x13,  // piece 0; piece n is 0x13 + n
  kSetVDDMode = 0x20,
  kWriteManOverride = 0x21,
  kScanManualOverride = 0x22,
  kClearNV = 0x23,
};

// The reply code (byte 1 of a reply) each command expects.
enum class QVReplyCode : uint8_t {
  kAccepted = 'A',  // the acknowledge of a command without data
  kRefused = 'B',
  kIdentScan = 67,
  kDevScan = 68,
  kPreConfig = 69,
  kDevScan2 = 70,  // piece 0; piece n is 70 + n
  kScanManualOverride = 83,
};

// "DevScan2" piece n: its command and its reply code.
constexpr QVCommand devScan2Command(int32_t n) {
  return static_cast<QVCommand>(static_cast<int32_t>(QVCommand::kDevScan2) + n);
}
constexpr QVReplyCode devScan2ReplyCode(int32_t n) {
  return static_cast<QVReplyCode>(static_cast<int32_t>(QVReplyCode::kDevScan2) + n);
}

class QVCommandFrame {
 public:
  static constexpr int32_t kSize = 508;
  static constexpr uint8_t kFunction = 0x46;

  // An empty frame, for a plain Modbus request.
  QVCommandFrame() = default;
  // 0x46 and the command byte.
  explicit QVCommandFrame(QVCommand command);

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

// Whether a request PDU is that controller command, whatever follows the
// command byte.
bool isCommandFrame(const uint8_t* pdu, int32_t length, QVCommand command);
