// The benchmark programs' device builders, over the model alone: a program
// of wired blocks for the program canvas, and a scanned device of digital
// and analog value blocks for the comms and runtimes. A program that
// includes this header links what it includes (bench/CMakeLists.txt).
#pragma once

#include <string>

#include "model/blk_io.h"
#include "model/blk_pidfx.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/bytes.h"

inline std::string rigName(const char* prefix, int32_t i) { return prefix + std::to_string(i); }

// N blocks (N/8 inputs, N/16 outputs, the rest logic blocks) on a type-21
// device. Logic blocks are f(x) blocks reading one or two earlier blocks,
// with wiresOfThree every fourth a third one (about 1.5 wires a block with
// the outputs' wires and stubs), and extraLinks more earlier blocks each.
inline CountedPtr<DeviceDef> programDevice(int32_t n, bool wiresOfThree = false, int32_t extraLinks = 0) {
  CountedPtr<DeviceDef> d(newDefaultDevice(21, "Dev", 5, 0));
  const int32_t inputs = n / 8, outputs = n / 16, logic = n - inputs - outputs;
  for (int32_t i = 0; i < inputs; ++i) {
    CountedPtr<FncBlkDef> b(new AIFncBlkDef(rigName("I", i).c_str(), i));
    b->canvasY = i;
    d->addBlock(b);
  }
  for (int32_t i = 0; i < logic; ++i) {
    CountedPtr<FncBlkDef> b(newBlockDef(BT_FX, rigName("L", i).c_str(), 0));
    std::string e = i < inputs ? rigName("I", i) : rigName("L", i - inputs);
    if (i % 2 == 0) e += "+" + (i > 0 ? rigName("L", i - 1) : rigName("I", 0));
    if (wiresOfThree && i % 4 == 1) e += "+" + (i > 2 ? rigName("L", i - 3) : rigName("I", 0));
    for (int32_t k = 0; k < extraLinks && i > 0; ++k) e += "+" + rigName("L", (i * 7 + k * 13) % i);
    static_cast<FXFncBlkDef*>(b.get())->setExpression(e.c_str());
    b->canvasX = 12000 + (i % 24) * 9000;
    b->canvasY = 2000 + (i / 24) * 9000;
    d->addBlock(b);
  }
  for (int32_t i = 0; i < outputs; ++i) {
    CountedPtr<FncBlkDef> b(new AOFncBlkDef(rigName("O", i).c_str(), i));
    setFixedText(static_cast<AOFncBlkDef*>(b.get())->input, rigName("L", logic - 1 - i).c_str(), kBlockNameSize);
    b->canvasY = i;
    d->addBlock(b);
  }
  return d;
}

// A scanned type-14 device "Dev<address>" of `digital` DV blocks "D0".. then
// `analog` AV blocks named by prefix and their index; with initialValues
// each AV starts at its index.
inline CountedPtr<DeviceDef> scannedDevice(int32_t address, int32_t digital, int32_t analog, const char* prefix = "A",
                                           bool initialValues = false) {
  CountedPtr<DeviceDef> d(newDefaultDevice(14, rigName("Dev", address).c_str(), address, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  d->setScanMode(SCAN_ON);
  for (int32_t i = 0; i < digital + analog; ++i) {
    const bool isDigital = i < digital;
    CountedPtr<FncBlkDef> b(newBlockDef(isDigital ? BT_DV : BT_AV, rigName(isDigital ? "D" : prefix, i).c_str(), 0));
    if (initialValues && !isDigital) {
      static_cast<AVFncBlkDef*>(b.get())->useInitial = true;
      static_cast<AVFncBlkDef*>(b.get())->initialValue = static_cast<float>(i);
    }
    d->insertBlock(b);
  }
  return d;
}

// The program stamp a device's controller reports: bytes 8..15 of its stamp.
inline uint64_t programStampOf(DeviceDef* d) {
  uint8_t s[16];
  d->getStamp(s);
  return loadLE64(s + 8);
}
