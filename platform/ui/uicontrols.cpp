/*
 * Turns the control descriptions of a dialog template into Qt widgets and routes what the user
 * does with them to the owning window. createControl derives a kind from class name and style,
 * makes and places the matching widget, and finally connects its signals, which arrive at the
 * window as report or reportScroll calls. The text functions at the end work on the widget's
 * actual Qt class instead of the kind, so they also handle widgets that a custom maker supplied.
 * That maker is the one piece of shared state here and must be set before the controls that need
 * it are created.
 */
#include "platform/ui/uicontrols.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>

#include "platform/ui/ansitext.h"
#include "platform/ui/uistyles.h"

namespace platform::ui {
namespace {

// May be null; custom controls then become empty plain widgets.
CustomControlMaker g_customMaker = nullptr;

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char above 0x7F can have.
std::string lower(const std::string& s) {
  std::string r = s;
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
  return r;
}

QString latin(const std::string& s) { return platform::ansiToQString(s); }

ControlKind buttonKind(uint32_t style) {
  // The low four bits hold the button type as a number, not as separate flags, so they are masked
  // out and compared whole; the window style bits above them must not take part. Types without a
  // case, the default push button among them, count as push buttons.
  switch (style & 0xF) {
    case kBsCheckBox:
    case kBsAutoCheckBox:
    case kBs3State:
    case kBsAuto3State:
      return ControlKind::CheckBox;
    case kBsRadioButton:
    case kBsAutoRadioButton:
      return ControlKind::RadioButton;
    case kBsGroupBox:
      return ControlKind::GroupBox;
    default:
      return ControlKind::PushButton;
  }
}

ControlKind staticKind(uint32_t style) {
  // Here the type number takes five bits. Left, centred and right texts all fall to the default,
  // and makeStatic reads their alignment from the same bits.
  switch (style & 0x1F) {
    case kSsBitmap:
      return ControlKind::StaticBitmap;
    case kSsIcon:
      return ControlKind::StaticIcon;
    case kSsGrayFrame:
      return ControlKind::StaticFrame;
    default:
      return ControlKind::Static;
  }
}

// Only the text kind takes over the template's text and alignment; the bitmap and icon kinds get
// an empty label.
QWidget* makeStatic(const DialogControl& d, ControlKind kind, QWidget* parent) {
  if (kind == ControlKind::StaticFrame) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::Box);
    return f;
  }
  auto* l = new QLabel(parent);
  if (kind == ControlKind::Static) {
    l->setText(latin(d.text));
    uint32_t align = d.style & 0x1F;
    Qt::Alignment a = Qt::AlignLeft;
    if (align == kSsCenter) a = Qt::AlignHCenter;
    if (align == kSsRight) a = Qt::AlignRight;
    l->setAlignment(a | Qt::AlignTop);
    // Left, centred and right texts wrap within the control's width; the types numbered above them
    // stay on one line.
    l->setWordWrap(align <= kSsRight);
  }
  return l;
}

// Multi-line and single-line fields are unrelated Qt classes, so code handling an Edit control
// must test for both. The text is set before wire connects anything, so the initial content is not
// reported as a change. The password style matters only for single-line fields.
QWidget* makeEdit(const DialogControl& d, QWidget* parent) {
  if (d.style & kEsMultiLine) {
    auto* e = new QPlainTextEdit(parent);
    e->setPlainText(latin(d.text));
    e->setReadOnly((d.style & kEsReadOnly) != 0);
    return e;
  }
  auto* e = new QLineEdit(parent);
  e->setText(latin(d.text));
  e->setReadOnly((d.style & kEsReadOnly) != 0);
  if (d.style & kEsPassword) e->setEchoMode(QLineEdit::Password);
  return e;
}

