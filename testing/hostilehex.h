// The hostile Intel HEX set: whole, well-formed files that hold nothing a
// device can take, each to be refused before any device is touched. The
// reader refuses the first six itself. The last two hold a good image that
// reaches past 64 KB: a device whose boot loader names its pages by their
// byte address in 16 bits (the register variants) cannot take them, one
// that numbers its pages can.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/hextext.h"

struct HostileHexFile {
  std::string what;
  std::string text;
  // The reader's text for it; empty when the reader takes it.
  std::string reader;
  // The refusal for a register boot loader (the reader's text, or the one
  // naming the first page it cannot address).
  std::string registerLoader;
  // Where the data land when the reader takes the file.
  uint32_t lands = 0;
  std::vector<uint8_t> data;
};

// Sixteen pages of firmware bytes.
inline std::vector<uint8_t> hostileHexPayload() {
  std::vector<uint8_t> v(16 * 128);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 3 + 7);
  return v;
}

inline std::vector<HostileHexFile> hostileHexFiles() {
  const std::string eof = ":00000001FF\n";
  const std::vector<uint8_t> data = hostileHexPayload();
  const std::vector<uint8_t> lower(data.begin(), data.begin() + 1024), upper(data.begin() + 1024, data.end());
  const std::string outside = "Hex file is corrupt, line 2 holds data outside the device's 128 KB image";
  // The last page of an image of 16 pages from 0x10000: 527, at 0x10780.
  const std::string past64k =
      "Hex file is corrupt, its page 527 (at 0x10780) lies beyond what the device's boot loader can address";
  std::vector<uint8_t> big(0x10000, 0xFF);
  big.insert(big.end(), data.begin(), data.end());
  std::vector<HostileHexFile> files = {
      {"only the end-of-file record", eof, "Hex file is corrupt, it holds no data for the device", "", 0, {}},
      {"data at 0x08000000", intelHexBase(4, 0x0800) + intelHexData(0, data) + eof, outside, "", 0, {}},
      {"data above 128 KB", intelHexBase(4, 0x0002) + intelHexData(0, data) + eof, outside, "", 0, {}},
      {"upper half above 128 KB",
       intelHexBase(4, 0x0001) + intelHexData(0xFC00, lower) + intelHexBase(4, 0x0002) + intelHexData(0, upper) + eof,
       "Hex file is corrupt, line 67 holds data outside the device's 128 KB image", "", 0, {}},
      {"type-04 record without bytes", intelHexRecord(4, 0, {}) + intelHexData(0, data) + eof,
       "Hex file is corrupt, line 1 is an address record whose length is not 2", "", 0, {}},
      {"type-02 data above 128 KB", intelHexBase(2, 0x2000) + intelHexData(0, data) + eof, outside, "", 0, {}},
      {"type-02 data above 64 KB", intelHexBase(2, 0x1000) + intelHexData(0, data) + eof, "", past64k, 0x10000, data},
      {"image past 64 KB", intelHexText(big), "", past64k, 0, big},
  };
  for (HostileHexFile& f : files) {
    if (f.registerLoader.empty()) f.registerLoader = f.reader;
  }
  return files;
}
