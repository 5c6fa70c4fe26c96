/*
 * Moves the settings of value, counter, formula, PID, clock and system blocks between the block's
 * definition and the editor's controls. Loading shows the stored fields and enables the controls
 * unless the editor is read-only; newvalue() and newselect() write edits straight into the block,
 * with no copy held for a later commit. Handlers test the control id first and return false for
 * one that is not theirs. The accessors cast block_ without a check, so the block must be set, and
 * be of the matching class, before anything else runs.
 */
#include "editor/fncblk_editor/valuetypehelpers.h"

#include "editor/fncblk_editor/fncblkeditor.h"
#include "editor/fncblk_editor/iotypehelpers.h"
#include "forms_src/formvalue.h"
#include "model/blk_clock.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/devicedef.h"

namespace {

constexpr int kCtlAvInitial = 1015;
constexpr int kCtlAvValue = 1016;
constexpr int kCtlDvInitial = 1061;
constexpr int kCtlDvOn = 1075;
constexpr int kCtlDvOff = 1074;
constexpr int kCtlCtrNonVolatile = 1087;
constexpr int kCtlFormula = 1068;
constexpr int kCtlFxNonVolatile = 1085;
constexpr int kCtlRampTime = 1323;
constexpr int kCtlRampMinutes = 1309;
constexpr int kCtlRampSeconds = 1310;
constexpr int kCtlRtcItem = 1452;
// Same number as kCtlFxNonVolatile. The FX and SYS helpers each test only their own constant, so
// the two meanings do not meet inside one helper.
constexpr int kCtlSysItem = 1085;

}  // namespace

// AV and DV

AVFncBlkDef* AVFncBlkEditorHlp::av() const { return static_cast<AVFncBlkDef*>(block_); }

void AVFncBlkEditorHlp::load() {
  editor_->SetNum(kCtlAvInitial, av()->useInitial ? 1 : 0);
  editor_->SetReal(kCtlAvValue, av()->initialValue);
  // The value edit shows only while the option is on. Switching it off hides the edit but leaves
  // initialValue as it was, so switching it on again brings the same number back.
  editor_->ShowItem(kCtlAvValue, av()->useInitial);
  editor_->Enable(kCtlAvInitial, !editor_->isReadOnly());
  editor_->Enable(kCtlAvValue, !editor_->isReadOnly());
}

bool AVFncBlkEditorHlp::newselect(int32_t id, int32_t, int32_t selected) {
  if (id != kCtlAvInitial) return false;
  av()->useInitial = selected != 0;
  editor_->ShowItem(kCtlAvValue, av()->useInitial);
  return true;
}

bool AVFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id != kCtlAvValue) return false;
  av()->initialValue = value.Float();
  return true;
}

DVFncBlkDef* DVFncBlkEditorHlp::dv() const { return static_cast<DVFncBlkDef*>(block_); }

void DVFncBlkEditorHlp::load() {
  bool editable = !editor_->isReadOnly();
  editor_->SetNum(kCtlDvInitial, dv()->useInitial ? 1 : 0);
  editor_->SetNum(kCtlDvOn, dv()->initialState ? 1 : 0);
  // On and Off are two controls for one flag and must be set as opposites: initialState true gives
  // On 1 and Off 0.
  editor_->SetNum(kCtlDvOff, dv()->initialState ? 0 : 1);
  for (int id : {kCtlDvOn, kCtlDvOff}) {
    editor_->ShowItem(id, dv()->useInitial);
    editor_->Enable(id, editable);
  }
  editor_->Enable(kCtlDvInitial, editable);
}

bool DVFncBlkEditorHlp::newselect(int32_t id, int32_t, int32_t selected) {
  switch (id) {
    case kCtlDvInitial:
      dv()->useInitial = selected != 0;
      // Reloading shows or hides the On and Off pair to match the new useInitial.
      load();
      return true;
    case kCtlDvOff: dv()->initialState = false; return true;
    case kCtlDvOn: dv()->initialState = true; return true;
    default: return false;
  }
}

// CTR

CTRFncBlkDef* CTRFncBlkEditorHlp::ctr() const { return static_cast<CTRFncBlkDef*>(block_); }

void CTRFncBlkEditorHlp::load() {
  editor_->SetNum(kCtlCtrNonVolatile, ctr()->nonVolatile ? 1 : 0);
  editor_->Enable(kCtlCtrNonVolatile, !editor_->isReadOnly());
}

bool CTRFncBlkEditorHlp::newselect(int32_t id, int32_t, int32_t selected) {
  if (id != kCtlCtrNonVolatile) return false;
  ctr()->nonVolatile = selected != 0;
  return true;
}

// FX and FXD

void FXFncBlkEditorHlp::setBlock(FncBlkDef* block) {
  block_ = block;
  // FX and FXD are separate classes, so the block type decides the cast. After this the other
  // methods use only the two pointers, which point into the block itself: an edit changes the
  // block at once, and the pointers hold only as long as that block does. They must be set before
  // load(), which reads through both.
  if (block->blockType() == BT_FXD) {
    auto* fxd = static_cast<FXDFncBlkDef*>(block);
    formula_ = fxd->expression;
    nonVolatile_ = &fxd->nonVolatile;
  } else {
    auto* fx = static_cast<FXFncBlkDef*>(block);
    formula_ = fx->expression;
    nonVolatile_ = &fx->nonVolatile;
  }
  load();
}

