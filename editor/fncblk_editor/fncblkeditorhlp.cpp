/*
 * Edits the fields that blocks of all types share. load fills the controls, and newselect and
 * newvalue write accepted changes straight into the block, so there is no separate apply step.
 * setBlock keeps the block's serialised bytes, and closing compares fresh bytes with them to
 * decide whether the device is told of a change. Names and register addresses are checked before
 * they are stored, and a rename is carried to whatever refers to the block by name.
 */
#include "editor/fncblk_editor/fncblkeditorhlp.h"

#include <cstring>
#include <memory>

#include "editor/fncblk_editor/fncblkeditor.h"
#include "model/blkparm.h"
#include "model/blkunits.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/fncblkdef.h"
#include "model/project_mgr.h"
#include "model/textfield.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/textutil.h"

// Compared without regard to case, so "fan" and "FAN" are reserved as well.
const char* const reservedBlockNames[kReservedBlockNameCount] = {
    "dt",  "sin", "cos",  "sqrt", "min",  "max",  "mod", "Hi",  "Med", "Fan",  "Off",
    "Cool", "Heat", "Auto", "Day", "Night", "Fan2", "oF", "exp", "Klock", "CO2"};

namespace {

constexpr const char* kWarning = "Warning ...";
constexpr int32_t kShortFormatCount = 3;  // devices not built by the PIC18 generator
constexpr int32_t kNameChars = kBlockNameSize - 1;
constexpr uint32_t kChangedBlock = 8;
constexpr uint32_t kChangedProgram = 2;

bool sameNameNoCase(const char* a, const char* b) {
  size_t n = std::strlen(a);
  // Lengths are compared first, since the comparison covers only n characters: "Fan" would
  // otherwise match "Fan2x".
  return n == std::strlen(b) && equalsNoCaseN(a, b, n);
}

}  // namespace

bool isReservedBlockName(const char* name) {
  for (const char* r : reservedBlockNames) {
    if (sameNameNoCase(name, r)) return true;
  }
  return false;
}

std::vector<uint8_t> serialiseBlock(FncBlkDef* block) {
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  {
    // The inner scope ends the writer before the stream's bytes are read, so anything its
    // destructor still writes is included.
    pStreamWriter w(stream.get(), block->blockType(), 1);
    saveBlockDef(w, block);
  }
  const uint8_t* data = stream->Data();
  // Copied out because the stream is released on return.
  return std::vector<uint8_t>(data, data + stream->StreamSize());
}

void FncBlkEditorHlp::setBlock(FncBlkDef* block) {
  block_ = block;
  // Taken before load, so it holds the block as it was bound.
  snapshot_ = serialiseBlock(block);
  load();
}

void FncBlkEditorHlp::load() {
  Form* f = editor_;
  f->SetText(kCtlName, block_->blockName);
  f->SetText(kCtlDescription, block_->description.c_str());
  f->Delete(kCtlFormat, -3);
  // The list is refilled on each load because its length depends on the device: kFormatChoiceCount
  // entries for a PIC18 device, the first 3 for others.
  int32_t formats = isPIC18Device(device_->getDevType()) ? kFormatChoiceCount : kShortFormatCount;
  for (int32_t i = 0; i < formats; ++i) f->SetText(kCtlFormat, formatNames[i], -2);
  f->SetNum(kCtlRegister, block_->reg);
  f->SetNum(kCtlManualOverride, block_->manualOverride ? 1 : 0);
  f->SetNum(kCtlBroadcasts, block_->acceptBroadcasts ? 1 : 0);
  f->SetText(kCtlUnits, block_->units.unitsText);
  f->SetReal(kCtlScaleLow, block_->units.low);
  f->SetReal(kCtlScaleHigh, block_->units.high);
  // Must follow the filling of the list above, which the index selects from.
  f->SetNum(kCtlFormat, block_->units.format);
  f->SetNum(kCtlInt16, block_->registerFormat == 0 ? 1 : 0);
  f->SetNum(kCtlFloat32, block_->registerFormat == 1 ? 1 : 0);
  // A block that carries a reserved name keeps it.
  f->Enable(kCtlName, !editor_->isReadOnly() && !isReservedBlockName(block_->blockName));
}

bool FncBlkEditorHlp::newselect(int32_t id, int32_t ix, int32_t selected) {
  switch (id) {
    case kCtlFloat32: block_->registerFormat = 1; return true;
    case kCtlInt16: block_->registerFormat = 0; return true;
    case kCtlFormat:
      // A report that an entry was deselected is ignored; its index would overwrite the newly
      // chosen format.
      if (selected != 0) block_->units.format = ix;
      return true;
    case kCtlBroadcasts: block_->acceptBroadcasts = selected != 0; return true;
    case kCtlManualOverride: block_->manualOverride = selected != 0; return true;
    default: return false;
  }
}