// Never returns null: a kind without a case of its own, such as Plain or CustomProgress, gets an
// empty QWidget. The parent owns the result.
QWidget* makeWidget(const DialogControl& d, ControlKind kind, QWidget* parent) {
  switch (kind) {
    case ControlKind::PushButton: {
      auto* b = new QPushButton(latin(d.text), parent);
      // Qt lets an auto-default button in a dialog become the default one when it gets the focus;
      // with this off, the template's style alone decides.
      b->setAutoDefault(false);
      b->setDefault((d.style & 0xF) == kBsDefPushButton);
      return b;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(latin(d.text), parent);
    case ControlKind::RadioButton:
      return new QRadioButton(latin(d.text), parent);
    case ControlKind::GroupBox:
      return new QGroupBox(latin(d.text), parent);
    case ControlKind::Edit:
      return makeEdit(d, parent);
    case ControlKind::RichEdit:
      return new QTextEdit(parent);
    case ControlKind::Static:
    case ControlKind::StaticBitmap:
    case ControlKind::StaticIcon:
    case ControlKind::StaticFrame:
      return makeStatic(d, kind, parent);
    case ControlKind::ListView:
    // Both kinds share one widget class, and only the list view shows column headers.
    case ControlKind::TreeView: {
      auto* t = new QTreeWidget(parent);
      t->setHeaderHidden(kind == ControlKind::TreeView);
      return t;
    }
    case ControlKind::DateTime:
      return new QDateTimeEdit(parent);
    case ControlKind::MonthCal:
      return new QCalendarWidget(parent);
    case ControlKind::ComboBox: {
      auto* c = new QComboBox(parent);
      // The low two bits are the combo type. Every type but the drop-down list has a text field
      // the user can type in.
      c->setEditable((d.style & 3) != kCbsDropDownList);
      return c;
    }
    case ControlKind::ListBox: {
      auto* l = new QListWidget(parent);
      // Both styles give Qt's toggling selection, where a click on one item leaves the others
      // selected.
      if (d.style & (kLbsMultipleSel | kLbsExtendedSel)) l->setSelectionMode(QAbstractItemView::MultiSelection);
      return l;
    }
    case ControlKind::Progress: {
      auto* p = new QProgressBar(parent);
      p->setTextVisible(false);
      if (d.style & kPbsVertical) p->setOrientation(Qt::Vertical);
      return p;
    }
    case ControlKind::UpDown:
      return new QSpinBox(parent);
    case ControlKind::TabControl:
      return new QTabBar(parent);
    case ControlKind::ToolBar:
      return new QToolBar(parent);
    case ControlKind::TrackBar:
      return new QSlider((d.style & kTbsVert) ? Qt::Vertical : Qt::Horizontal, parent);
    case ControlKind::ScrollBar:
      return new QScrollBar((d.style & kSbsVert) ? Qt::Vertical : Qt::Horizontal, parent);
    case ControlKind::CustomControl:
      // The maker may decline a control by returning null, which leads to the same plain widget as
      // having no maker.
      if (g_customMaker != nullptr) {
        if (QWidget* w = g_customMaker(d, parent)) return w;
      }
      return new QWidget(parent);
    default:
      return new QWidget(parent);
  }
}

// Growing values count as moving down. Anything unlisted becomes Bottom, which is right for
// SliderToMaximum but not for SliderMove or SliderNoAction, so the caller must filter out those
// two first.
ScrollRequest requestOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollRequest::LineDown;
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollRequest::LineUp;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollRequest::PageDown;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollRequest::PageUp;
    case QAbstractSlider::SliderToMinimum:
      return ScrollRequest::Top;
    default:
      return ScrollRequest::Bottom;
  }
}

// Splits slider activity into three sources: steps and jumps, dragging, and the release that ends
// a drag. While actionTriggered runs, Qt has already moved sliderPosition but not yet value, so
// the new position is read from the former: a single step of 1 from 10 reports LineDown with 11.
void wireSlider(UiWindow& w, UiControl* c, QAbstractSlider* s) {
  QObject::connect(s, &QAbstractSlider::actionTriggered, &w, [&w, c, s](int action) {
    // Drags are reported through sliderMoved below; let through here, a move would be reported as
    // a jump to the bottom.
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
    w.reportScroll(*c, requestOf(action), s->sliderPosition());
  });
  QObject::connect(s, &QAbstractSlider::sliderMoved, &w,
                   [&w, c](int pos) { w.reportScroll(*c, ScrollRequest::ThumbTrack, pos); });
  QObject::connect(s, &QAbstractSlider::sliderReleased, &w,
                   [&w, c, s]() { w.reportScroll(*c, ScrollRequest::ThumbPosition, s->sliderPosition()); });
}

