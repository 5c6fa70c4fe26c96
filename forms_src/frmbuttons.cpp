// Push buttons, check boxes and radio buttons.
#include <QAbstractButton>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "forms_src/frmitem.h"
#include "platform/ui/uistyles.h"

using platform::ui::Notice;
using platform::ui::UiControl;

namespace {
// Gives null when the widget is not a QAbstractButton, so callers test the result or pass it to
// setChecked, which ignores null.
QAbstractButton* button(UiControl* c) { return qobject_cast<QAbstractButton*>(c->widget); }

// Sets a button's check without the exclusivity of its group getting in the way.
void setChecked(QAbstractButton* b, bool on) {
  if (b == nullptr) return;
  bool exclusive = b->autoExclusive();
  // Qt refuses to uncheck the checked button of an auto-exclusive group, so the flag is off during
  // the change and then put back as it was found.
  b->setAutoExclusive(false);
  b->setChecked(on);
  b->setAutoExclusive(exclusive);
}
}  // namespace

void FrmPushBtnType::Command(Notice notice, int) {
  if (notice == Notice::Clicked || notice == Notice::DefaultCommand) form().Action(itemId_);
}

FrmCheckBtnType::FrmCheckBtnType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  if (QAbstractButton* b = button(c)) {
    b->setCheckable(true);
    state_ = b->isChecked();
  }
}

void FrmCheckBtnType::Command(Notice notice, int) {
  if (notice != Notice::Clicked && notice != Notice::DefaultCommand) return;
  if (disabled_) {
    setChecked(button(control_), state_);  // a picture box that is switched off ignores clicks
    return;
  }
  // state_ decides, not the widget: it is flipped first and then forced on the button, whatever
  // the click already did there. The callback comes last, so the form finds both up to date.
  state_ = !state_;
  setChecked(button(control_), state_);
  form().newselect(itemId_, -1, state_ ? 1 : 0);
}

void FrmCheckBtnType::Enable(bool on, int) {
  disabled_ = !on;
  // A bitmap-style button keeps its widget enabled; disabled_ alone stops it, in Command.
  if ((control_->style & platform::ui::kBsBitmap) == 0) widget()->setEnabled(on);
}

void FrmCheckBtnType::SetNum(int value, int) {
  state_ = value != 0;
  setChecked(button(control_), state_);
}

FrmRadioBtnType::FrmRadioBtnType(Formintl* form, UiControl* c, const ItemDef* def)
    : FrmItemType(form, c, def), first_(c->id & 0xFFFF), last_(c->id & 0xFFFF) {
  // Without a group definition the range stays the button's own id, and SetNum finds no others to
  // uncheck.
  if (def != nullptr && def->IsKind(kRadioGrpDef)) {
    auto* g = static_cast<const RadioGrpDef*>(def);
    first_ = g->low;
    last_ = g->high;
  }
  if (QAbstractButton* b = button(c)) b->setCheckable(true);
}

void FrmRadioBtnType::Command(Notice notice, int) {
  if (notice != Notice::Clicked && notice != Notice::DefaultCommand) return;
  QAbstractButton* b = button(control_);
  form().newselect(itemId_, -1, b != nullptr && b->isChecked() ? 1 : 0);
}

void FrmRadioBtnType::SetNum(int value, int) {
  if (value == 0) {
    setChecked(button(control_), false);
    return;
  }
  // Checks this button and unchecks the others of its id range.
  platform::ui::UiWindow* w = control_->window;
  // With a range of 10 to 12 and this button at 11, 10 and 12 are cleared before 11 is set; ids
  // without a control are skipped.
  for (int id = first_; id <= last_; ++id) {
    UiControl* c = w->control(id);
    if (c != nullptr && c != control_) setChecked(button(c), false);
  }
  setChecked(button(control_), true);
}
