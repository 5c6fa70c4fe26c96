// The base control wrapper: one per dialog control, chosen from its window
// class and style when the dialog is initialised (form_kinds.h). A wrapper
// turns the control's notices into form callbacks and implements the
// AppSetItem operations; its kind's file also makes the control's widget.
// The base serves static texts, group boxes and rich edits as they are.
#pragma once

#include <QRect>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "forms_src/appsetitem.h"
#include "forms_src/itemdef.h"
#include "platform/resources.h"
#include "platform/ui/uiwindow.h"

class Form;
class Formintl;

class FrmItemType : public NullSetItem {
 public:
  FrmItemType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  ~FrmItemType() override;
  // Widgets of the kinds the base serves: static texts, group boxes and
  // rich edits.
  static QWidget* MakeStatic(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  static QWidget* MakeGroupBox(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  static QWidget* MakeRichEdit(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);

  void GetRect(QRect& out) const { out = rect_; }
  virtual void Refresh() {}
  // Called once every control of the dialog is bound.
  virtual void AfterBind() {}
  virtual void Command(platform::ui::Notice notice, int param);
  virtual void Scroll(platform::ui::ScrollRequest request, int position);
  virtual void DragLeave() {}
  virtual bool DragOver(int, int, int, int) { return false; }
  virtual void Drop(int, int, int, int) {}
  // Virtual: a combo box passes both on to its edit part.
  virtual void SetRow(int row);
  virtual void SetScrollInfo(ScrollInfo* info);
  void TakeFocus();
  virtual void FocusChanged(bool gained);
  bool KeyDown(int virtualKey);
  // Moves the control by the form's size change as its option word says.
  void FormResized(int dx, int dy);

  int ItemId() const { return itemId_; }
  // Bind order within the form: the first bound of equal ids answers.
  uint64_t BindSeq() const { return bindSeq_; }
  void SetBindSeq(uint64_t seq) { bindSeq_ = seq; }
  int Option() const { return option_; }
  void SetOption(int option) { option_ = option; }
  void StoreRect();
  platform::ui::UiControl* Control() const { return control_; }

  // AppSetItem defaults of every control.
  void SetColors(const FormColors& colors) override;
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
  void Delete(int ix) override;
  ScrollInfo* GetScrollInfo() override { return scroll_; }
  int GetWidth() override { return rect_.width(); }
  int GetHeight() override { return rect_.height(); }
  int GetLeft() override { return rect_.left(); }
  int GetTop() override { return rect_.top(); }

 protected:
  Form& form() const;
  // Set to false when the form goes away inside a callback.
  std::shared_ptr<bool> aliveToken() const;
  // A new selection: newselect, then (unless the form went away in it)
  // newvalue with the chosen entry's text.
  void reportSelection(int sel, const std::string& entry);
  QWidget* widget() const { return control_->widget; }
  void applyColors();

  FormColors colors_;
  ScrollInfo* scroll_;
  Formintl* formintl_;
  platform::ui::UiControl* control_;
  int itemId_;
  int option_ = 0;
  uint64_t bindSeq_ = 0;
  QRect rect_;
};

// The text of a control ("window text": label, caption, edit contents) and
// setting it.
std::string controlText(const platform::ui::UiControl& c);
void setControlText(platform::ui::UiControl& c, const std::string& text);
// A rectangle moved and grown by a form's size change as an option word says.
QRect followResize(const QRect& r, int option, int dx, int dy);
// Wires a signal of a control's widget to a notice of its dialog.
template <class W, class Signal>
void reportNotice(platform::ui::UiControl& c, W* widget, Signal signal, platform::ui::Notice notice) {
  platform::ui::UiWindow* w = c.window;
  platform::ui::UiControl* control = &c;
  QObject::connect(widget, signal, w, [w, control, notice]() { w->report(*control, notice); });
}
// A text of 8-bit characters as Qt holds it, and back.
QString latinText(const std::string& s);
std::string text8(const QString& s);