bool FncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  switch (id) {
    case kCtlDescription: block_->setDescription(value.Text()); return true;
    case kCtlRegister: {
      int32_t reg = value.Int();
      // Typing the current number again skips the search. A refused number still counts as
      // handled, as checkRegisterInUse has told the user and restored the field.
      if (reg != block_->reg && !checkRegisterInUse(reg, block_, device_, editor_)) block_->reg = reg;
      return true;
    }
    case kCtlScaleHigh: block_->units.high = value.Float(); return true;
    case kCtlScaleLow: block_->units.low = value.Float(); return true;
    case kCtlName: validateBlockName(value.Text()); return true;
    case kCtlUnits:
      // Cleared behind the text too, so that typing the old units back gives equal bytes.
      setFixedText(block_->units.unitsText, value.Text(), BlkUnits::kUnitsTextSize);
      return true;
    default: return false;
  }
}

bool FncBlkEditorHlp::action(int32_t id) {
  if (id == kCtlCancel || id == kCtlClose) {
    closeWithCheck();
    return true;
  }
  // Help falls through to false, so later helpers see the command too, while closing ends the
  // round.
  if (id == kCtlHelp) openBlockHelpPage(block_->blockType());
  return false;
}

// A different length is a change as well: a shortened or a long block's
// edits must not go unsaved.
void FncBlkEditorHlp::closeWithCheck() {
  // Comparing bytes rather than noting edits means that a value changed from 5 to 6 and back to 5
  // is no change.
  if (serialiseBlock(block_) != snapshot_) {
    device_->changed(block_->blockType() == BT_SNP ? kChangedProgram : kChangedBlock);
  }
  editor_->closeEditor();
}

void FncBlkEditorHlp::validateBlockName(const char* text) {
  // The name is cut to its field first, so that the checks see what is stored.
  char name[kBlockNameSize];
  copyFieldN(name, text, std::strlen(text), kBlockNameSize);
  char message[300];
  // Doubles as the result: null means accepted. It may point into message, which is therefore
  // declared outside the branches.
  const char* refusal = nullptr;
  if (isBlankText(name)) {
    refusal = "A block name can not be empty";
  } else if (isReservedBlockName(name)) {
    formatToBuffer(message, sizeof message, "The name '%s' is a reserved name and can not be used as a block name",
                   name);
    refusal = message;
  } else {
    int32_t n = device_->countBlocks(kAllBlocksMask);
    for (int32_t i = 0; i < n && refusal == nullptr; ++i) {
      CountedPtr<FncBlkDef> other = device_->getBlockAt(i);
      // The block itself is skipped, so changing only the case, "pump" to "Pump", is allowed.
      if (other.get() == block_ || !sameNameNoCase(other->blockName, name)) continue;
      formatToBuffer(message, sizeof message, "The name '%s' is used by another block name", name);
      refusal = message;
    }
  }
  // Nothing has been altered up to here, so a refusal only has to put the old name back in the
  // field.
  if (refusal != nullptr) {
    editor_->MessageBox(refusal, kWarning);
    editor_->SetText(kCtlName, block_->blockName);
    return;
  }
  char oldName[kBlockNameSize];
  // A copy is needed, because the old name is the search key for the links and the block's own
  // field is overwritten below.
  copyString(oldName, block_->blockName, kBlockNameSize);
  int32_t n = device_->countBlocks(kAllBlocksMask);
  for (int32_t i = 0; i < n; ++i) device_->getBlockAt(i)->renameLink(oldName, name);
  device_->getDispParms().renameBlock(oldName, name);
  DefCord oldCord;
  // Read while the block still has its old name; the new cord is a copy that differs in the name
  // alone.
  block_->getCord(oldCord);
  DefCord newCord = oldCord;
  copyString(newCord.blockName, name, DefCord::kNameSize);
  if (!theProject.isEmpty()) theProject->renameCordInPages(oldCord, newCord);
  // Comes after the references have been moved, as the steps above work from the old name.
  block_->setBlockName(name);
  // Shows the name as stored, which may be shorter than what was typed.
  editor_->SetText(kCtlName, name);
  editor_->notifyBlockEdited();
}

// Returns true when the address is refused, after showing a message and restoring the register
// field. Each register the block would occupy from reg is looked up, not just the first. The
// block's own registers are no conflict, so a block on 10 and 11 could move to 11 and 12 if 12 is
// free.
bool checkRegisterInUse(int32_t reg, FncBlkDef* block, DeviceDef* device, Form* form) {
  for (int32_t r : block->getRegisters(reg)) {
    CountedPtr<FncBlkDef> user = device->findBlockByRegister(r);
    if (user.isEmpty() || user.get() == block) continue;
    char message[200];
    formatToBuffer(message, sizeof message, "ModBus regester address:(%d) already used\r\nby block:(%s).", reg,
                   user->blockName);
    form->MessageBox(message, kWarning);
    form->SetNum(kCtlRegister, block->reg);
    return true;
  }
  return false;
}
