// Intel HEX text of a firmware image for tests and benchmarks: 16-byte
// data records from address 0 (a shorter last one), an extended linear
// address record (type 04) at every 64 KB unless linearRecords is false
// (for images below 64 KB whose tests count lines), then the end-of-file
// record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
