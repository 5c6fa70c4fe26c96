/*
 * Runs the modal editor for a device's display list, its timing options and the blocks those
 * options add. build copies the device's state into the controls once; after that the form's
 * callbacks (newvalue, newselect, Action) pass each change to edit_, which works on the device
 * itself, so closing has nothing left to save. The list section shows a window of rows that
 * fillRows writes again after scrolling or a change of the list. selected_ holds the current row,
 * or -1, and decides which list buttons are enabled.
 */
#include "Quorvel/faceplate/ui/dispeditdlg.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "Quorvel/faceplate/ui/faceplate_ids.h"
#include "mainform/maindevices.h"
#include "forms_src/form_scrlsect.h"
#include "model/commdef.h"
#include "model/devicedef.h"
#include "model/dispparms.h"
#include "model/project_mgr.h"

namespace {

// The rows' columns: heading, width, prototype control, row control id.
const ScrlSectColumn kColumns[] = {
    {"Item", 40, IDC_DE_TPL_ITEM, 5001},    {"Parameter Blk", 130, IDC_DE_TPL_BLOCK, 5002},
    {"Code", 60, IDC_DE_TPL_CODE, 5003},    {"oC/F", 40, IDC_DE_TPL_UNIT, 5004},
    {"Write", 40, IDC_DE_TPL_WRITE, 5005},  {"Admin", 45, IDC_DE_TPL_ADMIN, 5006},
    {"User", 40, IDC_DE_TPL_USER, 5008},    {nullptr, 0, 0, 0}};
// The same ids as in kColumns, which colourRow walks to tint a whole row; a column added there has
// to be added here too. There is no 5007.
constexpr int kRowIds[] = {5001, 5002, 5003, 5004, 5005, 5006, 5008};

const ScrlSectDef2 kListDef(IDC_DE_LIST, kColumns, kOptGrowWidth | kOptGrowHeight);
const AnyItemDef kDiscreteGroupDef(IDC_DE_DISCRETE_GROUP, kOptGrowWidth);
const AnyItemDef kButtonFrameDef(IDC_DE_BUTTON_FRAME, kOptFollowRight | kOptGrowHeight);
const AnyItemDef kUpDef(IDC_DE_MOVE_UP, kOptFollowRight);
const AnyItemDef kDownDef(IDC_DE_MOVE_DOWN, kOptFollowRight);
const AnyItemDef kInsertDef(IDC_DE_INSERT, kOptFollowRight);
const AnyItemDef kAppendDef(IDC_DE_APPEND, kOptFollowRight);
const AnyItemDef kDeleteDef(IDC_DE_DELETE, kOptFollowRight);
const AnyItemDef kDistDef(IDC_DE_DIST, kOptFollowRight);
const AnyItemDef kCloseDef(IDC_DE_CLOSE, kOptFollowRight | kOptFollowBottom);
const EditItemDef kReturnSecsDef(IDC_DE_RETURN_SECS, EditItemDef::kImmediate, 0);
const EditItemDef kBlankSecsDef(IDC_DE_BLANK_SECS, EditItemDef::kImmediate, 0);
const EditItemDef kRotateSecsDef(IDC_DE_ROTATE_SECS, EditItemDef::kImmediate, 0);
const EditItemDef kBacklightSecsDef(IDC_DE_BACKLIGHT_SECS, EditItemDef::kImmediate, 0);
const EditItemDef kCodeDef(IDC_DE_TPL_CODE, EditItemDef::kImmediate, 0);
// Ends with nullptr, which marks the end of the table for the form; new entries go before it.
const ItemDef* const kDefs[] = {&kListDef,       &kDiscreteGroupDef, &kButtonFrameDef, &kUpDef,        &kDownDef,
                                &kInsertDef,     &kAppendDef,        &kDeleteDef,      &kDistDef,      &kCloseDef,
                                &kReturnSecsDef, &kBlankSecsDef,     &kRotateSecsDef,  &kBacklightSecsDef,
                                &kCodeDef,       nullptr};

// The size the dialog had when it last changed, for the rest of the run.
int g_rememberedWidth = 0;
// Zero in either value means that no size has been remembered yet, and the dialog then keeps its
// own.
int g_rememberedHeight = 0;

// Enabled only while "return to default" is on. That check and its seconds field are left out,
// since they must stay reachable to turn the group on.
constexpr int kTimedOptions[] = {IDC_DE_ROTATE, IDC_DE_BLANK, IDC_DE_BACKLIGHT, IDC_DE_BLANK_SECS,
                                 IDC_DE_ROTATE_SECS, IDC_DE_BACKLIGHT_SECS};

// The ids of the bar checks run downwards in steps of 10: bar 1 has the highest, and bar 3 is
// IDC_DE_BAR_1 - 20.
int barCheckId(int n) { return IDC_DE_BAR_1 - 10 * (n - 1); }
// The reverse of barCheckId, with 0 for an id that is no bar check. IDC_DE_BAR_1 - 20 gives 20 /
// 10 + 1 = 3, while IDC_DE_BAR_1 - 25 lies in the range but fails the remainder test.
int barOfCheck(int id) {
  if (id < IDC_DE_BAR_10 || id > IDC_DE_BAR_1 || (IDC_DE_BAR_1 - id) % 10 != 0) return 0;
  return (IDC_DE_BAR_1 - id) / 10 + 1;
}

}  // namespace

