/*
 * Shows the type, range, filter, unit and sensitivity fields of the physical I/O blocks and writes
 * each change back to the block at once. Every helper casts the bound block to its own class
 * without a check, so it must be bound to a block of that class before load or an event method
 * runs. The analog input is the most involved: its list holds just the types the channel offers,
 * entryTypes_ turns a list entry back into a type, and the type decides the labels and whether the
 * range can be typed. The analog output list is not filtered, so there entry and type are the same
 * number.
 */
#include "editor/fncblk_editor/iotypehelpers.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "editor/fncblk_editor/fncblkeditor.h"
#include "forms_src/formvalue.h"
#include "model/blk_io.h"
#include "model/blkparm.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "qvtoolslib/textutil.h"

// The position in this table is the number stored as the block's input type, and the label tables
// below use the same index. Reordering the names would change the meaning of stored blocks.
const char* const aiInputTypeNames[kAiInputTypeCount + 1] = {
    "THERM 10K Type II", "4 - 20 mA",       "0 - 10 Volts",     "0 - 5.0 Volts", "0 - 2.5 Volts",
    "0 - 1.25 Volts",    "0 - 0.625 Volts", "0 - 0.2 Volts",    "0 - FS Counts", "THERM 10K Type III",
    nullptr};
const char* const aoOutputTypeNames[kAoOutputTypeCount + 1] = {"0 - 10 Volts", "4 - 20 mA", nullptr};

namespace {

constexpr int kCtlAiType = 1006;
constexpr int kCtlAiLow = 1005;
constexpr int kCtlAiHigh = 1004;
constexpr int kCtlLowLabel = 1086;
constexpr int kCtlHighLabel = 1085;
constexpr int kCtlFilterBar = 1181;
constexpr int kCtlFilterText = 1182;
constexpr int kCtlFilterDyn = 1101;
constexpr int kCtlFilterSource = 1102;
constexpr int kCtlAoType = 1451;
constexpr int kCtlAoLow = 1010;
constexpr int kCtlAoHigh = 1008;
constexpr int kCtlUnitsPer = 1063;
constexpr int kCtlPirMovement = 1213;
constexpr int kCtlPirStill = 1214;

constexpr int32_t kAnalogBlocks = 8;
constexpr int32_t kTypeThermII = 0;
constexpr int32_t kTypeCounts = 8;
constexpr int32_t kTypeThermIII = 9;

// Types 0, 8 and 9 have no labels here or in the high table; showRange gives their range edits
// fixed contents instead.
const char* const kAiLowLabels[kAiInputTypeCount] = {"",    "4 mA", "0 Volts", "0 V", "0 V",
                                                     "0 V", "0 V",  "0 V",     "",    ""};
const char* const kAiHighLabels[kAiInputTypeCount] = {"",       "20 mA",   "10 V", "5 V", "2.5 V",
                                                      "1.25 V", "0.625 V", "0.2 V", "",   ""};
const char* const kAoLowLabels[kAoOutputTypeCount] = {" 0 V", " 4 mA"};
const char* const kAoHighLabels[kAoOutputTypeCount] = {"10 V", "20 mA"};

bool inList(int32_t ix, int32_t count) { return ix >= 0 && ix < count; }

// Filter seconds from a file may be anything; the text shows them clamped.
int wholeSeconds(double seconds) { return static_cast<int>(std::fmin(seconds, 2e9)); }

}  // namespace

// Bit n of the mask offers type n. Mask 0x207 has bits 0, 1, 2 and 9 set and gives 0, 9, 1, 2, so
// a list position is not a type number.
std::vector<int32_t> aiOfferedTypes(int32_t inputTypeMask) {
  std::vector<int32_t> types;
  auto offered = [inputTypeMask](int32_t type) { return (inputTypeMask & (1 << type)) != 0; };
  if (offered(kTypeThermII)) {
    types.push_back(kTypeThermII);
    // Type 9 is looked at only when type 0 is offered; a mask of 0x200 alone gives an empty list.
    if (offered(kTypeThermIII)) types.push_back(kTypeThermIII);
  }
  for (int32_t type = 1; type <= kTypeCounts; ++type) {
    if (offered(type)) types.push_back(type);
  }
  return types;
}

// The same setting reads differently on the two device groups. A value of 8 gives an 8 s average
// with an update every 2.00 s for PIC18, and a 16 s average with an update every 4.0 s for the
// others.
std::string aiFilterText(double seconds, bool pic18) {
  // Written as a negated comparison so that a NaN, which compares false with everything, also ends
  // here together with zero and negative values.
  if (!(seconds > 0.0)) return "No filter.";
  char text[80];
  if (pic18) {
    formatToBuffer(text, sizeof text, "%ds Avg / %5.2fs Update", wholeSeconds(seconds), seconds / 4.0);
  } else {
    formatToBuffer(text, sizeof text, "%ds Avg / %3.1fs Update", wholeSeconds(seconds * 2.0), seconds / 2.0);
  }
  return text;
}

