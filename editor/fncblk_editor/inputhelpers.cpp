/*
 * Binds dialog controls to the links, parameters, flags and time units of a block and writes the
 * user's choices straight into that block. setBlock gets the field's address from the accessor and
 * then calls load, which redraws the controls from the field and does nothing while no field is
 * bound. The event methods use that address without testing it, so a block must be bound before
 * they are called. ParameterHlpBase holds the handling of source list, mode and drops for three
 * parameter helpers, which add the controls of the constant. Links are stored as block names, so a
 * list entry is found again by its text.
 */
#include "editor/fncblk_editor/inputhelpers.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "editor/fncblk_editor/fncblkeditor.h"
#include "forms_src/formvalue.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"

namespace {

// These negative values are passed where the form calls take an entry index, so they can't collide
// with a real entry, which counts from 0.
constexpr int kListClear = -3;
constexpr int kListAppend = -2;
constexpr int kListByText = -1;

bool isPhysicalOutput(FncBlkDef* block) { return (blockFlagsOf(block) & BF_PHYSICAL_OUTPUT) != 0; }

// Entry 0 of a source list is "--none--": it stands for no source.
const char* chosenName(const FormValue& value, int32_t ix) { return ix == 0 ? "" : value.Text(); }

}  // namespace

// A null src counts as empty text and clears the field.
void copyText16(char* dst, const char* src) { setFixedText(dst, src != nullptr ? src : "", kBlockNameSize); }

// The list is rebuilt from scratch on each call, so source must still be selected afterwards. The
// sort is stable: names that differ only in case, such as Fan and FAN, keep the order the device
// gave them.
void fillSourceList(Form* form, int32_t listId, DeviceDef* device, int32_t mask, const char* source) {
  std::vector<const char*> names;
  device->collectBlockNames(names, mask, BF_PHYSICAL_OUTPUT);
  std::stable_sort(names.begin(), names.end(), [](const char* a, const char* b) { return strcasecmp(a, b) < 0; });
  form->Delete(listId, kListClear);
  form->SetText(listId, kNoSource, kListAppend);
  for (const char* name : names) form->SetText(listId, name, kListAppend);
  // An empty link has no entry with its text, because entry 0 reads "--none--"; it is therefore
  // selected by index.
  if (source[0] == '\0') {
    form->SetNum(listId, 0);
  } else {
    form->SetText(listId, source, kListByText);
  }
}

// ---- InputEditorHlp

InputEditorHlp::InputEditorHlp(int32_t listId, int32_t mask, int32_t showAllId, FieldOf<char> field)
    : listId_(listId), mask_(mask), showAllId_(showAllId), field_(std::move(field)) {}

// A link to a block of the other kind is kept visible by showing every kind.
void InputEditorHlp::setBlock(FncBlkDef* block) {
  block_ = block;
  link_ = field_(block);
  // The show-all state is not part of the block, so it is worked out anew for each block bound. A
  // link that names no existing block leaves it off.
  showAll_ = false;
  CountedPtr<FncBlkDef> source = device_->getBlockByName(link_);
  if (source.isSet()) {
    int32_t kind = blockFlagsOf(source.get());
    // With mask_ 8 (analog) and a source whose flags hold 4 but not 8, the second half of the
    // first test is true and the list is widened; with a source that has 8 it stays narrow. In the
    // narrow list the linked name would be missing and could not be selected.
    showAll_ = ((mask_ & kKindAnalog) != 0 && (kind & kKindAnalog) == 0) ||
               ((mask_ & kKindDigital) != 0 && (kind & kKindDigital) == 0);
  }
  // Must come last, since load reads both link_ and showAll_.
  load();
}

void InputEditorHlp::load() {
  if (link_ == nullptr) return;
  editor_->SetNum(showAllId_, showAll_ ? 1 : 0);
  fillSourceList(editor_, listId_, device_, showAll_ ? kKindAll : mask_, link_);
  editor_->Enable(listId_, !editor_->isReadOnly());
  editor_->Enable(showAllId_, !editor_->isReadOnly());
}

// Changes what the list offers and leaves the link alone, so the block is not reported as edited.
bool InputEditorHlp::newselect(int32_t id, int32_t, int32_t selected) {
  if (id != showAllId_) return false;
  showAll_ = selected != 0;
  load();
  return true;
}

bool InputEditorHlp::newvalue(int32_t id, FormValue& value, int32_t ix) {
  if (id != listId_) return false;
  // Entry 0 is stored as an empty name, so the text "--none--" does not end up in the block as a
  // link.
  copyText16(link_, chosenName(value, ix));
  editor_->notifyBlockEdited();
  return true;
}

// Losing the focus is ignored: hasFocus_ keeps its value until focus is called for a control that
// gains it. A drop that arrives after the list lost the focus is thus still taken.
bool InputEditorHlp::focus(int32_t id, bool gained) {
  if (!gained) return false;
  hasFocus_ = id == listId_;
  return hasFocus_;
}