// DoModal returns only once the dialog has closed, so the dialog can be deleted right after it.
// Without a device nothing opens.
void editDeviceDisplay(Form* parent, DeviceDef* device) {
  if (device == nullptr) return;
  auto* dialog = new EditTivra5DispImpl(parent, device);
  dialog->RefreshItems();
  dialog->DoModal();
  delete dialog;
}

// The block names are copied and sorted once, ignoring case. Blocks that the options add or remove
// while the dialog is open therefore do not change the choices in the rows' combos.
EditTivra5DispImpl::EditTivra5DispImpl(Form* parent, DeviceDef* device)
    : Form(IDD_DISP_EDIT, kDefs, parent, true), parent_(parent), device_(device), edit_(device) {
  std::vector<const char*> names;
  device_->collectBlockNames(names, kAllBlocksMask, 0);
  for (const char* n : names) blockNames_.emplace_back(n);
  std::sort(blockNames_.begin(), blockNames_.end(),
            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  build();
}

void EditTivra5DispImpl::build() {
  const int32_t type = device_->getDevType();
  const bool dayNight = isDayNightFamily(type);
  DispParmList& list = device_->getDispParms();
  SetNum(IDC_DE_LIST, list.count());
  SetNum(IDC_DE_AUTO_BAR, list.autoBargraph);
  SetNum(IDC_DE_ROTATE, list.rotateEnabled);
  SetNum(IDC_DE_ROTATE_SECS, list.rotateSeconds);
  SetNum(IDC_DE_DISPLAY_BLOCK, list.addDisplayBlock);
  SetNum(IDC_DE_RETURN, list.returnEnabled);
  SetNum(IDC_DE_RETURN_SECS, list.returnSeconds);
  SetNum(IDC_DE_BLANK, list.blankEnabled);
  SetNum(IDC_DE_BLANK_SECS, list.blankSeconds);
  SetNum(IDC_DE_BACKLIGHT, list.backlightEnabled);
  SetNum(IDC_DE_BACKLIGHT_SECS, list.backlightSeconds);
  SetNum(IDC_DE_KEYPAD_LOCK, list.addKeypadLockBlock);
  SetNum(IDC_DE_ADMIN_LOCK, list.addAdminLockBlock);
  SetNum(IDC_DE_BRIGHTNESS, list.addBrightnessBlock);
  enableTimedOptions(list.returnEnabled != 0);
  for (int i = 0; i < kDiscreteItemCount; ++i) {
    const char* name = discreteItemName(type, i);
    SetText(IDC_DE_DISCRETE_FIRST + i, name);
    // An item without a name on this device type stays unchecked, and no block is looked up under
    // an empty name.
    SetNum(IDC_DE_DISCRETE_FIRST + i, name[0] != '\0' && edit_.hasBlock(name) ? 1 : 0);
  }
  char bar[16];
  for (int n = 1; n <= kBarCount; ++n) {
    std::snprintf(bar, sizeof bar, "Bar%d", n);
    SetNum(barCheckId(n), edit_.hasBlock(bar) ? 1 : 0);
    // Single bars can be picked only while the automatic bargraph is off; newselect keeps to the
    // same rule.
    Enable(barCheckId(n), list.autoBargraph == 0);
  }
  ShowItem(IDC_DE_BACKLIGHT, dayNight);
  ShowItem(IDC_DE_BACKLIGHT_SECS, dayNight);
  ShowItem(IDC_DE_BACKLIGHT_SEC_LABEL, dayNight);
  ShowItem(IDC_DE_KEYPAD_LOCK, type == 19 || type == 20 || type == 22);
  ShowItem(IDC_DE_BRIGHTNESS, type == 22);
  const bool bars = type == 22;
  for (int i = 0; i < kDiscreteItemCount; ++i) {
    // Type 22 shows bars in place of the discrete items. Otherwise the first six items show on
    // every type, and those from index 6 on only outside the day/night families.
    ShowItem(IDC_DE_DISCRETE_FIRST + i, !bars && (i < 6 || !dayNight));
  }
  ShowItem(IDC_DE_DISCRETE_GROUP, !bars);
  for (int n = 1; n <= kBarCount; ++n) ShowItem(barCheckId(n), bars);
  ShowItem(IDC_DE_AUTO_BAR, bars);
  ShowItem(IDC_DE_BAR_FRAME, bars);
  // Comes after the controls are filled and shown, and only when both sizes are known.
  if (g_rememberedWidth > 0 && g_rememberedHeight > 0) takeRememberedSize();
  enableButtons();
}

void EditTivra5DispImpl::takeRememberedSize() {
  // Copied first, because a resize can lead to sized(), which overwrites the remembered values
  // while they are still needed here.
  const int width = g_rememberedWidth, height = g_rememberedHeight;
  ResizeItem(0, width, height);
  // The size read back counts the frame that the size set leaves out: set
  // it again less the difference, or the dialog would grow at every opening.
  const int dw = ItemWidth(0) - width, dh = ItemHeight(0) - height;
  // With 600 remembered and a frame of 16, the first call reads back 616, so dw is 16 and the
  // second call sets 584, which reads back as 600.
  if (dw != 0 || dh != 0) ResizeItem(0, width - dw, height - dh);
}

void EditTivra5DispImpl::enableTimedOptions(bool on) {
  for (int id : kTimedOptions) Enable(id, on);
}

// Depends on both the selection and the number of entries, so it has to run after either one
// changes.
void EditTivra5DispImpl::enableButtons() {
  const ListButtons b = listButtonsFor(selected_, device_->getDispParms().count());
  Enable(IDC_DE_MOVE_UP, b.moveUp);
  Enable(IDC_DE_MOVE_DOWN, b.moveDown);
  Enable(IDC_DE_INSERT, b.insert);
  Enable(IDC_DE_APPEND, b.append);
  Enable(IDC_DE_DELETE, b.remove);
}

void EditTivra5DispImpl::sized() {
  g_rememberedWidth = ItemWidth(0);
  g_rememberedHeight = ItemHeight(0);
}

// Writes only the rows in view. With the top row at 3 and 8 rows shown it fills rows 3 to 10; rows
// past the end of the list take the values of an empty entry and so show no leftovers.
void EditTivra5DispImpl::fillRows() {
  ScrollInfo* info = GetScrollInfo(IDC_DE_LIST);
  if (info == nullptr) return;
  DispParmList& list = device_->getDispParms();
  const DispParm empty;
  const int top = info->GetTopRow();
  for (int r = top; r < top + info->GetRowCount(); ++r) {
    const DispParm* e = r < list.count() ? list.at(r) : &empty;
    SetNum(formItemId(r, 5001), r + 1);
    const int combo = formItemId(r, 5002);
    // The combo is cleared before the names go in, or each refill would add the whole set again.
    Delete(combo, -1);
    for (const std::string& n : blockNames_) SetText(combo, n.c_str(), -2);
    // The length is bounded because a text that fills all kTextSize bytes may have no terminating
    // zero.
    SetText(combo, std::string(e->blockName, strnlen(e->blockName, DispParm::kTextSize)).c_str());
    SetText(formItemId(r, 5003), std::string(e->code, strnlen(e->code, DispParm::kTextSize)).c_str());
    SetNum(formItemId(r, 5004), e->tempUnit);
    SetNum(formItemId(r, 5005), e->write);
    SetNum(formItemId(r, 5006), e->monitor);
    SetNum(formItemId(r, 5008), e->user);
  }
}

void EditTivra5DispImpl::ScrollEvent(int, ScrollSection*) { fillRows(); }

void EditTivra5DispImpl::refreshList() {
  SetNum(IDC_DE_LIST, device_->getDispParms().count());
  fillRows();
}

void EditTivra5DispImpl::colourRow(int row, int colourSet) {
  for (int id : kRowIds) SetColorIx(formItemId(row, id), colourSet);
}

// Colour set 1 marks the selected row and 0 a plain one. A row of -1 clears the selection: the old
// row loses its colour first, which is why selected_ changes only after that.
void EditTivra5DispImpl::newscrollselect(int, int row) {
  if (row >= 0 || selected_ < 0) {
    if (row >= 0) colourRow(row, 1);
  } else {
    colourRow(selected_, 0);
  }
  selected_ = row;
  enableButtons();
}

// Offers the other devices on the same comm as targets. With no project, comm, main form or other
// device the chooser is skipped and the choice stays empty.
void EditTivra5DispImpl::distribute() {
  std::vector<DeviceDef*> chosen;
  DefCord cord;
  device_->getCord(cord);
  CommDef* comm = theProject ? theProject->commOfCord(cord) : nullptr;
  if (comm != nullptr && mainFormDevices() != nullptr) {
    std::vector<DeviceDef*> others;
    comm->getOtherDevices(others, device_, 0);
    if (!others.empty()) chosen = mainFormDevices()->chooseTargetDevices("Display Parameters List", others, this);
  }
  // The change notice goes out even when nothing was picked.
  edit_.distribute(chosen);
}

// The list buttons leave the switch with break and share the refresh below; the others return at
// once. Appending and moving answer the row that is selected afterwards, while deleting and
// inserting keep the row number.
bool EditTivra5DispImpl::Action(int id) {
  switch (id) {
    case IDC_DE_DELETE: edit_.deleteRow(selected_); break;
    case IDC_DE_INSERT: edit_.insertRow(selected_); break;
    case IDC_DE_APPEND: selected_ = edit_.appendRow(selected_); break;
    case IDC_DE_MOVE_UP: selected_ = edit_.moveUp(selected_); break;
    case IDC_DE_MOVE_DOWN: selected_ = edit_.moveDown(selected_); break;
    case IDC_DE_DIST: distribute(); return true;
    case kIdCancel: case 5: case IDC_DE_CLOSE: Close(); return true;
    default: return false;
  }
  refreshList();
  if (selected_ >= 0) {
    Select(IDC_DE_LIST, selected_);
    // Called directly so that the colour, selected_ and the buttons agree with the refilled rows.
    newscrollselect(IDC_DE_LIST, selected_);
  }
  enableButtons();
  return true;
}

// The id carries the row in its upper 16 bits and the control in the lower 16: 0x0002138B is row
// 2, control 5003. Controls outside the list have row 0. The unsigned cast keeps the shift from
// spreading a sign bit.
bool EditTivra5DispImpl::newvalue(int id, FormValue& value, int) {
  const int row = static_cast<int>(static_cast<uint32_t>(id) >> 16);
  const int control = id & 0xFFFF;
  switch (control) {
    case IDC_DE_BLANK_SECS: case IDC_DE_BACKLIGHT_SECS: case IDC_DE_ROTATE_SECS: case IDC_DE_RETURN_SECS:
      edit_.setSeconds(control, value.Int());
      return true;
    case 5002:
      edit_.setRowBlock(row, value.Text());
      // The code is read back from the entry, since setting the block may have changed it as well.
      SetText(formItemId(row, 5003), device_->getDispParms().at(row)->code);
      return true;
    case 5003: edit_.setRowCode(row, value.Text()); return true;
    default: return false;
  }
}

bool EditTivra5DispImpl::newselect(int id, int, int select) {
  const int row = static_cast<int>(static_cast<uint32_t>(id) >> 16);
  const int control = id & 0xFFFF;
  const bool on = select != 0;
  const uint8_t byte = on ? 1 : 0;
  switch (control) {
    case IDC_DE_BLANK: edit_.setBlank(on); return true;
    case IDC_DE_BACKLIGHT: edit_.setBacklight(on); return true;
    case IDC_DE_ROTATE: edit_.setRotate(on); return true;
    // The timed options depend on this check, so they are enabled or disabled along with it.
    case IDC_DE_RETURN: edit_.setReturnToDefault(on); enableTimedOptions(on); return true;
    case IDC_DE_DISPLAY_BLOCK: edit_.setDisplayBlock(on); return true;
    case IDC_DE_KEYPAD_LOCK: edit_.setKeypadLock(on); return true;
    case IDC_DE_ADMIN_LOCK: edit_.setAdminLock(on); return true;
    case IDC_DE_BRIGHTNESS: edit_.setBrightness(on); return true;
    case IDC_DE_AUTO_BAR:
      // Turning the automatic bargraph on clears and locks the ten checks. Turning it off only
      // unlocks them; the earlier choice of bars does not come back.
      edit_.setAutoBargraph(on);
      for (int n = 1; n <= kBarCount; ++n) {
        Enable(barCheckId(n), !on);
        if (on) SetNum(barCheckId(n), 0);
      }
      return true;
    case 5004: edit_.setRowTempUnit(row, byte); return true;
    case 5005: edit_.setRowWrite(row, byte); return true;
    case 5006: edit_.setRowAdmin(row, byte); return true;
    case 5008: edit_.setRowUser(row, byte); return true;
    default: break;
  }
  // The item's index is its distance from the first id, the same numbering that build uses.
  if (control >= IDC_DE_DISCRETE_FIRST && control <= IDC_DE_DISCRETE_LAST) {
    edit_.setDiscreteItem(control - IDC_DE_DISCRETE_FIRST, on);
    return true;
  }
  if (const int n = barOfCheck(control); n > 0) {
    edit_.setBar(n, on);
    return true;
  }
  return false;
}
