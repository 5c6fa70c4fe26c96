// Block codes of the encoder table that lie outside its file.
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
#include "model/program/qvprog_operands.h"

// An f(x) operand: its kind, then its constant, temporary or source; with
// namesChecked a name that no block has fails the build, else it is 0xFF.
void fxOperand(ZudavProgImpl& g, int32_t p, const FxPgDef& def, int32_t index, bool namesChecked);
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

// Remote reads, the PIC18 family's remote writes and the scan block
// (qvprog_remote_encoders.cpp).
int32_t encodeRV(ZudavProgImpl& g, int32_t p, RVFncBlkDef& b);
int32_t encodeWRV(ZudavProgImpl& g, int32_t p, WRVFncBlkDef& b);
int32_t encodeSCAN(ZudavProgImpl& g, int32_t p, SCANFncBlkDef& b);