// The lambdas keep the control's address, so the UiControl must live as long as its widget can
// send signals. The window is the context object, which ends the connections when it is destroyed.
// Whether a change made by the program is reported depends on the signal chosen for each kind.
void wire(UiWindow& w, UiControl* c) {
  QWidget* wid = c->widget;
  switch (c->kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      // Qt emits clicked for clicks but not for setChecked, so checking a button from code reports
      // nothing.
      QObject::connect(static_cast<QAbstractButton*>(wid), &QAbstractButton::clicked, &w,
                       [&w, c]() { w.report(*c, Notice::Clicked); });
      break;
    case ControlKind::Edit:
      if (auto* e = qobject_cast<QLineEdit*>(wid)) {
        // textChanged also fires when the program sets the text, so setControlText on an edit
        // field reports EditChange if the text differs.
        QObject::connect(e, &QLineEdit::textChanged, &w, [&w, c]() { w.report(*c, Notice::EditChange); });
      } else if (auto* p = qobject_cast<QPlainTextEdit*>(wid)) {
        QObject::connect(p, &QPlainTextEdit::textChanged, &w, [&w, c]() { w.report(*c, Notice::EditChange); });
      }
      break;
    case ControlKind::ComboBox: {
      auto* cb = static_cast<QComboBox*>(wid);
      // activated and textEdited come from the user alone; selecting an entry or setting the text
      // from code stays silent.
      QObject::connect(cb, &QComboBox::activated, &w, [&w, c]() { w.report(*c, Notice::SelChange); });
      if (cb->lineEdit() != nullptr) {
        QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, &w,
                         [&w, c]() { w.report(*c, Notice::ComboEditChange); });
        // The text field is a widget of its own, and the filter createControl installs on the
        // combo box does not see its events.
        cb->lineEdit()->installEventFilter(&w);
      }
      break;
    }
    case ControlKind::ListBox: {
      auto* l = static_cast<QListWidget*>(wid);
      // Selection changes made by the program are reported here too, unlike those of a combo box.
      QObject::connect(l, &QListWidget::itemSelectionChanged, &w, [&w, c]() { w.report(*c, Notice::SelChange); });
      QObject::connect(l, &QListWidget::itemDoubleClicked, &w, [&w, c]() { w.report(*c, Notice::DblClick); });
      break;
    }
    case ControlKind::TrackBar:
    case ControlKind::ScrollBar:
      wireSlider(w, c, static_cast<QAbstractSlider*>(wid));
      break;
    case ControlKind::UpDown:
      // The spin box has no separate step signals, so each new value goes out as a final thumb
      // position, including values set from code.
      QObject::connect(static_cast<QSpinBox*>(wid), &QSpinBox::valueChanged, &w,
                       [&w, c](int v) { w.reportScroll(*c, ScrollRequest::ThumbPosition, v); });
      break;
    case ControlKind::TabControl:
      QObject::connect(static_cast<QTabBar*>(wid), &QTabBar::currentChanged, &w,
                       [&w, c]() { w.report(*c, Notice::TabChange); });
      break;
    default:
      break;
  }
}

}  // namespace

// Takes effect for controls created afterwards; existing widgets stay as they are.
void setCustomControlMaker(CustomControlMaker maker) { g_customMaker = maker; }

