#include <array>
#include <cstddef>
#include <cstring>

#include "qvtoolslib/mbframe.h"

namespace {

// The reflected 0xA001 table; its low bytes are the serial-line table for
// the high-order CRC byte (0x00 0xC1 0x81 0x40 ...), its high bytes the
// table for the low-order byte (0x00 0xC0 0xC1 0x01 ...).
constexpr std::array<uint16_t, 256> makeCrcTable() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    t[static_cast<std::size_t>(i)] = c;
  }
  return t;
}

constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();

}  // namespace

uint8_t ModbusCrc::UpdateByte(uint8_t b) {
  const uint16_t t = kCrcTable[static_cast<uint8_t>(b ^ lo_)];
  lo_ = static_cast<uint8_t>((t & 0xFF) ^ hi_);
  hi_ = static_cast<uint8_t>(t >> 8);
  return hi_;
}

void ModbusCrc::Update(const uint8_t* bytes, int32_t n) {
  for (int32_t i = 0; i < n; ++i) UpdateByte(bytes[i]);
}

int32_t writeRtuFrame(uint8_t* out, int32_t limit, uint8_t address, const uint8_t* pdu, int32_t length) {
  if (pdu == nullptr || length < 0) length = 0;
  out[0] = address;
  if (length > 0) std::memcpy(out + 1, pdu, static_cast<size_t>(length));
  int32_t n = length + 1;
  if (n + 2 > limit) return n;
  ModbusCrc crc;
  crc.Update(out, n);
  out[n++] = static_cast<uint8_t>(crc.Value() & 0xFF);
  out[n++] = static_cast<uint8_t>(crc.Value() >> 8);
  return n;
}

bool rtuCrcMatches(const uint8_t* frame, int32_t length) {
  if (frame == nullptr || length < 2) return false;
  ModbusCrc crc;
  crc.Update(frame, length - 2);
  return crc.Value() == (frame[length - 2] | frame[length - 1] << 8);
}
