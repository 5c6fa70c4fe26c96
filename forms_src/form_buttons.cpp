// Push buttons, check boxes and radio buttons, with their optional pictures.
#include "forms_src/form_buttons.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "forms_src/form.h"
#include "forms_src/form_pictures.h"
#include "forms_src/formintl.h"
#include "platform/ui/uiradiogroups.h"
#include "platform/ui/uistyles.h"

using platform::ui::Notice;
using platform::ui::UiControl;

namespace {
// Gives null when the widget is no QAbstractButton, so callers test the result before they use it.
QAbstractButton* button(UiControl* c) { return qobject_cast<QAbstractButton*>(c->widget); }

// Sets a button's check without the exclusivity of its group getting in the way.
void setChecked(QAbstractButton* b, bool on) { platform::ui::setButtonCheckedAlone(b, on); }

// A null icon clears the picture. Otherwise the icon is drawn 4 pixels smaller than the button
// each way, so a 32 x 32 button shows it at 28 x 28. The size is taken at the time of the call.
void showIcon(UiControl* c, const QIcon& icon) {
  QAbstractButton* b = button(c);
  if (b == nullptr) return;
  b->setIcon(icon);
  if (!icon.isNull()) b->setIconSize(b->size() - QSize(4, 4));
}

// The pictures of a kind-7 definition; only picture styles take them.
ButtonPictures picturesOf(UiControl* c, const ItemDef* def, bool pushButton) {
  // Both pictures stay null when the definition is of another kind, or when a check box or radio
  // button has neither the icon nor the bitmap style. Push buttons skip that style test. Callers
  // read a null first picture as a button that shows text.
  ButtonPictures p;
  if (def == nullptr || !def->IsKind(kButtonItemDef)) return p;
  auto* d = static_cast<const ButtonItemDef*>(def);
  p.icon = (c->style & platform::ui::kBsIcon) != 0;
  bool bitmap = (c->style & platform::ui::kBsBitmap) != 0;
  if (!pushButton && !p.icon && !bitmap) return p;
  p.first = loadButtonPicture(c->widget, d->picture1, p.icon, bitmap);
  if (d->picture2 != 0) p.second = loadButtonPicture(c->widget, d->picture2, p.icon, bitmap);
  return p;
}

// The picture of a check state: second when checked (the first when absent).
void showStatePicture(UiControl* c, const ButtonPictures& p, bool checked) {
  // With no pictures at all the button keeps its text and its icon is left untouched.
  if (p.first.isNull() && p.second.isNull()) return;
  showIcon(c, checked && !p.second.isNull() ? p.second : p.first);
}
}  // namespace

QWidget* FrmPushBtnType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent) {
  auto* b = new QPushButton(latinText(d.text), parent);
  // Qt would otherwise let a focused button in a dialog become the default. Turning this off
  // leaves the choice to the style below, whose low four bits hold the button type.
  b->setAutoDefault(false);
  b->setDefault((d.style & 0xF) == platform::ui::kBsDefPushButton);
  reportNotice(c, b, &QAbstractButton::clicked, Notice::Clicked);
  return b;
}

QWidget* FrmCheckBtnType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent) {
  QAbstractButton* b = nullptr;
  if ((d.style & platform::ui::kBsPushLike) != 0) {
    // A push-like check box: a button that stays down while checked, its
    // picture filling the face.
    auto* push = new QPushButton(latinText(d.text), parent);
    push->setAutoDefault(false);
    // Without this a QPushButton springs back after a click and has no checked state to show.
    push->setCheckable(true);
    b = push;
  } else {
    b = new QCheckBox(latinText(d.text), parent);
  }
  reportNotice(c, b, &QAbstractButton::clicked, Notice::Clicked);
  return b;
}

QWidget* FrmRadioBtnType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent) {
  auto* b = new QRadioButton(latinText(d.text), parent);
  reportNotice(c, b, &QAbstractButton::clicked, Notice::Clicked);
  return b;
}

FrmPushBtnType::FrmPushBtnType(Formintl* form, UiControl* c, const ItemDef* def)
    : FrmItemType(form, c, def), pictures_(picturesOf(c, def, true)) {
  if (!pictures_.first.isNull()) showIcon(c, pictures_.first);
}

// A click and a default command both end in the form's Action callback. Nothing here touches the
// wrapper afterwards, so the callback needs no alive check.
void FrmPushBtnType::Command(Notice notice, int) {
  if (notice == Notice::Clicked || notice == Notice::DefaultCommand) form().Action(itemId_);
}

