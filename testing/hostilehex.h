// The hostile Intel HEX set: whole, well-formed files that hold nothing a
// device can take, each to be refused before any device is touched, and
// beside them the files that look like them and must be flashed. The
// reader refuses the rows with a reader text itself. Two rows hold a good
// image that reaches past 64 KB: a device whose boot loader names its
// pages by their byte address in 16 bits (the register variants) cannot
// take them, one that numbers its pages can. A PIC18 program as gpasm
// writes it, with the part's ID locations, configuration words and EEPROM
// data behind address records of 0x0020, 0x0030 and 0x00F0, loads with its
// program alone; the same file without the program is refused.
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
  const std::string outside = "Hex file line 2 holds program data beyond the device's 128 KB";
  const std::string noData = "Hex file holds no program data for the device";
  // The last page of an image of 16 pages from 0x10000: 527, at 0x10780.
  const std::string past64k =
      "The device's boot loader reaches only the first 64 KB and cannot reach page 527 (at 0x10780) of this HEX file";
  // gpasm -a inhx32 of a PIC18F8722 program (goto 4; movlw 0x55; bra -2
  // words) with config, __idlocs and de lines, and of those lines alone.
  const std::string pic18Beside =
      ":020000040020DA\n:0100000005FA\n:020000040030CA\n:06000100021F1EF38381C3\n"
      ":06000800FFC0FFE0FF4015\n:0200000400F00A\n:030000005156074F\n:00000001FF\n";
  const std::string pic18 = ":020000040000FA\n:0800000002EF00F0550EFED7DF\n" + pic18Beside;
  std::vector<uint8_t> big(0x10000, 0xFF);
  big.insert(big.end(), data.begin(), data.end());
  std::vector<HostileHexFile> files = {
      {"only the end-of-file record", eof, noData, "", 0, {}},
      // Far above the program's spaces: passed over, nothing left.
      {"data at 0x08000000", intelHexBase(4, 0x0800) + intelHexData(0, data) + eof, noData, "", 0, {}},
      {"data above 128 KB", intelHexBase(4, 0x0002) + intelHexData(0, data) + eof, outside, "", 0, {}},
      {"upper half above 128 KB",
       intelHexBase(4, 0x0001) + intelHexData(0xFC00, lower) + intelHexBase(4, 0x0002) + intelHexData(0, upper) + eof,
       "Hex file line 67 holds program data beyond the device's 128 KB", "", 0, {}},
      {"type-04 record without bytes", intelHexRecord(4, 0, {}) + intelHexData(0, data) + eof,
       "Hex file is corrupt, line 1 is an address record whose length is not 2", "", 0, {}},
      {"type-02 data above 128 KB", intelHexBase(2, 0x2000) + intelHexData(0, data) + eof, outside, "", 0, {}},
      {"type-02 data above 64 KB", intelHexBase(2, 0x1000) + intelHexData(0, data) + eof, "", past64k, 0x10000, data},
      {"image past 64 KB", intelHexText(big), "", past64k, 0, big},
      {"gpasm PIC18 program with config and EEPROM data", pic18, "", "", 0,
       {0x02, 0xEF, 0x00, 0xF0, 0x55, 0x0E, 0xFE, 0xD7}},
      {"gpasm config and EEPROM data only", ":020000040000FA\n" + pic18Beside, noData, "", 0, {}},
  };
  for (HostileHexFile& f : files) {
    if (f.registerLoader.empty()) f.registerLoader = f.reader;
  }
  return files;
}