void FXFncBlkEditorHlp::load() {
  editor_->SetText(kCtlFormula, formula_);
  editor_->SetNum(kCtlFxNonVolatile, *nonVolatile_ ? 1 : 0);
  editor_->Enable(kCtlFormula, !editor_->isReadOnly());
  editor_->Enable(kCtlFxNonVolatile, !editor_->isReadOnly());
}

// The canvas draws the formula's names as the block's inputs.
bool FXFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id != kCtlFormula) return false;
  setFixedText(formula_, value.Text(), kExpressionSize);
  editor_->notifyBlockEdited();
  return true;
}

bool FXFncBlkEditorHlp::newselect(int32_t id, int32_t, int32_t selected) {
  if (id != kCtlFxNonVolatile) return false;
  *nonVolatile_ = selected != 0;
  return true;
}

// PID

PIDFncBlkDef* PIDFncBlkEditorHlp::pid() const { return static_cast<PIDFncBlkDef*>(block_); }

void PIDFncBlkEditorHlp::attach(FncBlkEditor* editor) {
  EditorHelper::attach(editor);
  // No block is read here, so showUnit() cannot be used yet; setBlock() later replaces this preset
  // with the block's own unit.
  editor_->SetNum(kCtlRampMinutes, 1);
}

void PIDFncBlkEditorHlp::showUnit() {
  editor_->SetNum(kCtlRampMinutes, pid()->rampTimeInMinutes ? 1 : 0);
  editor_->SetNum(kCtlRampSeconds, pid()->rampTimeInMinutes ? 0 : 1);
}

void PIDFncBlkEditorHlp::setBlock(FncBlkDef* block) {
  block_ = block;
  // The time and unit are written here and not in load(), which only sets the enabling.
  editor_->SetReal(kCtlRampTime, pid()->rampTime);
  showUnit();
  load();
}

void PIDFncBlkEditorHlp::load() {
  for (int id : {kCtlRampTime, kCtlRampMinutes, kCtlRampSeconds}) editor_->Enable(id, !editor_->isReadOnly());
}

// Choosing the unit already in force changes nothing.
bool PIDFncBlkEditorHlp::newselect(int32_t id, int32_t, int32_t) {
  if (id == kCtlRampMinutes) {
    if (!pid()->rampTimeInMinutes) {
      // The stored number is converted together with the flag so that the ramp lasts as long as
      // before: 90 seconds become 1.5 minutes, and the branch below turns 1.5 back into 90.
      // Without the test on the current unit, a second click on Minutes would divide again.
      pid()->rampTime /= 60.0f;
      pid()->rampTimeInMinutes = true;
      editor_->SetReal(kCtlRampTime, pid()->rampTime);
    }
    return true;
  }
  if (id == kCtlRampSeconds) {
    if (pid()->rampTimeInMinutes) {
      pid()->rampTime *= 60.0f;
      pid()->rampTimeInMinutes = false;
      editor_->SetReal(kCtlRampTime, pid()->rampTime);
    }
    return true;
  }
  return false;
}

bool PIDFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id != kCtlRampTime) return false;
  // Taken in the unit in force, without conversion; rampTimeInMinutes says how to read it.
  pid()->rampTime = value.Float();
  return true;
}

// RTC and SYS: an item brings its units, format and scale, which the whole
// editor shows at once; the common helper may see the choice too.

RTCFncBlkDef* RTCFncBlkEditorHlp::rtc() const { return static_cast<RTCFncBlkDef*>(block_); }

void RTCFncBlkEditorHlp::setBlock(FncBlkDef* block) {
  block_ = block;
  selectListEntry(editor_, kCtlRtcItem, rtc()->item, kRtcItemCount);
  load();
}

void RTCFncBlkEditorHlp::load() { editor_->Enable(kCtlRtcItem, !editor_->isReadOnly()); }

bool RTCFncBlkEditorHlp::newselect(int32_t id, int32_t ix, int32_t) {
  if (id != kCtlRtcItem) return false;
  // The list position is the item number, the same one setBlock() selects by.
  rtc()->setItem(ix);
  editor_->reloadAll();
  return false;
}

SYSFncBlkDef* SYSFncBlkEditorHlp::sys() const { return static_cast<SYSFncBlkDef*>(block_); }

void SYSFncBlkEditorHlp::load() {
  int32_t devType = device_->getDevType();
  int32_t count = sysItemCount(devType);
  // The names and their number depend on the device type, so the list is emptied and filled again
  // at each load; without the emptying, reloads would pile up entries. The stored item is selected
  // last, once its entry exists.
  editor_->Delete(kCtlSysItem, -3);
  for (int32_t i = 0; i < count; ++i) editor_->SetText(kCtlSysItem, sysItemEntry(devType, i).name, -2);
  selectListEntry(editor_, kCtlSysItem, sys()->item, count);
  editor_->Enable(kCtlSysItem, !editor_->isReadOnly());
}

bool SYSFncBlkEditorHlp::newselect(int32_t id, int32_t ix, int32_t) {
  if (id != kCtlSysItem) return false;
  // The position indexes the same table that load() filled the list from, so both must use the
  // same device type and order.
  sys()->setSource(sysItemEntry(device_->getDevType(), ix));
  editor_->reloadAll();
  return false;
}
