// Control wrappers: one per dialog control, chosen from its window class and
// style when the dialog is initialised. A wrapper turns the control's
// notices into form callbacks and implements the AppSetItem operations.
#pragma once

#include <QIcon>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "forms_src/appsetitem.h"
#include "forms_src/itemdef.h"
#include "platform/ui/uiwindow.h"

class Form;
class Formintl;

// Base of the control wrappers: it keeps the link between control, form and item id, and supplies
// defaults that subclasses override where their control differs. The control must outlive the
// wrapper, whose destructor still reads control_->user.
class FrmItemType : public NullSetItem {
 public:
  FrmItemType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  ~FrmItemType() override;

  // Gives the recorded rectangle, not the widget's live geometry; the two differ if the widget is
  // moved without StoreRect.
  void GetRect(QRect& out) const { out = rect_; }
  virtual void Refresh() {}
  // Called once every control of the dialog is bound.
  virtual void AfterBind() {}
  virtual void Command(platform::ui::Notice notice, int param);
  // Ignored by default; controls that report positions override it.
  virtual void Scroll(platform::ui::ScrollRequest request, int position);
  virtual void DragLeave() {}
  virtual bool DragOver(int, int, int, int) { return false; }
  virtual void Drop(int, int, int, int) {}
  // Replaces the row part of the item id and keeps the low 16 bits. A placeholder scroll info is
  // told the new id; one of another type is left alone.
  void SetRow(int row);
  // Hands info over to the wrapper, which calls Release on it later. Null is accepted, and focus
  // and key handling then skip the scroll info.
  void SetScrollInfo(ScrollInfo* info);
  void TakeFocus();
  virtual void FocusChanged(bool gained);
  // Passes the key to the scroll info with the current item id and returns its answer, or false
  // when there is none.
  bool KeyDown(int virtualKey);
  // Moves the control by the form's size change as its option word says.
  void FormResized(int dx, int dy);

  int ItemId() const { return itemId_; }
  int Option() const { return option_; }
  void SetOption(int option) { option_ = option; }
  // Call this after changing the widget's geometry directly, since FormResized computes from the
  // record and would otherwise undo the change.
  void StoreRect();
  platform::ui::UiControl* Control() const { return control_; }

  // AppSetItem defaults of every control.
  void SetColors(const FormColors& colors) override;
  // SetInt64, SetNum and SetReal turn the number into text and call the virtual SetText with the
  // same ix, so a subclass that overrides only SetText receives them too.
  void SetInt64(uint32_t low, int32_t high, int ix) override;
  void SetNum(int value, int ix) override;
  void SetReal(double value, int ix) override;
  void SetText(const char* text, int ix) override;
  void SetColorIx(int index) override;
  void SetFont(const char* face, int height, int style) override;
  void Enable(bool on, int ix) override;
  void Show(bool on, int ix) override;
  void Move(int x, int y) override;
  void Resize(int cx, int cy) override;
  // Empties the control's text; the control itself stays.
  void Delete(int ix) override;
  ScrollInfo* GetScrollInfo() override { return scroll_; }
  int GetWidth() override { return rect_.width(); }
  int GetHeight() override { return rect_.height(); }
  int GetLeft() override { return rect_.left(); }
  int GetTop() override { return rect_.top(); }

 protected:
  // Looks the owner up on each call and dereferences it unchecked, so it may be used only while
  // the form exists.
  Form& form() const;
  // Set to false when the form goes away inside a callback.
  std::shared_ptr<bool> aliveToken() const;
  QWidget* widget() const { return control_->widget; }
  void applyColors();

  // Indexes for getFormColor, where 0 means no colour of its own: the background then comes from
  // the parent's palette.
  FormColors colors_;
  ScrollInfo* scroll_;
  Formintl* formintl_;
  platform::ui::UiControl* control_;
  // Low 16 bits of the control id, combined with the row once SetRow has run.
  int itemId_;
  // Bits tested by FormResized; at 0 the control keeps its place and size when the form changes.
  int option_ = 0;
  // Position as last stored, and the base for the next FormResized. The getters for width, height,
  // left and top read it too.
  QRect rect_;
};

// The two pictures of a button (none when it shows text).
struct ButtonPictures {
  QIcon first;
  QIcon second;
  bool icon = false;
};

