// Wire helpers the emulated device and its boot loader share.
#pragma once

#include <cstdint>

namespace emuwire {

// The controller command function code of the device line.
inline constexpr uint8_t kCommand = 0x46;

// A big-endian 16-bit field of a Modbus PDU.
inline uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace emuwire
