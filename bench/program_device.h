// The program every canvas benchmark draws: N blocks (N/8 inputs, N/16
// outputs, the rest f(x) logic blocks reading one or two earlier blocks,
// plus extraLinks more each) on a device of type 21.
#pragma once

#include <string>

#include "model/blk_io.h"
#include "model/blk_pidfx.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"

namespace bench {

inline std::string nameOf(const char* prefix, int32_t i) { return prefix + std::to_string(i); }

inline CountedPtr<DeviceDef> programDevice(int32_t n, int32_t extraLinks = 0) {
  CountedPtr<DeviceDef> d(newDefaultDevice(21, "Dev", 5, 0));
  const int32_t inputs = n / 8, outputs = n / 16, logic = n - inputs - outputs;
  for (int32_t i = 0; i < inputs; ++i) {
    CountedPtr<FncBlkDef> b(new AIFncBlkDef(nameOf("I", i).c_str(), i));
    b->canvasY = i;
    d->addBlock(b);
  }
  for (int32_t i = 0; i < logic; ++i) {
    CountedPtr<FncBlkDef> b(newBlockDef(BT_FX, nameOf("L", i).c_str(), 0));
    std::string e = i < inputs ? nameOf("I", i) : nameOf("L", i - inputs);
    if (i % 2 == 0) e += "+" + (i > 0 ? nameOf("L", i - 1) : nameOf("I", 0));
    for (int32_t k = 0; k < extraLinks && i > 0; ++k) e += "+" + nameOf("L", (i * 7 + k * 13) % i);
    static_cast<FXFncBlkDef*>(b.get())->setExpression(e.c_str());
    b->canvasX = 12000 + (i % 24) * 9000;
    b->canvasY = 2000 + (i / 24) * 9000;
    d->addBlock(b);
  }
  for (int32_t i = 0; i < outputs; ++i) {
    CountedPtr<FncBlkDef> b(new AOFncBlkDef(nameOf("O", i).c_str(), i));
    setFixedText(static_cast<AOFncBlkDef*>(b.get())->input, nameOf("L", logic - 1 - i).c_str(), kBlockNameSize);
    b->canvasY = i;
    d->addBlock(b);
  }
  return d;
}

}  // namespace bench