void selectListEntry(Form* form, int32_t id, int32_t ix, int32_t count) {
  if (inList(ix, count)) {
    form->Select(id, ix);
  } else {
    form->SetText(id, "", -1);  // a drop-down list finds no such entry
  }
}

// AI

AIFncBlkDef* AIFncBlkEditorHlp::ai() const { return static_cast<AIFncBlkDef*>(block_); }

// showFilterSource also decides whether the track bar and its text are visible, in addition to
// filling the source list.
void AIFncBlkEditorHlp::load() {
  bool editable = !editor_->isReadOnly();
  showTypes();
  showRange();
  editor_->SetReal(kCtlFilterBar, ai()->filter.constant);
  editor_->Enable(kCtlAiType, editable);
  editor_->Enable(kCtlFilterBar, editable);
  editor_->Enable(kCtlFilterDyn, editable);
  showFilterText();
  showFilterSource();
}

// A stored type the channel does not offer, or one outside the list, selects
// no entry and stays stored until the user chooses one.
void AIFncBlkEditorHlp::showTypes() {
  // Must be renewed together with the list: newselect uses it to translate the chosen entry.
  entryTypes_ = aiOfferedTypes(ai()->inputTypeMask);
  editor_->Delete(kCtlAiType, -3);
  int32_t selected = -1;
  for (size_t i = 0; i < entryTypes_.size(); ++i) {
    editor_->SetText(kCtlAiType, aiInputTypeNames[entryTypes_[i]], -2);
    // For the entries 0, 9, 1, 2 a stored type 1 selects entry 2. When nothing matches, selected
    // stays -1 and selectListEntry shows no choice.
    if (entryTypes_[i] == ai()->inputType) selected = static_cast<int32_t>(i);
  }
  selectListEntry(editor_, kCtlAiType, selected, static_cast<int32_t>(entryTypes_.size()));
}

void AIFncBlkEditorHlp::showRange() {
  int32_t type = ai()->inputType;
  bool known = inList(type, kAiInputTypeCount);
  editor_->SetText(kCtlLowLabel, known ? kAiLowLabels[type] : "");
  editor_->SetText(kCtlHighLabel, known ? kAiHighLabels[type] : "");
  // Types 1 to 7 have a range the user can type. The thermistors, the counts and an unknown type
  // get disabled edits.
  bool typed = type >= 1 && type <= 7;
  editor_->Enable(kCtlAiLow, typed && !editor_->isReadOnly());
  editor_->Enable(kCtlAiHigh, typed && !editor_->isReadOnly());
  // The limits -40 and 125 go to the edits, while inputLow and inputHigh are left as they are
  // here. Choosing a type from 1 to 7 later shows the block's own range again.
  if (type == kTypeThermII || type == kTypeThermIII) {
    editor_->SetReal(kCtlAiLow, -40.0);
    editor_->SetReal(kCtlAiHigh, 125.0);
  } else if (type == kTypeCounts) {
    editor_->SetReal(kCtlAiLow, 0.0);
    editor_->SetText(kCtlAiHigh, "FS Counts");
  } else {
    // An unknown type also comes here: its stored range is shown, but the edits are disabled.
    editor_->SetReal(kCtlAiLow, ai()->inputLow);
    editor_->SetReal(kCtlAiHigh, ai()->inputHigh);
  }
}

void AIFncBlkEditorHlp::showFilterText() {
  editor_->SetText(kCtlFilterText, aiFilterText(ai()->filter.constant, isPIC18Device(device_->getDevType())).c_str());
}

void AIFncBlkEditorHlp::showFilterSource() {
  const BlkParm& filter = ai()->filter;
  std::vector<const char*> names;
  device_->collectBlockNames(names, kAnalogBlocks, 0);
  std::stable_sort(names.begin(), names.end(), [](const char* a, const char* b) { return strcasecmp(a, b) < 0; });
  editor_->Delete(kCtlFilterSource, -3);
  editor_->SetText(kCtlFilterSource, kNoSource, -2);
  for (const char* name : names) editor_->SetText(kCtlFilterSource, name, -2);
  // While the source is not in use the list is hidden and need not show a choice for an empty
  // name. Turning "Dyn" on runs this method again, and the empty name then selects entry 0.
  if (filter.dynamic && filter.source[0] == '\0') {
    editor_->Select(kCtlFilterSource, 0);
  } else {
    editor_->SetText(kCtlFilterSource, filter.source, -1);
  }
  editor_->SetNum(kCtlFilterDyn, filter.dynamic ? 1 : 0);
  editor_->ShowItem(kCtlFilterBar, !filter.dynamic);
  editor_->ShowItem(kCtlFilterText, !filter.dynamic);
  editor_->ShowItem(kCtlFilterSource, filter.dynamic);
  editor_->Enable(kCtlFilterSource, !editor_->isReadOnly());
}

