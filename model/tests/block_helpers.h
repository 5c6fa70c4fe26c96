// Test helpers for block definitions: blocks of every type with a
// non-default value in every field, and their bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/fncblkdef.h"
#include "model/tests/record_helpers.h"

// The bytes of a top-level record holding the block record.
inline std::vector<uint8_t> blockBytes(FncBlkDef* block) {
  return recordBytes([&](pStreamW& w) { saveBlockDef(w, block); });
}

// The block read back from blockBytes.
inline FncBlkDef* readBlock(const std::vector<uint8_t>& bytes) {
  FncBlkDef* block = nullptr;
  readRecord(bytes, [&](pStreamR& r) { block = loadBlockDef(r); });
  return block;
}

inline BlkParm parm(const char* source, double constant, bool dynamic, bool edge) {
  BlkParm p = BlkParm::make(source, constant, dynamic);
  p.edge = edge;
  return p;
}

// Every block type, 1 up to the last.
inline std::vector<int32_t> allBlockTypes() {
  std::vector<int32_t> types;
  for (int32_t t = 1; t < kBlockTypeCount; ++t) types.push_back(t);
  return types;
}

// A physical I/O block of a type (the device makes these), or newBlockDef.
inline FncBlkDef* makeBlock(int32_t type, const char* name, uint8_t kind = 0) {
  switch (type) {
    case BT_AI: return new AIFncBlkDef(name, 2, kind);
    case BT_AO: return new AOFncBlkDef(name, 3, kind);
    case BT_DI: return new DIFncBlkDef(name, 4, kind);
    case BT_DO: return new DOFncBlkDef(name, 5, kind);
    case BT_CI: return new CIFncBlkDef(name, 6, kind);
    case BT_FI: return new FIFncBlkDef(name, 7, kind);
    default: return newBlockDef(type, name, kind);
  }
}

inline void fillCommon(FncBlkDef* b) {
  b->setName("node name");
  b->canvasX = 7;
  b->canvasY = 9;
  b->reg = 321;
  b->acceptBroadcasts = true;
  b->units.setUnitsText("degF");
  b->units.format = 4;
  b->units.low = -5.5f;
  b->units.high = 55.25f;
  b->reserved = 3;
  b->manualOverride = true;
  b->stamp = 0x12345678;
  b->registerFormat = 1;
  b->setDescription("a block with every field set");
}

inline void fillPoint(RemotePoint& p) {
  p.function = 4;
  p.setComm("comm2");
  p.deviceAddress = 17;
  p.setBlock("AV5");
  p.kind = 1;
  p.reg = 40001;
}

// Sets every field of the type's own part to a non-default value.
void fillTypeFields(FncBlkDef* b);

inline FncBlkDef* makeFilledBlock(int32_t type) {
  FncBlkDef* b = makeBlock(type, "Blk", 1);
  if (b == nullptr) return nullptr;
  fillCommon(b);
  fillTypeFields(b);
  return b;
}
