/*
 * Stands between one dialog control and its form: notices go up as form callbacks, and the
 * program's set operations go down to the Qt widget. The constructor makes the wrapper the
 * control's user and stores the widget's geometry, which later form resizes start from; Move and
 * Resize store it again. A callback may end the form, so code that goes on after one first checks
 * a shared alive flag. Text passes between 8-bit strings and QString in controlText and
 * setControlText, which pick the accessor by the widget's actual class.
 */
#include "forms_src/form_item.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <cstdio>

#include "forms_src/form.h"
#include "forms_src/formgdi.h"
#include "forms_src/formintl.h"
#include "platform/ui/ansitext.h"
#include "platform/ui/uistyles.h"

using platform::ui::Notice;
using platform::ui::ScrollRequest;
using platform::ui::UiControl;

namespace {
// The two colour sets of SetColorIx: normal, and selected (yellow on black).
const FormColors kColorSets[2] = {{0, 0, 0}, {6, 1, 6}};
}  // namespace

// The id starts as the low 16 bits of the control's id; SetRow adds the row later. The widget must
// exist by now, because StoreRect reads its geometry through control_.
FrmItemType::FrmItemType(Formintl* form, UiControl* control, const ItemDef*)
    : scroll_(new DummyScrollInfo(control->id & 0xFFFF)),
      formintl_(form),
      control_(control),
      itemId_(control->id & 0xFFFF) {
  control_->user = this;
  StoreRect();
}

FrmItemType::~FrmItemType() {
  // A control that has since been given another user keeps it.
  if (control_->user == this) control_->user = nullptr;
  if (scroll_ != nullptr) scroll_->Release();
}

Form& FrmItemType::form() const { return *formintl_->Owner(); }
std::shared_ptr<bool> FrmItemType::aliveToken() const { return formintl_->AliveToken(); }

// The alive flag, the id and the form are copied to locals before the first callback, since
// members can't be relied on once the form has gone away in it.
void FrmItemType::reportSelection(int sel, const std::string& entry) {
  auto alive = aliveToken();
  int id = itemId_;
  Form& f = form();
  f.newselect(id, sel, 1);
  if (!*alive) return;
  TextValue v(entry);
  f.newvalue(id, v, sel);
}

void FrmItemType::StoreRect() { rect_ = widget()->geometry(); }

// The -1 stands where reportSelection passes an entry's index: typed text belongs to no entry.
void FrmItemType::Command(Notice notice, int) {
  if (notice != Notice::EditChange) return;
  TextValue v(controlText(*control_));
  form().newvalue(itemId_, v, -1);
}

void FrmItemType::Scroll(ScrollRequest, int) {}

// Just the low 16 bits of the old id go into the new one, so a row set earlier is replaced, not
// combined. Rekey comes after itemId_ has changed and is told the id the wrapper had before.
void FrmItemType::SetRow(int row) {
  int old = itemId_;
  itemId_ = formItemId(row, itemId_ & 0xFFFF);
  if (itemId_ != old) formintl_->Rekey(this, old);
  if (auto* d = dynamic_cast<DummyScrollInfo*>(scroll_)) d->SetId(itemId_);
}

// The wrapper takes over the reference it is given: none is added here, and the next call or the
// destructor releases it.
void FrmItemType::SetScrollInfo(ScrollInfo* info) {
  if (scroll_ != nullptr) scroll_->Release();
  scroll_ = info;
}

void FrmItemType::TakeFocus() {
  if (!widget()->hasFocus()) {
    widget()->setFocus(Qt::OtherFocusReason);
    if (widget()->hasFocus()) return;  // the focus change reported it
  }
  // Reached when the widget already had the focus or could not take it, for instance because it is
  // disabled. No focus change has reported it then, so the form and the scroll info are told by
  // hand.
  auto alive = aliveToken();
  form().focus(itemId_, true);
  if (*alive && scroll_ != nullptr) scroll_->Focus(itemId_);
}

void FrmItemType::FocusChanged(bool gained) {
  auto alive = aliveToken();
  form().focus(itemId_, gained);
  if (gained && *alive && scroll_ != nullptr) scroll_->Focus(itemId_);
}

bool FrmItemType::KeyDown(int virtualKey) { return scroll_ != nullptr && scroll_->KeyDown(virtualKey, itemId_); }

// Works with exclusive right and bottom edges, because QRect::right() is left + width - 1. For
// left 10, width 100 and dx 30, following the right edge gives left 40, width 100; growing gives
// left 10, width 130; both together give left 40, width 130.
QRect followResize(const QRect& r, int option, int dx, int dy) {
  int l = r.left(), t = r.top(), rt = l + r.width(), b = t + r.height();
  if (dy != 0) {
    if (option & kOptFollowBottom) {
      t += dy;
      b += dy;
    }
    if (option & kOptGrowHeight) b += dy;
  }
  if (dx != 0) {
    if (option & kOptFollowRight) {
      l += dx;
      rt += dx;
    }
    if (option & kOptGrowWidth) rt += dx;
  }
  return QRect(l, t, rt - l, b - t);
}