bool AIFncBlkEditorHlp::newselect(int32_t id, int32_t ix, int32_t selected) {
  if (id == kCtlAiType) {
    // An event for an entry that is being deselected carries no new choice and is ignored, as is
    // an index outside the list. The event still counts as handled, since the control belongs to
    // this helper.
    if (selected != 0 && inList(ix, static_cast<int32_t>(entryTypes_.size()))) {
      ai()->inputType = entryTypes_[ix];
      // Labels, contents and enabling of the range edits all follow from the type, so they are
      // redrawn at once.
      showRange();
    }
    return true;
  }
  if (id == kCtlFilterDyn) {
    ai()->filter.dynamic = selected != 0;
    showFilterSource();
    editor_->notifyBlockEdited();
    return true;
  }
  return false;
}

bool AIFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t ix) {
  switch (id) {
    case kCtlAiHigh: ai()->inputHigh = value.Real(); return true;
    case kCtlAiLow: ai()->inputLow = value.Real(); return true;
    case kCtlFilterSource:
      // Entry 0 is the "no source" line; it is stored as an empty name, not as its text.
      ai()->filter.setSource(ix == 0 ? "" : value.Text());
      editor_->notifyBlockEdited();
      return true;
    case kCtlFilterBar:
      ai()->filter.constant = value.Real();
      // The text is derived from the constant, so it has to follow every move of the bar.
      showFilterText();
      return true;
    default: return false;
  }
}

// AO

AOFncBlkDef* AOFncBlkEditorHlp::ao() const { return static_cast<AOFncBlkDef*>(block_); }

// A stored type outside the list selects no entry and shows no labels; it
// stays stored until the user chooses one.
void AOFncBlkEditorHlp::showType() {
  int32_t type = ao()->outputType;
  bool known = inList(type, kAoOutputTypeCount);
  editor_->SetText(kCtlLowLabel, known ? kAoLowLabels[type] : "");
  editor_->SetText(kCtlHighLabel, known ? kAoHighLabels[type] : "");
  // The index needs no translation because the list holds every output type in table order: a
  // stored 1 selects "4 - 20 mA".
  selectListEntry(editor_, kCtlAoType, type, kAoOutputTypeCount);
}

void AOFncBlkEditorHlp::load() {
  bool editable = !editor_->isReadOnly();
  showType();
  editor_->SetReal(kCtlAoLow, ao()->outputLow);
  editor_->SetReal(kCtlAoHigh, ao()->outputHigh);
  // The type can be chosen on PIC18 devices only; on others it is shown but disabled, while the
  // range stays editable.
  editor_->Enable(kCtlAoType, editable && isPIC18Device(device_->getDevType()));
  editor_->Enable(kCtlAoLow, editable);
  editor_->Enable(kCtlAoHigh, editable);
}

bool AOFncBlkEditorHlp::newselect(int32_t id, int32_t ix, int32_t selected) {
  if (id != kCtlAoType) return false;
  if (selected != 0 && inList(ix, kAoOutputTypeCount)) {
    ao()->outputType = ix;
    // Redraws the Lo and Hi labels for the new type; the stored output range is not converted.
    showType();
  }
  return true;
}

bool AOFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  switch (id) {
    case kCtlAoLow: ao()->outputLow = value.Real(); return true;
    case kCtlAoHigh: ao()->outputHigh = value.Real(); return true;
    default: return false;
  }
}

// CI, FI and PIR

CIFncBlkDef* CIFncBlkEditorHlp::ci() const { return static_cast<CIFncBlkDef*>(block_); }

void CIFncBlkEditorHlp::load() {
  editor_->SetReal(kCtlUnitsPer, ci()->unitsPerPulse);
  editor_->Enable(kCtlUnitsPer, !editor_->isReadOnly());
}

// The pulse and the frequency input use the same control id for their unit edit, so a dialog can
// hold just one of these two helpers.
bool CIFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id != kCtlUnitsPer) return false;
  ci()->unitsPerPulse = value.Float();
  return true;
}

FIFncBlkDef* FIFncBlkEditorHlp::fi() const { return static_cast<FIFncBlkDef*>(block_); }

void FIFncBlkEditorHlp::load() {
  editor_->SetReal(kCtlUnitsPer, fi()->unitsPerHz);
  editor_->Enable(kCtlUnitsPer, !editor_->isReadOnly());
}

bool FIFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id != kCtlUnitsPer) return false;
  fi()->unitsPerHz = value.Float();
  return true;
}

PIRFncBlkDef* PIRFncBlkEditorHlp::pir() const { return static_cast<PIRFncBlkDef*>(block_); }

void PIRFncBlkEditorHlp::load() {
  editor_->SetReal(kCtlPirMovement, pir()->movementThreshold);
  editor_->SetReal(kCtlPirStill, pir()->nonMovementThreshold);
  editor_->Enable(kCtlPirMovement, !editor_->isReadOnly());
  editor_->Enable(kCtlPirStill, !editor_->isReadOnly());
}

// The two thresholds are handled independently: a change of one leaves the other as stored.
bool PIRFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  switch (id) {
    case kCtlPirMovement: pir()->movementThreshold = value.Real(); return true;
    case kCtlPirStill: pir()->nonMovementThreshold = value.Real(); return true;
    default: return false;
  }
}