// False means that the drop is not for this list or that index gives no block. A physical output
// returns true without changing anything: the drop is used up but refused.
bool InputEditorHlp::dropBlock(int32_t index) {
  if (!hasFocus_) return false;
  CountedPtr<FncBlkDef> dropped = device_->getBlockAt(index);
  if (dropped.isEmpty()) return false;
  if (isPhysicalOutput(dropped.get())) return true;
  editor_->SetText(listId_, dropped->getName(), kListByText);
  copyText16(link_, dropped->getName());
  editor_->notifyBlockEdited();
  return true;
}

// ---- ParameterHlpBase

ParameterHlpBase::ParameterHlpBase(int32_t wanted, int32_t listId, int32_t dynId, int32_t anyId,
                                   FieldOf<BlkParm> field)
    : wanted_(wanted), listId_(listId), dynId_(dynId), anyId_(anyId), field_(std::move(field)) {}

// Id 0 stands for a control the dialog does not have, so it must not reach the form.
void ParameterHlpBase::show(int32_t id, bool on) {
  if (id != 0) editor_->ShowItem(id, on);
}

void ParameterHlpBase::enable(int32_t id, bool on) {
  if (id != 0) editor_->Enable(id, on);
}

void ParameterHlpBase::setBlock(FncBlkDef* block) {
  block_ = block;
  parm_ = field_(block);
  load();
}

// The parameter's any-kind byte is the model's `edge` member.
void ParameterHlpBase::load() {
  if (parm_ == nullptr) return;
  if (anyId_ != 0) editor_->SetNum(anyId_, parm_->edge ? 1 : 0);
  // Unlike the show-all check of an input link, the any-kind choice is stored with the parameter,
  // so it is read here and not derived from the source.
  fillSourceList(editor_, listId_, device_, parm_->edge ? kKindAll : wanted_, parm_->source);
  loadValue();
  bool on = !editor_->isReadOnly();
  enableValue(on);
  for (int32_t id : {listId_, dynId_, anyId_}) enable(id, on);
  // Both the constant and the source have been filled by now; showMode then decides which of them
  // is visible.
  showMode();
}

// Switching the mode erases neither the constant nor the source name, so switching back shows the
// earlier value again.
void ParameterHlpBase::showMode() {
  bool dynamic = parm_->dynamic;
  editor_->SetNum(dynId_, dynamic ? 1 : 0);
  showHints(dynamic);
  showValue(!dynamic);
  show(listId_, dynamic);
  show(anyId_, dynamic);
}

bool ParameterHlpBase::newselect(int32_t id, int32_t, int32_t selected) {
  if (id == dynId_) {
    parm_->dynamic = selected != 0;
    showMode();
    editor_->notifyBlockEdited();
    return true;
  }
  // The test for 0 keeps a dialog without the any-kind check from matching an event with id 0.
  if (anyId_ != 0 && id == anyId_) {
    parm_->edge = selected != 0;
    // The set of offered blocks has changed, so the list must be refilled; showMode alone would
    // leave the old entries.
    load();
    return true;
  }
  return valueSelect(id, selected);
}

bool ParameterHlpBase::newvalue(int32_t id, FormValue& value, int32_t ix) {
  if (id != listId_) return valueChange(id, value);
  copyText16(parm_->source, chosenName(value, ix));
  editor_->notifyBlockEdited();
  return true;
}

bool ParameterHlpBase::focus(int32_t id, bool gained) {
  if (!gained) return false;
  hasFocus_ = id == listId_;
  return hasFocus_;
}

// Taken only when the list would offer the block.
bool ParameterHlpBase::dropBlock(int32_t index) {
  if (!hasFocus_) return false;
  CountedPtr<FncBlkDef> dropped = device_->getBlockAt(index);
  if (dropped.isEmpty()) return false;
  if (isPhysicalOutput(dropped.get())) return true;
  // For an analog parameter wanted_ is 8: a dropped block with flags 4 gives 4 & 8 = 0 and is
  // refused, unless any kind is allowed. Refusal still returns true, so the drop counts as
  // handled.
  if (!parm_->edge && (blockFlagsOf(dropped.get()) & wanted_) == 0) return true;
  editor_->SetText(listId_, dropped->getName(), kListByText);
  copyText16(parm_->source, dropped->getName());
  editor_->notifyBlockEdited();
  return true;
}

// ---- ParameterEditorHlp

ParameterEditorHlp::ParameterEditorHlp(int32_t editId, int32_t listId, int32_t dynId, int32_t anyId,
                                       FieldOf<BlkParm> field)
    : ParameterHlpBase(kKindAnalog, listId, dynId, anyId, std::move(field)), editId_(editId) {}

void ParameterEditorHlp::loadValue() { editor_->SetReal(editId_, parm_->constant); }
void ParameterEditorHlp::enableValue(bool on) { editor_->Enable(editId_, on); }
void ParameterEditorHlp::showValue(bool on) { editor_->ShowItem(editId_, on); }