// Starts from the stored rectangle, not the live geometry. If the widget's minimum size limits
// what setGeometry does, rect_ still holds the size asked for, so shrinking and growing back
// cancel out.
void FrmItemType::FormResized(int dx, int dy) {
  QRect nr = followResize(rect_, option_, dx, dy);
  if (nr == rect_) return;
  rect_ = nr;
  widget()->setGeometry(nr);
}

void FrmItemType::applyColors() {
  QPalette p = widget()->palette();
  if (colors_.background != 0) {
    QColor c = colorOfRef(getFormColor(colors_.background));
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    widget()->setAutoFillBackground(true);
  } else {
    // Colour 0 means none of its own: the palette starts again from the parent's, which also drops
    // an earlier text colour until the lines below set the current one.
    p = widget()->parentWidget() ? widget()->parentWidget()->palette() : QPalette();
    widget()->setAutoFillBackground(false);
  }
  if (colors_.text != 0) {
    QColor c = colorOfRef(getFormColor(colors_.text));
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
  }
  widget()->setPalette(p);
  widget()->update();
}

void FrmItemType::SetColors(const FormColors& colors) {
  colors_ = colors;
  applyColors();
}

void FrmItemType::SetColorIx(int index) {
  if (index < 0 || index > 1) return;
  colors_ = kColorSets[index];
  applyColors();
}

void FrmItemType::SetInt64(uint32_t low, int32_t high, int ix) {
  char buf[32];
  // The high half goes through uint32_t so that a negative value is not sign-extended or shifted
  // as a signed number. High -1 with low 0xFFFFFFFE gives -2.
  long long v = static_cast<long long>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
  std::snprintf(buf, sizeof buf, "%lld", v);
  SetText(buf, ix);
}

void FrmItemType::SetNum(int value, int ix) { SetText(std::to_string(value).c_str(), ix); }

void FrmItemType::SetReal(double value, int ix) {
  // The largest double takes 309 digits before the point in %f; with sign, point and six decimals
  // that is 317 characters, so the text fits uncut.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%f", value);
  SetText(buf, ix);
}

void FrmItemType::SetText(const char* text, int) { setControlText(*control_, text ? text : ""); }

void FrmItemType::SetFont(const char* face, int height, int style) {
  widget()->setFont(createItemFont(widget(), face, height, 0, style, false));
  widget()->update();
}

void FrmItemType::Enable(bool on, int) { widget()->setEnabled(on); }
void FrmItemType::Show(bool on, int) { widget()->setVisible(on); }

void FrmItemType::Move(int x, int y) {
  widget()->move(x, y);
  StoreRect();
}

void FrmItemType::Resize(int cx, int cy) {
  widget()->resize(cx, cy);
  StoreRect();
}

// For a control without entries, deleting means emptying its text; the widget stays.
void FrmItemType::Delete(int) { setControlText(*control_, ""); }

QString latinText(const std::string& s) { return platform::ansiToQString(s); }
std::string text8(const QString& s) { return platform::qStringToAnsi(s); }

QWidget* FrmItemType::MakeStatic(UiControl&, const platform::DialogControl& d, QWidget* parent) {
  using namespace platform::ui;
  auto* l = new QLabel(latinText(d.text), parent);
  // The low five bits hold the static's type as a number, not as separate flags. Types up to
  // kSsRight are the wrapping text ones; the others stay on one line.
  uint32_t align = d.style & 0x1F;
  Qt::Alignment a = Qt::AlignLeft;
  if (align == kSsCenter) a = Qt::AlignHCenter;
  if (align == kSsRight) a = Qt::AlignRight;
  l->setAlignment(a | Qt::AlignTop);
  l->setWordWrap(align <= kSsRight);
  l->setFocusPolicy(Qt::NoFocus);
  return l;
}

QWidget* FrmItemType::MakeGroupBox(UiControl& c, const platform::DialogControl& d, QWidget* parent) {
  auto* g = new QGroupBox(latinText(d.text), parent);
  g->setFocusPolicy(Qt::NoFocus);
  // Group boxes frame the controls inside them and never cover them.
  g->lower();
  c.framesOthers = true;
  return g;
}

QWidget* FrmItemType::MakeRichEdit(UiControl&, const platform::DialogControl&, QWidget* parent) {
  return new QTextEdit(parent);
}

// A control without a widget gives an empty text, and a widget of a class not listed gives its
// window title.
std::string controlText(const UiControl& c) {
  QWidget* w = c.widget;
  QString t;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    t = b->text();
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    t = e->text();
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    t = p->toPlainText();
  } else if (auto* r = qobject_cast<QTextEdit*>(w)) {
    t = r->toPlainText();
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    t = l->text();
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    t = g->title();
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    t = cb->currentText();
  } else if (w != nullptr) {
    t = w->windowTitle();
  }
  return text8(t);
}

void setControlText(UiControl& c, const std::string& text) {
  QWidget* w = c.widget;
  QString t = latinText(text);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(t);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(t);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    p->setPlainText(t);
  } else if (auto* r = qobject_cast<QTextEdit*>(w)) {
    r->setPlainText(t);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(t);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(t);
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // A combo box without an edit field shows its chosen entry, so there is no free text to set.
    if (cb->isEditable()) cb->setEditText(t);
  } else if (w != nullptr) {
    w->setWindowTitle(t);
  }
}
