/*
 * Wraps a function block definition for the canvas. The kind and the analog mark are worked out
 * once, at construction, while the other fields are read from the definition at each call, so a
 * change there shows the next time it is asked for.
 */
#include "editor/proqvblock.h"

#include "Graphics/itemfmt/gritemfmt.h"
#include "model/defcord.h"
#include "model/fncblkdef.h"

int32_t blockKindOf(FncBlkDef* def) {
  const int32_t flags = blockFlagsOf(def);
  // Output is tested first, so a definition with both flags counts as an output.
  if ((flags & BF_PHYSICAL_OUTPUT) != 0) return kProqvOutput;
  if ((flags & BF_PHYSICAL_INPUT) != 0) return kProqvInput;
  return kProqvLogic;
}

// def must not be empty, since it is read at once.
ProqvBlockImpl::ProqvBlockImpl(const CountedPtr<FncBlkDef>& def)
    : def_(def), kind_(blockKindOf(def.get())), analog_(!def->isDigital()) {}

int32_t ProqvBlockImpl::TypeId() { return def_->blockType(); }

const char* ProqvBlockImpl::GetName() { return def_->blockName; }

const char* ProqvBlockImpl::GetDescription() { return def_->description.c_str(); }

bool ProqvBlockImpl::AllowsManualOverride() { return def_->manualOverride; }

int32_t ProqvBlockImpl::RegisterNumber() { return def_->reg; }

int32_t ProqvBlockImpl::GetChannel() {
  if ((blockFlagsOf(def_.get()) & (BF_PHYSICAL_INPUT | BF_PHYSICAL_OUTPUT)) == 0) return 0;
  return blockChannelOf(def_.get());
}

int32_t ProqvBlockImpl::GetX() { return def_->canvasX; }

int32_t ProqvBlockImpl::GetY() { return def_->canvasY; }

CountedPtr<GrItemFmt> ProqvBlockImpl::CreateItemFmt() {
  const BlkUnits& u = def_->units;
  return CountedPtr<GrItemFmt>(createItemFmt(u.unitsText, u.format, u.low, u.high, nullptr));
}

int32_t ProqvBlockImpl::BlockIndex() {
  DefCord cord;
  def_->getCord(cord);
  return cord.blockIndex;
}

void ProqvBlockImpl::SetPosition(int32_t x, int32_t y) {
  def_->canvasX = x;
  def_->canvasY = y;
}
