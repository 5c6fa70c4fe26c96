/*
 * Lets the user read and edit the notes of the current device. setCord finds the definition and
 * loads its text, show loads it again, and newvalue stores each change straight away. filling_
 * separates the pane's own loading from typing, so loaded text is not stored back.
 */
#include "Quorvel/iodev/iodevnotes.h"

#include "Quorvel/iodev/devrules.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "model/defcopy.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

const EditItemDef kNotesEdit(IDC_NOTES_EDIT, EditItemDef::kImmediate, kOptGrowHeight | kOptGrowWidth);
const AnyItemDef kNotesApply(IDC_NOTES_APPLY, kOptFollowBottom | kOptFollowRight);
const ItemDef* const kNotesDefs[] = {&kNotesEdit, &kNotesApply, nullptr};

}  // namespace

IODEVNotes::IODEVNotes(Form* parent) : Form(IDD_IODEV_NOTES, kNotesDefs, parent, true) { Hide(); }

void IODEVNotes::show() {
  if (!noDevice_) loadText();
  Show();
}

void IODEVNotes::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  MoveTo(x, y);
  ResizeItem(0, width, height);
  show();
}

void IODEVNotes::setCord(DefCord cord) {
  if (cord.isEmpty() || !theProject) {
    noDevice_ = true;
    def_ = nullptr;
    return;
  }
  noDevice_ = false;
  // The definition need not be a device: noDevice_ is then false, yet asDeviceDef gives null, and
  // loadText and newvalue both do nothing.
  def_ = theProject->defOfCord(cord);
  loadText();
}

void IODEVNotes::loadText() {
  auto* device = asDeviceDef(def_);
  if (device == nullptr) return;  // nothing to load: the edit keeps its text
  filling_ = true;
  SetText(IDC_NOTES_EDIT, loadDeviceNotes(*device).c_str());
  filling_ = false;
}

bool IODEVNotes::newvalue(int id, FormValue& value, int) {
  if (filling_ || id != IDC_NOTES_EDIT) return true;
  auto* device = asDeviceDef(def_);
  if (noDevice_ || device == nullptr) return true;
  storeDeviceNotes(*device, value.Text());
  return true;
}