// Ignores the case of the class name, as templates write both "BUTTON" and "Button". Buttons and
// statics need the style as well, since one class covers several kinds: "BUTTON" with
// kBsAutoRadioButton gives RadioButton. An unknown class is not an error but becomes Plain.
ControlKind classifyControl(const std::string& className, uint32_t style) {
  // Names must be entered in lower case, because they are compared with the lowered class name;
  // one with a capital would never match.
  static const struct {
    const char* name;
    ControlKind kind;
  } kClasses[] = {
      {"edit", ControlKind::Edit},
      {"richedit", ControlKind::RichEdit},
      {"richedit20a", ControlKind::RichEdit},
      {"syslistview32", ControlKind::ListView},
      {"sysdatetimepick32", ControlKind::DateTime},
      {"sysmonthcal32", ControlKind::MonthCal},
      {"combobox", ControlKind::ComboBox},
      {"listbox", ControlKind::ListBox},
      {"msctls_progress32", ControlKind::Progress},
      {"msctls_updown32", ControlKind::UpDown},
      {"systabcontrol32", ControlKind::TabControl},
      {"toolbarwindow32", ControlKind::ToolBar},
      {"msctls_trackbar32", ControlKind::TrackBar},
      {"systreeview32", ControlKind::TreeView},
      {"scrollbar", ControlKind::ScrollBar},
      {"formcctrl", ControlKind::CustomControl},
      {"customprogress", ControlKind::CustomProgress},
  };
  std::string n = lower(className);
  if (n == "button") return buttonKind(style);
  if (n == "static") return staticKind(style);
  for (const auto& c : kClasses) {
    if (n == c.name) return c.kind;
  }
  return ControlKind::Plain;
}

// Returns a heap-allocated control that nothing here registers or frees, while its widget belongs
// to the window's client area. The kind and the window pointer are set before wire needs them.
UiControl* createControl(UiWindow& window, const DialogControl& def) {
  auto* c = new UiControl;
  c->id = def.id;
  c->className = def.className;
  c->style = def.style;
  c->exStyle = def.exStyle;
  c->kind = classifyControl(def.className, def.style);
  c->window = &window;
  c->widget = makeWidget(def, c->kind, window.client());
  QRect place = window.unitsToPixels(def.x, def.y, def.cx, def.cy);
  // A combo box's template height includes its dropped-down list; the
  // closed box is as tall as its own field.
  if (c->kind == ControlKind::ComboBox) place.setHeight(std::min(place.height(), c->widget->sizeHint().height()));
  c->widget->setGeometry(place);
  c->widget->setEnabled((def.style & kWsDisabled) == 0);
  // Set explicitly both ways: Qt does not show a child added to an already visible parent by
  // itself, and an explicitly hidden child stays hidden when the parent is shown.
  c->widget->setVisible((def.style & kWsVisible) != 0);
  // Labels, pictures and frames take no input, so neither Tab nor a click may move the focus to
  // them.
  if (c->kind == ControlKind::Static || c->kind == ControlKind::GroupBox || c->kind == ControlKind::StaticBitmap ||
      c->kind == ControlKind::StaticIcon || c->kind == ControlKind::StaticFrame) {
    c->widget->setFocusPolicy(Qt::NoFocus);
  }
  // Group boxes frame the controls inside them and never cover them.
  if (c->kind == ControlKind::GroupBox) c->widget->lower();
  // Filter and signals come last, so the placing, enabling and showing above do not reach the
  // window as events of this control.
  c->widget->installEventFilter(&window);
  wire(window, c);
  return c;
}

// Tries the Qt classes in turn; a missing widget gives an empty string. Widgets without a text of
// their own, such as sliders and trees, answer with their window title, where setControlText puts
// it.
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
  return platform::qStringToAnsi(t);
}

// Mirrors the branches of controlText, so a text set here can be read back there; a new widget
// class has to be added to both. Without a widget it does nothing.
void setControlText(UiControl& c, const std::string& text) {
  QWidget* w = c.widget;
  QString t = latin(text);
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
    // A drop-down list has no text field, so the text is ignored and the current entry stays
    // selected.
    if (cb->isEditable()) cb->setEditText(t);
  } else if (w != nullptr) {
    // A child widget does not display its window title; it merely stores the text for controlText.
    w->setWindowTitle(t);
  }
}

}  // namespace platform::ui
