// The controller command codes (function 0x46 sub-codes) the runtime's tests
// put on the wire and expect back, and the little-endian reads of the blobs
// the runtime writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t kIdentCmd = 0x03;
constexpr uint8_t kScanCmd = 0x04;
constexpr uint8_t kSetValueCmd = 0x05;
constexpr uint8_t kUploadCmd = 0x06;
constexpr uint8_t kOverrideCmd = 0x22;

// A controller's acknowledgement of a command.
inline const std::vector<uint8_t> kAck = {0x46, 'A'};

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