bool ParameterEditorHlp::valueChange(int32_t id, FormValue& value) {
  if (id != editId_) return false;
  parm_->constant = value.Real();
  return true;
}

// ---- ParameterEditorHlpD

ParameterEditorHlpD::ParameterEditorHlpD(int32_t onId, int32_t offId, int32_t listId, int32_t dynId, int32_t anyId,
                                         FieldOf<BlkParm> field)
    : ParameterHlpBase(kKindDigital, listId, dynId, anyId, std::move(field)), onId_(onId), offId_(offId) {}

// Exactly one button is set: 0.0 gives OFF, anything else, such as 0.5, gives ON. The stored
// number is not changed until the user picks a button.
void ParameterEditorHlpD::loadValue() {
  editor_->SetNum(onId_, parm_->constant != 0.0 ? 1 : 0);
  editor_->SetNum(offId_, parm_->constant == 0.0 ? 1 : 0);
}

void ParameterEditorHlpD::enableValue(bool on) {
  editor_->Enable(onId_, on);
  editor_->Enable(offId_, on);
}

void ParameterEditorHlpD::showValue(bool on) {
  editor_->ShowItem(onId_, on);
  editor_->ShowItem(offId_, on);
}

// The id alone decides; the selected state that comes with the event is not looked at.
bool ParameterEditorHlpD::valueSelect(int32_t id, int32_t) {
  if (id != onId_ && id != offId_) return false;
  parm_->constant = id == onId_ ? 1.0 : 0.0;
  return true;
}

// ---- ToggleParameterEditorHlp

ToggleParameterEditorHlp::ToggleParameterEditorHlp(int32_t checkId, int32_t listId, int32_t dynId, int32_t anyId,
                                                   int32_t hint1Id, int32_t hint2Id, FieldOf<BlkParm> field)
    : ParameterHlpBase(kKindDigital, listId, dynId, anyId, std::move(field)),
      checkId_(checkId),
      hint1Id_(hint1Id),
      hint2Id_(hint2Id) {}

void ToggleParameterEditorHlp::loadValue() { editor_->SetNum(checkId_, parm_->constant != 0.0 ? 1 : 0); }
void ToggleParameterEditorHlp::enableValue(bool on) { editor_->Enable(checkId_, on); }
void ToggleParameterEditorHlp::showValue(bool on) { editor_->ShowItem(checkId_, on); }

// The base class calls this with the dynamic state, the opposite of what it passes to showValue,
// so the hints and the check take turns.
void ToggleParameterEditorHlp::showHints(bool on) {
  show(hint1Id_, on);
  show(hint2Id_, on);
}

bool ToggleParameterEditorHlp::valueSelect(int32_t id, int32_t selected) {
  if (id != checkId_) return false;
  parm_->constant = selected != 0 ? 1.0 : 0.0;
  return true;
}

// ---- ToggleEditorHlp

ToggleEditorHlp::ToggleEditorHlp(int32_t checkId, FieldOf<int32_t> field)
    : checkId_(checkId), field_(std::move(field)) {}

void ToggleEditorHlp::setBlock(FncBlkDef* block) {
  block_ = block;
  flag_ = field_(block);
  load();
}

void ToggleEditorHlp::load() {
  if (flag_ == nullptr) return;
  // Any non-zero flag shows as checked and keeps its stored value until the box is clicked.
  editor_->SetNum(checkId_, *flag_ != 0 ? 1 : 0);
  editor_->Enable(checkId_, !editor_->isReadOnly());
}

bool ToggleEditorHlp::newselect(int32_t id, int32_t, int32_t selected) {
  if (id != checkId_) return false;
  *flag_ = selected;
  return true;
}

// ---- HMSEditorHlp

HMSEditorHlp::HMSEditorHlp(int32_t hrId, int32_t minId, int32_t secId, FieldOf<int32_t> field)
    : ids_{hrId, minId, secId}, field_(std::move(field)) {}

void HMSEditorHlp::setBlock(FncBlkDef* block) {
  block_ = block;
  unit_ = field_(block);
  load();
}

void HMSEditorHlp::load() {
  if (unit_ == nullptr) return;
  // The unit serves as the index into ids_, so the constructor's order of hours, minutes, seconds
  // must match the values 0, 1, 2. A stored 1 sets the minutes button and clears the other two; a
  // value outside 0 to 2 clears all three and stays stored.
  for (int32_t u = kUnitHours; u <= kUnitSeconds; ++u) {
    editor_->SetNum(ids_[u], *unit_ == u ? 1 : 0);
    editor_->Enable(ids_[u], !editor_->isReadOnly());
  }
}

// The position of the id is the new unit: the seconds button is found at u = 2 and stores 2.
bool HMSEditorHlp::newselect(int32_t id, int32_t, int32_t) {
  for (int32_t u = kUnitHours; u <= kUnitSeconds; ++u) {
    if (ids_[u] != id) continue;
    *unit_ = u;
    return true;
  }
  return false;
}
