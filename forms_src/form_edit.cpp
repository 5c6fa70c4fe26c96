/*
 * Runs single-line and multi-line edit controls and decides when a form hears of changed text.
 * Make ties the widget's change signal to an EditChange notice, which Command reports at once or
 * marks as pending. Enter or the loss of focus then reports the pending text through newvalue.
 * Text set by the program goes through SetText, which ends with nothing pending.
 */
#include "forms_src/form_edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/ui/uistyles.h"

using platform::ui::Notice;
using platform::ui::UiControl;

QWidget* FrmEditType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent) {
  using namespace platform::ui;
  if (d.style & kEsMultiLine) {
    auto* e = new QPlainTextEdit(parent);
    e->setPlainText(latinText(d.text));
    e->setReadOnly((d.style & kEsReadOnly) != 0);
    reportNotice(c, e, &QPlainTextEdit::textChanged, Notice::EditChange);
    return e;
  }
  auto* e = new QLineEdit(parent);
  e->setText(latinText(d.text));
  e->setReadOnly((d.style & kEsReadOnly) != 0);
  if (d.style & kEsPassword) e->setEchoMode(QLineEdit::Password);
  reportNotice(c, e, &QLineEdit::textChanged, Notice::EditChange);
  return e;
}

FrmEditType::FrmEditType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  if (def != nullptr && def->IsKind(kEditItemDef)) {
    immediate_ = (static_cast<const EditItemDef*>(def)->flags & EditItemDef::kImmediate) != 0;
  }
}

void FrmEditType::Command(Notice notice, int) {
  switch (notice) {
    case Notice::EditChange:
      if (immediate_) {
        report();
      } else {
        pending_ = true;
      }
      break;
    case Notice::DefaultCommand:
    case Notice::EditKillFocus:
      if (pending_) report();
      break;
    default:
      break;
  }
}

void FrmEditType::FocusChanged(bool gained) {
  // The base call may run form code that destroys this wrapper, hence the check before Command.
  auto alive = aliveToken();
  FrmItemType::FocusChanged(gained);
  // The dialog hears of a lost focus after the form has.
  if (!gained && *alive) Command(Notice::EditKillFocus, control_->id);
}

void FrmEditType::report() {
  // The caret position is passed as the ix of newvalue; it stays -1 when the widget is neither
  // edit type.
  int caret = -1;
  if (auto* e = qobject_cast<QLineEdit*>(widget())) caret = e->cursorPosition();
  if (auto* p = qobject_cast<QPlainTextEdit*>(widget())) caret = p->textCursor().position();
  TextValue v(controlText(*control_));
  auto alive = aliveToken();
  // Cleared before the callback, so a focus change during it does not report the same text twice.
  pending_ = false;
  bool accepted = form().newvalue(itemId_, v, caret);
  // A refused change is offered again at the next commit.
  if (*alive && !accepted) pending_ = true;
}

void FrmEditType::SetText(const char* text, int ix) {
  std::string t = text ? text : "";
  auto alive = aliveToken();
  if (ix == -1) {
    // An ix of -1 replaces the whole text, while -2 adds a new line at the end.
    setControlText(*control_, t);
  } else if (ix == -2) {
    std::string all = controlText(*control_) + "\r\n" + t;
    // Keep the last lines of a log-style area.
    size_t lines = 1;
    for (char ch : all) lines += ch == '\n';
    // Drops lines from the top until kMaxLines remain. Text with 100 line feeds counts as 101
    // lines and loses its first. While the count is above the limit a line feed is still present,
    // so find succeeds.
    while (lines > static_cast<size_t>(kMaxLines)) {
      size_t nl = all.find('\n');
      all.erase(0, nl + 1);
      --lines;
    }
    setControlText(*control_, all);
  }
  if (!*alive) return;
  if (auto* p = qobject_cast<QPlainTextEdit*>(widget())) {
    // Scrolls to the end, so the newest lines of a log are in view.
    p->verticalScrollBar()->setValue(p->verticalScrollBar()->maximum());
  }
  pending_ = false;
}

void FrmEditType::SetNum(int value, int ix) { SetText(std::to_string(value).c_str(), ix); }

void FrmEditType::Delete(int ix) {
  // A negative ix clears the whole text; other values do nothing.
  if (ix < 0) SetText("", -1);
}
