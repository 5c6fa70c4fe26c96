// The "formcctrl" window: creation of its control from the factory table and
// the routing of its events to the control's operations.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "forms_src/cctrl.h"
#include "platform/ui/uiwindow.h"

namespace {

// Reads the buttons still down after the event: on the release of the left button its own bit is
// already clear, while on its press the bit is set.
int keyStateOf(const QMouseEvent* e) {
  int ks = 0;
  Qt::MouseButtons b = e->buttons();
  if (b & Qt::LeftButton) ks |= kMkLButton;
  if (b & Qt::RightButton) ks |= kMkRButton;
  if (b & Qt::MiddleButton) ks |= kMkMButton;
  if (e->modifiers() & Qt::ShiftModifier) ks |= kMkShift;
  if (e->modifiers() & Qt::ControlModifier) ks |= kMkControl;
  return ks;
}

// Client coordinates as signed 16-bit values, packed as the message carries them.
intptr_t packPoint(int x, int y) {
  // The casts to 16 bits stop a negative x from spilling into the half that holds y: x = -1, y = 2
  // packs to 0x0002FFFF.
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

}  // namespace

CctrlWindow::CctrlWindow(int controlId, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // no background brush: the control paints all
  // Without tracking Qt reports moves only while a button is down, and mouseMoveEvent could not
  // detect the pointer coming in.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  ctrl_ = createCctrlFromFactories(controlId, this);
  if (ctrl_ == nullptr) {
    // An inert control nobody else knows of: the window frees it.
    ctrl_ = new Cctrl(this);
    ownsCtrl_ = true;
    // It paints nothing: the dialog's face shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
  }
  setCursor(ctrl_->Cursor());
}

CctrlWindow::~CctrlWindow() {
  intptr_t r = 0;
  Cctrl* c = ctrl_;
  if (!offer(r, kCmDestroy, 0, 0)) c->OnDestroy();
  if (ownsCtrl_) delete c;
  ctrl_ = nullptr;
}

// True means the control has dealt with the message itself, and the caller must then skip its
// default handling. SendMessage hands the result back to the sender; the event handlers drop it.
bool CctrlWindow::offer(intptr_t& result, int message, intptr_t wparam, intptr_t lparam) {
  return ctrl_ != nullptr && ctrl_->PreTranslate(result, message, wparam, lparam);
}

intptr_t CctrlWindow::SendMessage(int message, intptr_t wparam, intptr_t lparam) {
  intptr_t r = 0;
  if (offer(r, message, wparam, lparam)) return r;
  switch (message) {
    case kCmGetDlgCode:
      return kCctrlDlgCode;
    case kCmSetText:
      ctrl_->OnSetText(reinterpret_cast<const char*>(lparam));
      return 0;
    case kCmGetText:
      // The buffer travels in lparam and its size in wparam, and the return value is whatever the
      // control reports.
      return ctrl_->OnGetText(reinterpret_cast<char*>(lparam), static_cast<int>(wparam));
    case kCmCommand:
      // The low word becomes the first argument and the high word the second: 0x00020064 arrives
      // as Command(100, 2).
      ctrl_->Command(static_cast<int>(wparam & 0xFFFF), static_cast<int>((wparam >> 16) & 0xFFFF));
      return 0;
    default:
      if (message >= kCmUser) ctrl_->UserMessage(message, wparam, lparam);
      return 0;
  }
}

bool CctrlWindow::event(QEvent* e) {
  // Every key, Tab included, belongs to the control while it has the focus.
  if (e->type() == QEvent::KeyPress) {
    // Calling the handler directly bypasses the Tab handling in QWidget::event, and returning true
    // ends the processing of the event here.
    keyPressEvent(static_cast<QKeyEvent*>(e));
    return true;
  }
  if (e->type() == QEvent::Enter) {
    intptr_t r = 0;
    // The cursor is applied again on each entry unless PreTranslate claims the message, which lets
    // a control choose its own at that moment.
    if (!offer(r, kCmSetCursor, 0, 0)) setCursor(ctrl_->Cursor());
  }
  return QWidget::event(e);
}

void CctrlWindow::paintEvent(QPaintEvent*) {
  intptr_t r = 0;
  if (offer(r, kCmPaint, 0, 0)) return;
  QPainter p(this);
  ctrl_->Paint(p);
}

void CctrlWindow::resizeEvent(QResizeEvent* e) {
  intptr_t r = 0;
  int cx = e->size().width(), cy = e->size().height();
  if (offer(r, kCmSize, 0, packPoint(cx, cy))) return;
  ctrl_->Sized(cx, cy);
}

void CctrlWindow::keyPressEvent(QKeyEvent* e) {
  intptr_t r = 0;
  int vk = platform::ui::virtualKeyOf(e->key());
  // For printable ASCII keys Qt's key code equals the character code, so a key without a mapping,
  // such as a slash (0x2F), can still be reported by that code.
  if (vk == 0 && e->key() >= 0x20 && e->key() < 0x7F) vk = e->key();
  // Shifted up by 16 in the message, this becomes bit 30 of lparam, which in the Windows key
  // message says that the key was already down. KeyDown gets the unshifted value.
  int flags = e->isAutoRepeat() ? 0x4000 : 0;
  if (vk != 0 && !offer(r, kCmKeyDown, vk, static_cast<intptr_t>(flags) << 16)) ctrl_->KeyDown(vk, flags);
  QString t = e->text();
  // One press can give both a KeyDown and a Char. Keys without text, such as the arrows, stop
  // here, and only the first character of the text is passed on.
  if (ctrl_ == nullptr || t.isEmpty()) return;
  int ch = t.at(0).unicode();
  if (ch > 0xFF) return;  // 8-bit characters only
  if (!offer(r, kCmChar, ch, 0)) ctrl_->Char(ch);
}

void CctrlWindow::focusInEvent(QFocusEvent*) {
  intptr_t r = 0;
  if (!offer(r, kCmSetFocus, 0, 0)) ctrl_->GotFocus();
}

void CctrlWindow::focusOutEvent(QFocusEvent*) {
  intptr_t r = 0;
  if (!offer(r, kCmKillFocus, 0, 0)) ctrl_->LostFocus();
}

void CctrlWindow::mouseButton(QMouseEvent* e, int event) {
  int button;
  if (e->button() == Qt::LeftButton) {
    button = kMouseLeft;
  } else if (e->button() == Qt::RightButton) {
    button = kMouseRight;
  } else {
    return;
  }
  // Indexed by button and then event, so the columns must follow the values of CctrlMouseEvent: up
  // 0, down 1, double click 2.
  static const int kMessages[2][3] = {{kCmLButtonUp, kCmLButtonDown, kCmLButtonDblClk},
                                      {kCmRButtonUp, kCmRButtonDown, kCmRButtonDblClk}};
  QPoint p = e->position().toPoint();
  int x = static_cast<int16_t>(p.x()), y = static_cast<int16_t>(p.y());
  int ks = keyStateOf(e);
  intptr_t r = 0;
  if (offer(r, kMessages[button][event], ks, packPoint(x, y))) return;
  ctrl_->Mouse(button, event, x, y, ks);
}

void CctrlWindow::mousePressEvent(QMouseEvent* e) { mouseButton(e, kMouseDown); }
void CctrlWindow::mouseReleaseEvent(QMouseEvent* e) { mouseButton(e, kMouseUp); }
void CctrlWindow::mouseDoubleClickEvent(QMouseEvent* e) { mouseButton(e, kMouseDblClick); }

void CctrlWindow::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  int x = static_cast<int16_t>(p.x()), y = static_cast<int16_t>(p.y());
  int ks = keyStateOf(e);
  intptr_t r = 0;
  if (offer(r, kCmMouseMove, ks, packPoint(x, y))) return;
  // For enter and move the second argument of Mouse is not an event code but tells whether the
  // left or right button is down; the middle button shows only in the key state.
  int held = (e->buttons() & (Qt::LeftButton | Qt::RightButton)) ? 1 : 0;
  // The first move after a leave is delivered as an enter in place of a move. A move claimed by
  // PreTranslate does not get this far and leaves the hover flag as it was.
  if (!ctrl_->Hover()) {
    ctrl_->SetHover(true);  // Qt reports the leave by itself
    ctrl_->Mouse(kMouseEnter, held, x, y, ks);
  } else {
    ctrl_->Mouse(kMouseMove, held, x, y, ks);
  }
}

void CctrlWindow::leaveEvent(QEvent* e) {
  intptr_t r = 0;
  // A leave is reported only if an enter was, so the control sees the two in pairs.
  if (!offer(r, kCmMouseLeave, 0, 0) && ctrl_->Hover()) {
    ctrl_->SetHover(false);
    ctrl_->Mouse(kMouseLeave, 0, 0, 0, 0);
  }
  QWidget::leaveEvent(e);
}
