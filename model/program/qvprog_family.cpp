// The two image families' descriptions and their capacities (the port
// tables lie in qvprog_compiler_tables.cpp).
#include "model/program/qvprog_family.h"

#include "model/program/qvprog_layout.h"

namespace {

// Takes a device type only to fit the asciiLabels pointer of ProgFamily.
bool alwaysAscii(int32_t) { return true; }

// The PIC18 family's capacities; formats 21 and 22 keep more non-volatile
// bytes.
ImageCapacity pic18Capacity(int32_t format, int32_t) { return {120, 128, 16384, 768, format >= 21 ? 968 : 736}; }

}  // namespace

// The values are matched to ProgFamily's fields by position. Neighbours of the same type, such as
// the password and input count offsets, can be swapped without a compile error.
const ProgFamily kNineByteFamily = {
    kRunsNineByte, 1, kProgBlockTableOffset, kProgBlockRecordSize, kProgSettingsSize, kIdPassword, kIdInputs,
    0xFF80, 0, FilterRule::kMasked, false, false,
    aiPortCode, aoPortCode, diPortCode, doPortCode, hasAsciiDisplay, imageCapacity,
};

const ProgFamily kPic18Family = {
    kRunsPic18, 2, kPic18BlockTableOffset, kPic18BlockRecordSize, kPic18SettingsSize, kPic18IdPassword,
    kPic18IdInputs, 0xFFFF, 19, FilterRule::kDoubled, true, true,
    pic18AiPortCode, pic18AoPortCode, pic18DiPortCode, pic18DoPortCode, alwaysAscii, pic18Capacity,
};

// Below format 13 the format alone decides, from there on the device type alone. nv stays 0 on
// each path, so getUsage reports four figures for this family.
ImageCapacity imageCapacity(int32_t format, int32_t devType) {
  if (format < 13) {
    ImageCapacity c{60, 128, 5632, 255};
    if (format < 7) c.digital = 32;
    else if (format < 12) c.digital = 96;
    // The two limits step at different formats: format 7 already has 96 digital points but still
    // 3584 bytes of code.
    if (format < 8) c.code = 3584;
    return c;
  }
  ImageCapacity c{60, 128, 5632, 255};
  switch (devType) {
    case 16: case 19: case 20: case 21: case 22:
      c.analog = 120;
      c.code = 16384;
      break;
    case 8: case 12:
      c.code = 5120;
      break;
    case 15: case 17:
      c.code = 4608;
      break;
    default:
      break;
  }
  return c;
}
