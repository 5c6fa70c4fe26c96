// PIC18F8722 firmware as gputils' assembler writes it (gpasm -a inhx32):
// a program whose file also carries the part's configuration words
// (0x300000), ID locations (0x200000) and EEPROM data (0xF00000), as every
// firmware file of the family does, and a file of only those three. The
// program's flash is given here from the instruction set's encodings, not
// read back from the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Program memory: goto at 0, a loop at 0x100, bytes across the page
// boundary at 0x200 and four bytes at 0x800: five pages of seventeen hold
// data.
inline const char* const kPic18Program = R"(        list    p=18f8722
        config  OSC = HS, WDT = OFF, LVP = OFF
        __idlocs 0x200000, 0x5
        org     0x0000
        goto    main
        org     0x0100
main:   movlw   0x55
        bra     main
        org     0x01FC
        db      0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88
        org     0x0800
        db      0x12, 0x34, 0x56, 0x78
        org     0xF00000
        de      "QV", 0x07
        end
)";

// The same configuration, ID and EEPROM lines without a program.
inline const char* const kPic18ConfigOnly = R"(        list    p=18f8722
        config  OSC = HS, WDT = OFF, LVP = OFF
        __idlocs 0x200000, 0x5
        org     0xF00000
        de      "QV", 0x07
        end
)";

// kPic18Program's 128 KB of flash, 0xFF where it puts nothing. Words are
// stored low byte first.
inline std::vector<uint8_t> pic18ProgramFlash() {
  std::vector<uint8_t> flash(0x20000, 0xFF);
  const struct {
    uint32_t at;
    std::vector<uint8_t> bytes;
  } parts[] = {
      {0x0000, {0x80, 0xEF, 0x00, 0xF0}},  // goto 0x100: EF80 F000 (word address 0x80)
      {0x0100, {0x55, 0x0E, 0xFE, 0xD7}},  // movlw 0x55: 0E55; bra -2 words: D7FE
      {0x01FC, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {0x0800, {0x12, 0x34, 0x56, 0x78}},
  };
  for (const auto& p : parts) {
    for (size_t i = 0; i < p.bytes.size(); ++i) flash[p.at + i] = p.bytes[i];
  }
  return flash;
}

// Whether gpasm can be run.
inline bool haveGpasm() { return std::system("gpasm -v >/dev/null 2>&1") == 0; }

// Assembles source into folder/<name>.hex; its path, or empty when gpasm
// is missing or refuses the source.
inline std::string gpasmHex(const std::string& folder, const std::string& name, const char* source) {
  const std::string asmPath = folder + "/" + name + ".asm";
  const std::string hexPath = folder + "/" + name + ".hex";
  FILE* f = std::fopen(asmPath.c_str(), "w");
  if (f == nullptr) return {};
  std::fputs(source, f);
  std::fclose(f);
  const std::string cmd = "gpasm -a inhx32 -o " + hexPath + " " + asmPath + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 ? hexPath : std::string();
}
