// Test helpers for the program compiler: small devices and image readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/defs/devicedef_impl.h"
#include "model/program/qvprog_choice.h"
#include "model/program/qvprog_compiler.h"
#include "qvtoolslib/bytes.h"

using ImagePtr = std::unique_ptr<qvHwProg>;

inline std::unique_ptr<DeviceDefImpl> newDevice(int32_t devType, const char* name = "Dev1", int32_t address = 1) {
  return std::make_unique<DeviceDefImpl>(devType, name, address, 0);
}

// Adds a block and gives it a register (unset by default).
template <class T>
T* addTo(DeviceDef& d, T* block, int32_t reg = -2147483646) {
  // The block arrives as a raw pointer and is handed over to counted ownership here, so the
  // pointer returned below is only borrowed: use it while the device still holds the block.
  d.addBlock(CountedPtr<FncBlkDef>(block));
  block->reg = reg;
  return block;
}

// The caller owns the image and must test it for null before use. The text buffer starts zeroed,
// so a compile that writes no message leaves an empty string in *error.
inline ImagePtr compile(DeviceDef& d, int32_t format = 14, const char* project = "Proj", std::string* error = nullptr) {
  char text[kCompileErrorSize] = {};
  ImagePtr image(compileDevice(project, &d, format, text));
  if (error != nullptr) *error = text;
  return image;
}

inline std::vector<uint8_t> bytesOf(HwProgBuf& image) {
  return std::vector<uint8_t>(image.data(), image.data() + image.size());
}

inline int32_t u16At(HwProgBuf& image, int32_t pos) { return loadLE16(image.data() + pos); }
inline int32_t codeStart(HwProgBuf& image) { return u16At(image, 7); }
// The code of block i (from its code offset).
inline const uint8_t* codeOf(HwProgBuf& image, int32_t i) {
  // The word 5 bytes into a block's record is relative to the start of the code area, not of the
  // image, so both offsets are added.
  return image.data() + codeStart(image) + u16At(image, kProgBlockTableOffset + kProgBlockRecordSize * i + 5);
}
// A block's code ends where the next block's begins, so this relies on code lying in table order.
// The last block has no successor: its end is the word at 9, which counts from the image start, so
// codeStart is subtracted to match.
inline int32_t codeLength(HwProgBuf& image, int32_t i, int32_t blocks) {
  const int32_t start = u16At(image, kProgBlockTableOffset + kProgBlockRecordSize * i + 5);
  const int32_t end = i + 1 < blocks ? u16At(image, kProgBlockTableOffset + kProgBlockRecordSize * (i + 1) + 5)
                                     : u16At(image, 9) - codeStart(image);
  return end - start;
}
inline std::vector<uint8_t> f32Bytes(float v) {
  uint8_t b[4];
  storeLE32(b, floatBits(v));
  return std::vector<uint8_t>(b, b + 4);
}
inline std::vector<uint8_t> span(const uint8_t* p, int32_t n) { return std::vector<uint8_t>(p, p + n); }
