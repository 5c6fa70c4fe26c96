/*
 * Applies the edits of a device's display settings to the DispParmList the device holds and to its
 * function blocks. Options with a block of their own set a flag in the list and add or remove that
 * block by its name, so the name is the key that ties the two together. Row setters grow the list
 * before they touch an entry, and the row operations return the index to keep selected. Changes
 * are reported to the device through notify(), after the data has been updated. The free functions
 * at the top pick the discrete item names by device type and decide which list buttons are
 * enabled.
 */
#include "Quorvel/faceplate/dispedit.h"

#include <cstdio>

#include "model/blk_io.h"
#include "model/devicedef.h"
#include "model/dispparms.h"

namespace {

const char* const kDayNightItems[kDiscreteItemCount] = {"Day", "Night", "Fan", "Fan2", "Cool", "Heat", ""};
const char* const kHiMedItems[kDiscreteItemCount] = {"Hi", "Med", "Fan", "Off", "Cool", "Heat", "Auto"};

constexpr int32_t kKeypadLockChannel = -11;
constexpr int32_t kTempUnitChannel = -8;

// Cuts the text to kTextSize - 1 characters and always ends it with a zero; a null text empties
// the field.
void copyText16(char* field, const char* text) {
  std::snprintf(field, DispParm::kTextSize, "%s", text != nullptr ? text : "");
}

void barName(char* out, size_t size, int32_t n) { std::snprintf(out, size, "Bar%d", n); }

}  // namespace

bool isDayNightFamily(int32_t devType) {
  switch (devType) {
    case 8: case 12: case 15: case 17: case 18: case 19: case 22: return true;
    default: return false;
  }
}

// An index outside the table gives an empty string rather than null, so callers can look at the
// first character without a null check.
const char* discreteItemName(int32_t devType, int32_t i) {
  if (i < 0 || i >= kDiscreteItemCount) return "";
  return isDayNightFamily(devType) ? kDayNightItems[i] : kHiMedItems[i];
}

int32_t discreteItemCount(int32_t devType) { return isDayNightFamily(devType) ? 6 : 7; }

// With nothing selected (-1) every button is off. In a list of 3, row 0 can only move down and row
// 2 only up.
ListButtons listButtonsFor(int32_t selected, int32_t count) {
  ListButtons b;
  b.moveUp = selected > 0;
  b.moveDown = selected >= 0 && selected < count - 1;
  b.insert = b.append = b.remove = selected >= 0;
  return b;
}

void DispEdit::notify() { device_->changed(CF_CONFIG_A); }

bool DispEdit::hasBlock(const char* name) { return device_->findBlock(name) >= 0; }

// A name the device does not have is ignored, so switching an option off twice does no harm.
void DispEdit::removeNamed(const char* name) {
  const int32_t index = device_->findBlock(name);
  if (index >= 0) device_->removeBlock(index);
}

// A block that already has this name is kept as it is, whatever its type or channel, so switching
// on twice adds no duplicate.
void DispEdit::addOutput(const char* name, int32_t channel) {
  if (hasBlock(name)) return;
  device_->addBlock(CountedPtr<FncBlkDef>(new DOFncBlkDef(name, channel)));
}

// The name only serves the duplicate check and is not handed to the new block. A later removeNamed
// finds the block only if its constructor sets that same name. An unlisted type adds nothing.
void DispEdit::addTyped(int32_t type, const char* name) {
  if (hasBlock(name)) return;
  FncBlkDef* block = nullptr;
  if (type == BT_DSP) block = new DSPFncBlkDef();
  if (type == BT_LCDADMIN) block = new LCDADMINFncBlkDef();
  if (type == BT_LCDBRIGHTNESS) block = new LCDBRIGHTNESSFncBlkDef();
  if (block != nullptr) device_->addBlock(CountedPtr<FncBlkDef>(block));
}

void DispEdit::setReturnToDefault(bool on) {
  device_->getDispParms().returnEnabled = on ? 1 : 0;
  notify();
}
void DispEdit::setBlank(bool on) {
  device_->getDispParms().blankEnabled = on ? 1 : 0;
  notify();
}
void DispEdit::setBacklight(bool on) {
  device_->getDispParms().backlightEnabled = on ? 1 : 0;
  notify();
}
void DispEdit::setRotate(bool on) {
  device_->getDispParms().rotateEnabled = on ? 1 : 0;
  notify();
}

// An unknown id returns early, so the device is not marked as changed.
void DispEdit::setSeconds(int32_t id, int32_t seconds) {
  DispParmList& list = device_->getDispParms();
  switch (id) {
    case 1186: list.blankSeconds = seconds; break;
    case 1187: list.backlightSeconds = seconds; break;
    case 1188: list.rotateSeconds = seconds; break;
    case 1189: list.returnSeconds = seconds; break;
    default: return;
  }
  notify();
}

void DispEdit::setDisplayBlock(bool on) {
  device_->getDispParms().addDisplayBlock = on ? 1 : 0;
  on ? addTyped(BT_DSP, "LCD") : removeNamed("LCD");
  notify();
}

void DispEdit::setKeypadLock(bool on) {
  device_->getDispParms().addKeypadLockBlock = on ? 1 : 0;
  on ? addOutput("Klock", kKeypadLockChannel) : removeNamed("Klock");
  notify();
}

