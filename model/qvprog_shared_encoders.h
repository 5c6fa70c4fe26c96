// Block codes that every program image writes the same way.
#pragma once

#include <cstdint>

#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/fxcompiler.h"
#include "model/qvprog_operands.h"

// An f(x) operand: its kind, then its constant, temporary or source.
void fxOperand(ZudavProgImpl& g, int32_t p, const FxPgDef& def, int32_t index);
int32_t tempsUsed(const FxPgDef& def);
int32_t encodeAV(ZudavProgImpl& g, int32_t p, AVFncBlkDef& v);
int32_t encodeDV(ZudavProgImpl& g, int32_t p, DVFncBlkDef& v);
int32_t encodeLVD(ZudavProgImpl& g, int32_t p, LVDFncBlkDef& b);
int32_t encodeSEL(ZudavProgImpl& g, int32_t p, SELFncBlkDef& b);
int32_t encodeSELD(ZudavProgImpl& g, int32_t p, SELDFncBlkDef& b);

// The code of a two-input logic block.
template <class T>
int32_t encodeLogic(ZudavProgImpl& g, int32_t p, T& b) {
  g.put8(p, sourceByte(g, b.inputA));
  g.put8(p + 1, sourceByte(g, b.inputB));
  g.put8(p + 2, b.outputEdge);
  g.put8(p + 3, constByte(b.inputA));
  g.put8(p + 4, constByte(b.inputB));
  return 5;
}

int32_t encodeTBL(ZudavProgImpl& g, int32_t p, TBLFncBlkDef& b);
int32_t encodeCLK(ZudavProgImpl& g, int32_t p, CLKFncBlkDef& b);
int32_t encodeSYS(ZudavProgImpl& g, int32_t p, SYSFncBlkDef& b);
int32_t encodeRTC(ZudavProgImpl& g, int32_t p, RTCFncBlkDef& b);
int32_t encodePIR(ZudavProgImpl& g, int32_t p, PIRFncBlkDef& v);
int32_t encodeDSP(ZudavProgImpl& g, int32_t p, DSPFncBlkDef& b);
// A text block: the input, the thresholds between its labels' values, then
// each label as 8 ASCII or 3 seven-segment bytes.
int32_t encodeLabels(ZudavProgImpl& g, int32_t p, TXTFncBlkDef& b, bool ascii);

// The code of block b when it is a T; 0 otherwise.
template <class T, class H, class E>
int32_t with(H& g, int32_t p, FncBlkDef* b, int32_t (*encode)(E&, int32_t, T&)) {
  T* t = dynamic_cast<T*>(b);
  return t != nullptr ? encode(g, p, *t) : 0;
}

