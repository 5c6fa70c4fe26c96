// Program images and files for the field utility's tests: a header with
// the identification at 24 and the block table behind it, the format
// version at byte 23, an empty password and an empty input table at the end
// (so the image is whole).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "model/fncblkdef.h"

namespace uploadfix {

constexpr int kIdentAt = 24;
constexpr int kTableAt = kIdentAt + 65;
constexpr int kRecordSize = 8;

inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// size bytes (at least kTableAt + 1), format version, program and
// configuration times.
inline std::vector<uint8_t> image(size_t size, uint8_t format, uint32_t programTime = 0x11111111,
                                  uint32_t configTime = 0x22222222) {
  std::vector<uint8_t> b(size, 0);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7);
  b[2] = kIdentAt;
  b[3] = 0;
  b[4] = kTableAt;
  b[5] = 0;
  b[6] = kRecordSize;
  b[23] = format;
  put32(b, kIdentAt, programTime);
  put32(b, kIdentAt + 4, configTime);
  b[kIdentAt + 48] = 0;
  b[kIdentAt + 49] = 0;
  for (int i = 0; i < 9; ++i) b[kIdentAt + 52 + i] = 0xFF;  // no password
  // A whole image: no inputs, the input table (the last section) ending at
  // the last byte, the header's length rounded up to 128.
  const size_t inputsAt = kIdentAt + (format >= 17 ? 61 : 60);
  if (inputsAt < size) b[inputsAt] = 0;
  b[15] = static_cast<uint8_t>(size);
  b[16] = static_cast<uint8_t>(size >> 8);
  b[17] = 2;
  const size_t rounded = (size + 127) / 128 * 128;
  b[18] = static_cast<uint8_t>(rounded);
  b[19] = static_cast<uint8_t>(rounded >> 8);
  return b;
}

inline int32_t typeWhere(bool digital) {
  for (int32_t t = 0; t < 256; ++t)
    if (isDigitalType(t) == digital) return t;
  return 0;
}

struct Block {
  bool digital;
  bool slot;
};

// An image whose table holds the blocks.
inline std::vector<uint8_t> programImage(const std::vector<Block>& blocks, uint8_t format = 12) {
  std::vector<uint8_t> b = image(kTableAt + 1 + blocks.size() * kRecordSize + 4, format);
  b[kIdentAt + 48] = static_cast<uint8_t>(blocks.size());
  int digital = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    uint8_t* r = b.data() + kTableAt + 1 + i * kRecordSize;
    r[0] = static_cast<uint8_t>(typeWhere(blocks[i].digital));
    r[6] = blocks[i].slot ? static_cast<uint8_t>(i) : 0xFF;
    r[7] = blocks[i].slot ? 0 : 0xFF;
    digital += blocks[i].digital ? 1 : 0;
  }
  b[kIdentAt + 49] = static_cast<uint8_t>(digital);
  return b;
}

// Hexadecimal text, 64 bytes a line, CR LF between lines.
inline std::string hexText(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 64 == 0) text += "\r\n";
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace uploadfix