// The second picture stands for the switched-off button, and the first is kept where there is no
// second. A text button stops after the enabled state is set.
void FrmPushBtnType::Enable(bool on, int) {
  widget()->setEnabled(on);
  if (pictures_.first.isNull()) return;
  showIcon(control_, !on && !pictures_.second.isNull() ? pictures_.second : pictures_.first);
}

// For an icon-style button the number is an icon resource id, and 0 removes the picture. Other
// styles leave the number to the base class. The second picture is not replaced, so a later
// Enable(false) still shows it.
void FrmPushBtnType::SetNum(int value, int ix) {
  if ((control_->style & platform::ui::kBsIcon) == 0) {
    FrmItemType::SetNum(value, ix);
    return;
  }
  iconId_ = value;
  pictures_.first = value != 0 ? loadIconResource(value) : QIcon();
  showIcon(control_, pictures_.first);
}

FrmCheckBtnType::FrmCheckBtnType(Formintl* form, UiControl* c, const ItemDef* def)
    : FrmItemType(form, c, def), pictures_(picturesOf(c, def, false)) {
  if (QAbstractButton* b = button(c)) {
    b->setCheckable(true);
    state_ = b->isChecked();
  }
  showStatePicture(c, pictures_, state_);
}

// Here state_ decides and the widget follows. Qt has already flipped the widget on a click but not
// on a default command, so the new state is written back in both cases. From unchecked, either one
// gives state_ true and newselect(id, -1, 1).
void FrmCheckBtnType::Command(Notice notice, int) {
  if (notice != Notice::Clicked && notice != Notice::DefaultCommand) return;
  if (disabled_) {
    setChecked(button(control_), state_);  // a picture box that is switched off ignores clicks
    return;
  }
  state_ = !state_;
  setChecked(button(control_), state_);
  // The callback may close the form and destroy this wrapper, so the token is taken before the
  // call and tested before a member is used again.
  auto alive = aliveToken();
  form().newselect(itemId_, -1, state_ ? 1 : 0);
  if (*alive) showStatePicture(control_, pictures_, state_);
}

// A bitmap-style box keeps its widget enabled, so Qt does not grey the picture; Command then
// refuses its clicks through disabled_. Other boxes are disabled in Qt itself.
void FrmCheckBtnType::Enable(bool on, int) {
  disabled_ = !on;
  if ((control_->style & platform::ui::kBsBitmap) == 0) widget()->setEnabled(on);
}

// Sets the state without calling newselect, so a form can call this from its own callback without
// being notified again.
void FrmCheckBtnType::SetNum(int value, int) {
  state_ = value != 0;
  setChecked(button(control_), state_);
  showStatePicture(control_, pictures_, state_);
}

// Without a group definition the range is this button's own id, so SetNum unchecks no other
// button. The mask drops a row number held in the high 16 bits.
FrmRadioBtnType::FrmRadioBtnType(Formintl* form, UiControl* c, const ItemDef* def)
    : FrmItemType(form, c, def), pictures_(picturesOf(c, def, false)), first_(c->id & 0xFFFF), last_(c->id & 0xFFFF) {
  if (def != nullptr && def->IsKind(kRadioGrpDef)) {
    auto* g = static_cast<const RadioGrpDef*>(def);
    first_ = g->low;
    last_ = g->high;
  }
  if (QAbstractButton* b = button(c)) {
    b->setCheckable(true);
    showStatePicture(c, pictures_, b->isChecked());
  }
}

// Unlike the check box, this keeps no state of its own: it reports what the widget shows after Qt
// has handled the click.
void FrmRadioBtnType::Command(Notice notice, int) {
  if (notice != Notice::Clicked && notice != Notice::DefaultCommand) return;
  QAbstractButton* b = button(control_);
  bool checked = b != nullptr && b->isChecked();
  auto alive = aliveToken();
  form().newselect(itemId_, -1, checked ? 1 : 0);
  if (*alive) showStatePicture(control_, pictures_, checked);
}

void FrmRadioBtnType::SetNum(int value, int) {
  if (value == 0) {
    setChecked(button(control_), false);
    showStatePicture(control_, pictures_, false);
    return;
  }
  // Checks this button and unchecks the others of its id range.
  platform::ui::UiWindow* w = control_->window;
  // The range includes both ends, and ids without a control are skipped. With a group of 101 to
  // 103, SetNum(1) on 102 unchecks 101 and 103, then checks 102.
  for (int id = first_; id <= last_; ++id) {
    UiControl* c = w->control(id);
    if (c != nullptr && c != control_) setChecked(button(c), false);
  }
  setChecked(button(control_), true);
  showStatePicture(control_, pictures_, true);
}
