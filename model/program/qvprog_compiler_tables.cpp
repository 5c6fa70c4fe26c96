// Hardware port codes of both image families by device type, and the
// seven-segment label codes.
#include <cstring>
#include <initializer_list>

#include "model/program/qvprog_compiler.h"
#include "model/program/qvprog_family.h"

namespace {

// Channels first..last map to codes from code on.
struct PortRange {
  // Both bounds count, so a single channel has first equal to last.
  int32_t first;
  int32_t last;
  // The code of channel first; later channels count up from it, so {5, 12, 11} gives channel 7 the
  // code 13.
  int32_t code;
};
using Ports = std::initializer_list<PortRange>;

// Rows are tried in order and the first that holds the channel decides, so an overlapping later
// row has no effect on the shared channels. A channel in no row gives 0, a code that no row in
// these tables yields.
int32_t portOf(Ports table, int32_t channel) {
  for (const PortRange& r : table) {
    if (channel >= r.first && channel <= r.last) return r.code + (channel - r.first);
  }
  return 0;
}

// Codes fall here as channels 2 to 8 rise, and a range can only count upwards, so each channel
// needs a row of its own.
const Ports kAI8 = {{0, 0, 3}, {2, 2, 17}, {3, 3, 16}, {4, 4, 15}, {5, 5, 14},
                    {6, 6, 13}, {7, 7, 12}, {8, 8, 11}, {20, 20, 18}};
const Ports kAI9 = {{5, 12, 11}};
// Together the four banks fill codes 11 to 42 without a gap, but the second bank takes the lowest
// ones: channel 18 gives 11, channel 5 gives 19.
const Ports kAI13 = {{5, 12, 19}, {18, 25, 11}, {28, 35, 27}, {40, 47, 35}};
const Ports kAI15 = {{0, 7, 11}, {13, 13, 3}};
const Ports kAI16 = {{0, 9, 11}};
const Ports kAI17 = {{0, 0, 3}, {6, 13, 11}};
const Ports kAI18 = {{2, 14, 11}};
// Channels 3 and 4 share code 1, so a code cannot be turned back into its channel.
const Ports kAIOther = {{0, 0, 3}, {2, 2, 2}, {3, 3, 1}, {4, 4, 1}};

}  // namespace

// Types without a case, unknown ones included, take the last table instead of failing the build.
int32_t aiPortCode(int32_t devType, int32_t channel) {
  switch (devType) {
    case 8: case 12: return portOf(kAI8, channel);
    case 9: case 10: return portOf(kAI9, channel);
    case 13: return portOf(kAI13, channel);
    case 15: return portOf(kAI15, channel);
    case 16: return portOf(kAI16, channel);
    case 17: case 19: return portOf(kAI17, channel);
    case 18: return portOf(kAI18, channel);
    default: return portOf(kAIOther, channel);
  }
}

// The rows written in place are a temporary array that lives until the call ends; portOf reads it
// at once and must not keep the list.
int32_t aoPortCode(int32_t devType, int32_t channel) {
  switch (devType) {
    case 8: return portOf({{12, 12, 3}, {13, 13, 4}}, channel);
    case 9: return portOf({{13, 20, 11}}, channel);
    case 12: return portOf({{12, 18, 11}}, channel);
    case 15: return portOf({{9, 9, 4}, {11, 11, 3}}, channel);
    case 16: case 20: return portOf({{13, 16, 1}}, channel);
    case 17: return portOf({{22, 22, 3}, {24, 24, 4}}, channel);
    case 18: return portOf({{32, 35, 11}}, channel);
    case 19: return portOf({{22, 22, 1}, {24, 24, 2}, {25, 25, 3}, {26, 26, 4}}, channel);
    default: return portOf({{2, 2, 1}, {3, 3, 2}, {8, 8, 3}, {9, 9, 4}}, channel);
  }
}

// Several types use their analog input table here as well, so a change to such a table moves the
// codes of both block types. encodeDI takes 100 or 1000 off the larger channel numbers before it
// asks.
int32_t diPortCode(int32_t devType, int32_t channel) {
  switch (devType) {
    case 3: case 5: return portOf({{4, 4, 11}}, channel);
    case 8: case 12: return portOf(kAI8, channel);
    // The first range matches the analog inputs; channels 13 to 25 (codes 50 to 62) have a code as
    // digital inputs only.
    case 9: case 10: return portOf({{5, 12, 11}, {13, 25, 50}}, channel);
    case 13: return portOf(kAI13, channel);
    case 15: return portOf(kAI15, channel);
    case 16: return portOf(kAI16, channel);
    // This is kAI17 without its row for channel 0, which therefore gives 0 as a digital input.
    case 17: case 19: return portOf({{6, 13, 11}}, channel);
    case 18: return portOf(kAI18, channel);
    default: return portOf({{2, 2, 12}, {3, 3, 11}, {4, 4, 1}}, channel);
  }
}

