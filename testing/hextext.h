// Intel HEX text for tests and benchmarks: single records, and a firmware
// image as 16-byte data records from address 0 (a shorter last one), an
// extended linear address record (type 04) at every 64 KB unless
// linearRecords is false (for images below 64 KB whose tests count lines),
// then the end-of-file record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One record: ':', count, address, type, data, checksum, line feed.
inline std::string intelHexRecord(int type, unsigned address, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address), static_cast<uint8_t>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
  std::string line = ":";
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    line += two;
  }
  return line + "\n";
}

// An address record of type 02 (segment) or 04 (linear) with its value.
inline std::string intelHexBase(int type, unsigned value) {
  return intelHexRecord(type, 0, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// 16-byte data records of bytes from the 16-bit offset on, no other record.
inline std::string intelHexData(unsigned offset, const std::vector<uint8_t>& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 16) {
    const size_t n = std::min<size_t>(16, bytes.size() - i);
    out += intelHexRecord(0, static_cast<unsigned>(offset + i),
                          std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(i + n)));
  }
  return out;
}

inline std::string intelHexText(const std::vector<uint8_t>& image, bool linearRecords = true) {
  std::string out;
  char buf[64];
  for (size_t a = 0; a < image.size(); a += 16) {
    if (linearRecords && a % 0x10000 == 0) {
      const auto upper = static_cast<unsigned>(a >> 16);
      std::snprintf(buf, sizeof buf, ":02000004%04X%02X\n", upper,
                    (0x100 - ((6 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
      out += buf;
    }
    const size_t n = std::min<size_t>(16, image.size() - a);
    unsigned sum = static_cast<unsigned>(n) + static_cast<unsigned>((a >> 8) & 0xFF) + static_cast<unsigned>(a & 0xFF);
    std::snprintf(buf, sizeof buf, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(a & 0xFFFF));
    out += buf;
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", image[a + i]);
      out += buf;
      sum += image[a + i];
    }
    std::snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out += buf;
  }
  return out + ":00000001FF\n";
}