// Reports a click or default command through Form::Action, which gets only the item id, where
// check and radio buttons use newselect with a state.
class FrmPushBtnType : public FrmItemType {
 public:
  FrmPushBtnType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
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
  void Command(platform::ui::Notice notice, int param) override;
  void Enable(bool on, int ix) override;
  void SetNum(int value, int ix) override;
  // The wrapper's own state, which Command and SetNum copy to the button.
  bool State() const { return state_; }

 private:
  ButtonPictures pictures_;  // first: unchecked, second: checked
  bool state_ = false;
  // Kept apart from the widget's enabled flag, because a bitmap-style button stays enabled in Qt
  // and Command has to reject its clicks itself.
  bool disabled_ = false;
};

// Keeps no state of its own: a click reports what the button shows at that moment, and SetNum
// enforces that one button of the id range is checked.
class FrmRadioBtnType : public FrmItemType {
 public:
  FrmRadioBtnType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  void Command(platform::ui::Notice notice, int param) override;
  void SetNum(int value, int ix) override;

 private:
  ButtonPictures pictures_;
  // Ends of the group's id range, both included; equal to the button's own id when no group
  // definition was given.
  int first_;
  int last_;
};

// Text and whole numbers have their own handling here, while SetReal and SetInt64 come from the
// base and arrive in this SetText as formatted text.
class FrmEditType : public FrmItemType {
 public:
  static constexpr int kMaxLines = 100;
  FrmEditType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  void Command(platform::ui::Notice notice, int param) override;
  void SetNum(int value, int ix) override;
  void SetText(const char* text, int ix) override;
  void Delete(int ix) override;
  bool Pending() const { return pending_; }

 private:
  void report();
  bool pending_ = false;
  bool immediate_ = false;
};

// ix passes unchanged through the inherited SetReal and SetInt64 into this SetText.
class FrmComboType : public FrmItemType {
 public:
  FrmComboType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  void Command(platform::ui::Notice notice, int param) override;
  void SetText(const char* text, int ix) override;
  void SetNum(int value, int ix) override;
  void Select(int ix) override;
  void Delete(int ix) override;
};

class FrmListBoxType : public FrmItemType {
 public:
  FrmListBoxType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  void Command(platform::ui::Notice notice, int param) override;
  void SetText(const char* text, int ix) override;
  void SetNum(int value, int ix) override;
  void Select(int ix) override;
  void Delete(int ix) override;

 private:
  bool multi_ = false;
};

// User input arrives through Scroll. SetNum and SetReal are both overridden, so neither takes the
// base route through text.
class FrmSliderType : public FrmItemType {
 public:
  FrmSliderType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  void Scroll(platform::ui::ScrollRequest request, int position) override;
  void SetNum(int value, int ix) override;
  void SetReal(double value, int ix) override;

 private:
  bool live_ = false;
};

// Only SetReal is special; the base SetNum goes to SetText and does not pass through it.
class FrmProgressType : public FrmItemType {
 public:
  FrmProgressType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  void SetReal(double value, int ix) override;
};

class FrmUpDownType : public FrmItemType {
 public:
  FrmUpDownType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  void Scroll(platform::ui::ScrollRequest request, int position) override;
  void SetReal(double value, int ix) override;
};

class FrmScrlBarType : public FrmItemType {
 public:
  FrmScrlBarType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  void Scroll(platform::ui::ScrollRequest request, int position) override;
  void SetNum(int value, int ix) override;
};

// The dialog's menu (id -1): items addressed by command id.
class FrmMenuType : public NullSetItem {
 public:
  // Has no control or item id of its own: the second argument of the setters, an index elsewhere,
  // is the menu command id. The window is borrowed and must outlive this object.
  explicit FrmMenuType(platform::ui::UiWindow* window) : window_(window) {}
  void SetText(const char* text, int itemId) override;
  void SetNum(int checked, int itemId) override;
  void Enable(bool on, int itemId) override;
  void Delete(int itemId) override;

 private:
  platform::ui::UiWindow* window_;
};

// The dialog's own scroll bars (ids -2 vertical, -3 horizontal).
class FrmDlgScrlType : public NullSetItem {
 public:
  // Keeps the form pointer without owning it.
  FrmDlgScrlType(Formintl* form, int id) : form_(form), id_(id) {}
  void SetNum(int position, int) override;
  // A scroll request on the bar: reported as newselect (id, position,
  // renumbered request).
  void Scroll(platform::ui::ScrollRequest request, int position);
  int Id() const { return id_; }

 private:
  Formintl* form_;
  int id_;
};

// The wrapper for a control of a dialog, chosen from class, style and definition.
FrmItemType* newFrmItem(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
