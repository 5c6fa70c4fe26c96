// A block of any type 1..40 for tests and benchmarks; the physical I/O
// blocks (which the model's block maker leaves out) on channel 0.
#pragma once

#include "model/blk_io.h"
#include "model/fncblkdef.h"

inline FncBlkDef* newAnyBlock(int32_t type, const char* name) {
  switch (type) {
    case BT_AI: return new AIFncBlkDef(name, 0);
    case BT_AO: return new AOFncBlkDef(name, 0);
    case BT_DI: return new DIFncBlkDef(name, 0);
    case BT_DO: return new DOFncBlkDef(name, 0);
    case BT_CI: return new CIFncBlkDef(name, 0);
    case BT_FI: return new FIFncBlkDef(name, 0);
    default: return newBlockDef(type, name, 0);
  }
}
