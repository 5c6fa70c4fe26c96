// Push buttons, check boxes and radio buttons: their widgets, their
// optional pictures and their wrappers.
#pragma once

#include <QIcon>

#include "forms_src/form_item.h"

// The two pictures of a button (none when it shows text).
struct ButtonPictures {
  // The normal or unchecked picture; null means the button shows text.
  QIcon first;
  // The picture of a switched-off push button or of a checked box or radio button. When null, the
  // first one is used instead.
  QIcon second;
  // True when the control has the icon style; it is passed on when the pictures are loaded.
  bool icon = false;
};

// Reports clicks through the form's Action callback, where the two other kinds use newselect.
class FrmPushBtnType : public FrmItemType {
 public:
  FrmPushBtnType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void Command(platform::ui::Notice notice, int param) override;
  void Enable(bool on, int ix) override;
  void SetNum(int value, int ix) override;

 private:
  ButtonPictures pictures_;
  int iconId_ = 0;
};

class FrmCheckBtnType : public FrmItemType {
 public:
  FrmCheckBtnType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void Command(platform::ui::Notice notice, int param) override;
  void Enable(bool on, int ix) override;
  void SetNum(int value, int ix) override;
  bool State() const { return state_; }

 private:
  ButtonPictures pictures_;  // first: unchecked, second: checked
  // The authoritative check state; Command and SetNum copy it to the widget.
  bool state_ = false;
  // Set by Enable(false); Command then undoes a click instead of reporting it.
  bool disabled_ = false;
};

class FrmRadioBtnType : public FrmItemType {
 public:
  FrmRadioBtnType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  void Command(platform::ui::Notice notice, int param) override;
  void SetNum(int value, int ix) override;

 private:
  ButtonPictures pictures_;
  // First and last control id of the group, both included. They are equal for a button without a
  // group definition.
  int first_;
  int last_;
};