void DispEdit::setAdminLock(bool on) {
  device_->getDispParms().addAdminLockBlock = on ? 1 : 0;
  on ? addTyped(BT_LCDADMIN, "Admin") : removeNamed("Admin");
  notify();
}

void DispEdit::setBrightness(bool on) {
  device_->getDispParms().addBrightnessBlock = on ? 1 : 0;
  on ? addTyped(BT_LCDBRIGHTNESS, "LBR") : removeNamed("LBR");
  notify();
}

// The channel is the negative of the index plus one: index 1 is "Night" on a day/night device and
// "Med" on the others, on channel -2 in both cases. An index without a name touches no block.
void DispEdit::setDiscreteItem(int32_t i, bool on) {
  const char* name = discreteItemName(device_->getDevType(), i);
  if (name[0] != '\0') on ? addOutput(name, -(i + 1)) : removeNamed(name);
  notify();
}

void DispEdit::setBar(int32_t n, bool on) {
  char name[16];
  barName(name, sizeof name, n);
  on ? addOutput(name, -n) : removeNamed(name);
  notify();
}

// Switching on removes the single bar blocks, Bar1 up to kBarCount; switching off does not bring
// them back.
void DispEdit::setAutoBargraph(bool on) {
  if (on) {
    char name[16];
    for (int32_t n = 1; n <= kBarCount; ++n) {
      barName(name, sizeof name, n);
      removeNamed(name);
    }
  }
  device_->getDispParms().autoBargraph = on ? 1 : 0;
}

void DispEdit::setRowBlock(int32_t r, const char* name) {
  DispParmList& list = device_->getDispParms();
  // Has to come before at(r), since the row may lie past the end of the list and the entry is used
  // without a null check.
  list.ensureSize(r);
  DispParm* entry = list.at(r);
  copyText16(entry->blockName, name);
  // The code follows the block name, so choosing a block overwrites a code set earlier with
  // setRowCode.
  copyText16(entry->code, name);
  notify();
}

void DispEdit::setRowCode(int32_t r, const char* code) {
  DispParmList& list = device_->getDispParms();
  list.ensureSize(r);
  copyText16(list.at(r)->code, code);
  notify();
}

void DispEdit::setRowTempUnit(int32_t r, uint8_t value) {
  DispParmList& list = device_->getDispParms();
  list.ensureSize(r);
  list.at(r)->tempUnit = value;
  bool any = false;
  // One "oF" block serves all rows, so the whole list is scanned after the write. With rows 0 and
  // 2 set, clearing row 0 keeps the block and clearing row 2 as well removes it.
  for (int32_t i = 0; i < list.count(); ++i) any = any || list.at(i)->tempUnit != 0;
  any ? addOutput("oF", kTempUnitChannel) : removeNamed("oF");
  notify();
}

void DispEdit::setRowWrite(int32_t r, uint8_t value) {
  DispParmList& list = device_->getDispParms();
  list.ensureSize(r);
  list.at(r)->write = value;
  notify();
}

void DispEdit::setRowAdmin(int32_t r, uint8_t value) {
  DispParmList& list = device_->getDispParms();
  list.ensureSize(r);
  // The admin value is kept in the entry's monitor field.
  list.at(r)->monitor = value;
  notify();
}

void DispEdit::setRowUser(int32_t r, uint8_t value) {
  DispParmList& list = device_->getDispParms();
  list.ensureSize(r);
  list.at(r)->user = value;
  notify();
}

// The index comes back unchanged and now means the row that followed. After the last row is
// deleted it equals the new count, which the bounds checks here and in the move methods turn away.
int32_t DispEdit::deleteRow(int32_t selected) {
  DispParmList& list = device_->getDispParms();
  if (selected >= 0 && selected < list.count()) list.removeAt(selected);
  notify();
  return selected;
}

int32_t DispEdit::insertRow(int32_t selected) {
  if (selected >= 0) device_->getDispParms().insertAt(selected);
  notify();
  return selected;
}

// The new row goes right below the selected one, not to the end of the list: with row 1 selected
// it becomes row 2, and 2 is returned. Without a selection nothing is inserted.
int32_t DispEdit::appendRow(int32_t selected) {
  if (selected >= 0) {
    device_->getDispParms().insertAt(selected + 1);
    ++selected;
  }
  notify();
  return selected;
}

// The returned index follows the moved row; row 0 stays where it is.
int32_t DispEdit::moveUp(int32_t selected) {
  DispParmList& list = device_->getDispParms();
  if (selected >= 1 && selected < list.count()) {
    list.moveUp(selected);
    --selected;
  }
  notify();
  return selected;
}

int32_t DispEdit::moveDown(int32_t selected) {
  DispParmList& list = device_->getDispParms();
  // The last row has nothing below it to change places with, so in a list of 3 index 2 is returned
  // as it came.
  if (selected >= 0 && selected < list.count() - 1) {
    list.moveDown(selected);
    ++selected;
  }
  notify();
  return selected;
}

void DispEdit::distribute(const std::vector<DeviceDef*>& targets) {
  for (DeviceDef* target : targets) {
    // The source may be among the targets; it is skipped so that its list is not assigned to
    // itself.
    if (target == nullptr || target == device_) continue;
    target->getDispParms().assign(device_->getDispParms());
    // The targets' lists changed too: they count as changed and out of sync.
    target->changed(CF_CONFIG_A);
  }
  notify();
}
