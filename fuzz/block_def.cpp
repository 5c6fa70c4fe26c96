// Reads arbitrary bytes as a record of block records: every block read is
// usable (terminated texts, links that point into it), writes itself, copies
// itself and follows renames without reading or writing out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/blk_clock.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

namespace {

// Traps rather than asserts, so a broken rule stops the fuzzer in builds with NDEBUG as well.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Checks the limits of a loaded block first, then runs the name and value lookups on whatever item
// numbers the bytes gave it. Their results are dropped, as only a crash or a bad access matters.
void exercise(FncBlkDef* block) {
  check(std::strlen(block->getName()) < kBlockNameSize);
  check(std::strlen(block->description) < kDescriptionSize);
  check(std::strlen(block->units.unitsText) < BlkUnits::kUnitsTextSize);
  for (auto& link : block->getInputLinks()) check(link->source != nullptr && std::strlen(link->source) < 256);
  char text[64];
  blockValueText(block->units, text, sizeof text, 12.5f, false);
  if (!block->units.states.empty()) blockValueText(block->units, text, sizeof text, 1.0f, true);
  (void)block->usesRegister(block->reg);
  (void)block->getRegisters(1);
  (void)formatNameOf(block->units.format);
  (void)formatFactorOf(block->units.format);
  if (auto* rtc = dynamic_cast<RTCFncBlkDef*>(block)) (void)rtcItemName(rtc->item);
  if (auto* sys = dynamic_cast<SYSFncBlkDef*>(block)) (void)sysItemName(19, sys->item);
  if (auto* wfv = dynamic_cast<WFVFncBlkDef*>(block)) {
    (void)forecastItemName(wfv->item);
    (void)forecastDayName(wfv->day);
  }
  if (auto* wv = dynamic_cast<WVFncBlkDef*>(block)) (void)weatherItemName(wv->item);

  // The copy is saved before it is renamed, and the renames touch the copy alone.
  CountedPtr<FncBlkDef> copy(copyBlockDef(block));
  check(copy.get() != nullptr && copy->blockType() == block->blockType());
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), 1, 1);
    saveBlockDef(w, copy.get());
  }
  // A longer name makes texts that hold the link grow, and an empty one makes them shrink. The
  // expressions checked below must still end within kExpressionSize.
  copy->renameLink("AI1", "A-new-long-name-for-it");
  copy->renameLink(copy->getName(), "");
  if (auto* fx = dynamic_cast<FXFncBlkDef*>(copy.get())) check(std::strlen(fx->expression) < kExpressionSize);
  if (auto* fx = dynamic_cast<FXDFncBlkDef*>(copy.get())) check(std::strlen(fx->expression) < kExpressionSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The cap bounds the time per input and keeps the size well within int32_t for the cast below.
  if (size > (1u << 20)) return 0;
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR top(&blob);
  while (top.Remaining() > 0) {
    const int32_t before = top.Remaining();
    CountedPtr<FncBlkDef> block(loadBlockDef(top));
    if (block.get() != nullptr) exercise(block.get());
    // A load that consumed nothing would repeat forever at the same place. Skipping one byte makes
    // every round shorten the rest, so the loop ends.
    if (top.Remaining() == before) top.Skip(1);
  }
  return 0;
}