// On types 8, 9, 12 and 15 to 19, a channel that aoPortCode also lists gets that code plus 20, or
// plus 40 where the analog codes start at 11. Channel 12 is 3 and 23 on type 8, but 11 and 51 on
// type 12.
int32_t doPortCode(int32_t devType, int32_t channel) {
  switch (devType) {
    case 3: return portOf({{2, 2, 21}, {3, 3, 22}, {9, 9, 3}, {10, 10, 2}, {11, 11, 1}}, channel);
    case 4: case 5: return portOf({{2, 2, 4}, {3, 3, 5}, {9, 9, 3}, {10, 10, 2}, {11, 11, 1}}, channel);
    case 8: return portOf({{12, 12, 23}, {13, 13, 24}, {14, 18, 31}}, channel);
    case 9: return portOf({{13, 20, 51}}, channel);
    case 10: return portOf({{13, 25, 31}}, channel);
    case 12: return portOf({{12, 18, 51}}, channel);
    case 15: return portOf({{9, 9, 24}, {11, 11, 23}, {19, 23, 31}}, channel);
    case 16: return portOf({{13, 16, 21}, {17, 24, 31}}, channel);
    case 17: return portOf({{17, 21, 31}, {22, 22, 23}, {24, 24, 24}}, channel);
    case 18: return portOf({{19, 26, 31}, {28, 28, 39}, {30, 30, 40}, {32, 35, 51}}, channel);
    case 19: return portOf({{17, 21, 31}, {22, 22, 21}, {24, 24, 22}, {25, 25, 23}, {26, 26, 24}}, channel);
    default: return portOf({{8, 8, 23}, {9, 9, 24}, {10, 14, 31}}, channel);
  }
}

// The PIC18 family: type 19 as in the 9-byte image, types 20 and 22 alike.
int32_t pic18AiPortCode(int32_t devType, int32_t channel) {
  if (devType == 19) return portOf(kAI17, channel);
  return portOf({{3, 12, 11}}, channel);
}

int32_t pic18AoPortCode(int32_t devType, int32_t channel) {
  // Type 19 goes through the 9-byte image's function, so an edit to its row there changes both
  // families.
  if (devType == 19) return aoPortCode(19, channel);
  return portOf({{13, 16, 1}}, channel);
}

int32_t pic18DiPortCode(int32_t devType, int32_t channel) {
  if (devType == 19) return diPortCode(19, channel);
  return portOf({{3, 12, 11}, {13, 24, 50}}, channel);
}

int32_t pic18DoPortCode(int32_t devType, int32_t channel) {
  if (devType == 19) return doPortCode(19, channel);
  return portOf({{13, 16, 21}, {17, 24, 31}}, channel);
}

// ---- labels ----

namespace {

// The character code is the index, so entries must keep their places and number 128.
const uint8_t kSegments[128] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xCF, 0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDF, 0xCF, 0xF9, 0xFF, 0xFF, 0xBF, 0x7F, 0xEF, 0xCF,
    0xC0, 0xF9, 0x64, 0x70, 0x59, 0x52, 0x42, 0xF8, 0x40, 0x50, 0xCF, 0xCF, 0x5E, 0x77, 0x7C, 0xFF,
    0xFF, 0x48, 0x40, 0xC6, 0xC0, 0x46, 0x4E, 0x42, 0x49, 0xF9, 0xE0, 0x4A, 0xC7, 0xC8, 0xC8, 0xC0,
    0x4C, 0xC0, 0x48, 0x52, 0xF8, 0xC1, 0xC1, 0xC1, 0x49, 0x59, 0x64, 0xC6, 0x5B, 0xF0, 0xDC, 0xF7,
    0xDF, 0x60, 0x43, 0x67, 0x61, 0x44, 0x4E, 0x50, 0x4B, 0xFB, 0xE1, 0x4F, 0xCF, 0x6B, 0x6B, 0x63,
    0x4C, 0x58, 0x6F, 0x52, 0x47, 0xE3, 0xE3, 0xE3, 0x49, 0x51, 0x6D, 0x4F, 0xCF, 0x79, 0x7F, 0xFF,
};

}  // namespace

uint8_t segmentCodeOf(char c) {
  // Where plain char is signed, a byte from 0x80 on would be negative, pass the test below and
  // index in front of the table. As unsigned, 0xE9 is 233 and gives 0xFF.
  const auto u = static_cast<unsigned char>(c);
  return u < 128 ? kSegments[u] : 0xFF;
}

// Exactly 3 bytes are written, with no terminator: longer text is cut, shorter or null text is
// filled up with 0xFF.
void segmentLabel(uint8_t* dest, const char* text) {
  int32_t j = 0;
  for (; j < 3 && text != nullptr && text[j] != '\0'; ++j) dest[j] = segmentCodeOf(text[j]);
  for (; j < 3; ++j) dest[j] = 0xFF;
}

// Exactly 8 bytes, filled up with blanks and not terminated. Bytes from 0x80 on are copied
// unchanged, where segmentCodeOf turns them into 0xFF.
void asciiLabel(uint8_t* dest, const char* text) {
  int32_t j = 0;
  for (; j < 8 && text != nullptr && text[j] != '\0'; ++j) dest[j] = static_cast<uint8_t>(text[j]);
  for (; j < 8; ++j) dest[j] = ' ';
}

bool hasAsciiDisplay(int32_t devType) {
  switch (devType) {
    case 8: case 12: case 15: case 17: case 18: case 19: return true;
    default: return false;
  }
}
