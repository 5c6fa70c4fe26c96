/*
 * Builds a window from a dialog template and carries events between Qt and a UiWindowHandler.
 * create makes the menu and controls, sizes the window around the client area and lets the handler
 * initialise it before it is shown. From then on signals, filtered events and posted messages go
 * to the handler, which is tested for null first because teardown clears it. The controls lie in
 * client_ and are listed in controls_ in template order, on which radio groups and hit testing
 * depend. A locked set of live windows lets other threads post messages.
 */
#include "platform/ui/uiwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QGridLayout>
#include <QScrollBar>
#include <QWindow>
#include <mutex>
#include <set>

#include "platform/ui/ansitext.h"
#include "platform/ui/uiradiogroups.h"
#include "platform/ui/uistyles.h"

namespace platform::ui {
namespace {

constexpr QEvent::Type kUserMsgEvent = static_cast<QEvent::Type>(QEvent::User + 1);

class UserMsgEvent : public QEvent {
 public:
  UserMsgEvent(intptr_t w, intptr_t l) : QEvent(kUserMsgEvent), wparam(w), lparam(l) {}
  intptr_t wparam;
  intptr_t lparam;
};

// Windows that may receive posted messages; guarded so that a worker never
// posts to a window being destroyed.
std::mutex& liveMutex() {
  static std::mutex m;
  return m;
}
std::set<const UiWindow*>& liveWindows() {
  static std::set<const UiWindow*> s;
  return s;
}

// Once this returns, postUserMessage refuses the window, so teardown calls it before anything
// else.
void forgetLive(const UiWindow* w) {
  std::lock_guard<std::mutex> lock(liveMutex());
  liveWindows().erase(w);
}

// Rounded a * b / c, as the dialog manager scales units.
int mulDiv(int a, int b, int c) {
  // The product is taken in 64 bits so that it cannot overflow. Halves round away from zero on
  // both sides: 5 * 6 / 4 = 7.5 gives 8, and -5 * 6 / 4 gives -8. c must be positive.
  long long p = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(p >= 0 ? (p + half) / c : -((-p + half) / c));
}

QString latin(const std::string& s) { return platform::ansiToQString(s); }

// While this is null, makeControl creates plain QWidgets, so the maker has to be set before the
// first window is created.
ControlMaker g_maker = nullptr;

}  // namespace

void setControlMaker(ControlMaker maker) { g_maker = maker; }

namespace {

// A child template lies in its parent's client area; a window with an owner
// is the owner's dialog, which the window manager keeps above the owner once
// it names the owner as its transient parent (showOver); others are windows.
Qt::WindowType windowTypeOf(const DialogTemplate& tpl, const UiWindow* parent) {
  if (parent == nullptr) return Qt::Window;
  return (tpl.style & kWsChild) ? Qt::Widget : Qt::Dialog;
}

}  // namespace

// The child style counts only together with a parent; without one the window is top-level and
// child_ is false. An owned dialog gets no QWidget parent, only parent_, so Qt does not delete it
// along with its owner.
UiWindow::UiWindow(const DialogTemplate& tpl, UiWindow* parent, UiWindowHandler* handler)
    : QWidget((tpl.style & kWsChild) && parent ? parent->client() : nullptr, windowTypeOf(tpl, parent)),
      tpl_(tpl),
      child_((tpl.style & kWsChild) && parent),
      parent_(parent),
      handler_(handler) {
  {
    std::lock_guard<std::mutex> lock(liveMutex());
    liveWindows().insert(this);
  }
  // The font goes first, because the base units are measured from it.
  setFont(dialogFont(tpl_));
  computeBaseUnits();
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  client_ = new QWidget(this);
  layout->addWidget(client_, 0, 0);
  // Resizes and captured mouse events of the client area reach the handler through eventFilter.
  client_->installEventFilter(this);
  // The dialog's own scroll bars lie outside its client area.
  if (tpl_.style & kWsVScroll) {
    vbar_ = new QScrollBar(Qt::Vertical, this);
    layout->addWidget(vbar_, 0, 1);
    wireDialogBar(vbar_, true);
  }
  if (tpl_.style & kWsHScroll) {
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    layout->addWidget(hbar_, 1, 0);
    wireDialogBar(hbar_, false);
  }
  setWindowTitle(latin(tpl_.caption));
}

UiWindow::~UiWindow() {
  forgetLive(this);
  // handler_ is cleared before the last call, so that events raised during uiDestroyed no longer
  // reach the handler.
  UiWindowHandler* h = handler_;
  handler_ = nullptr;
  if (h != nullptr) h->uiDestroyed();
  // Controls go while this object is still whole, so that events they send
  // while dying find no handler rather than a half-destroyed window.
  delete client_;
  client_ = nullptr;
  // The widgets parented to client_ died with it; only the UiControl records are left to free.
  for (UiControl* c : controls_) delete c;
  controls_.clear();
}

UiWindow* UiWindow::create(const DialogTemplate& tpl, const MenuTemplate* menu, UiWindow* parent,
                           UiWindowHandler* handler) {
  ensureApplication();
  auto* w = new UiWindow(tpl, parent, handler);
  if (menu != nullptr && !w->child_) w->buildMenu(*menu);
  w->buildControls();
  // The template gives the client area; menu and scroll bars come on top.
  QSize outer(w->unitsToPixelsX(tpl.cx), w->unitsToPixelsY(tpl.cy));
  if (w->vbar_ != nullptr) outer.rwidth() += w->vbar_->sizeHint().width();
  if (w->hbar_ != nullptr) outer.rheight() += w->hbar_->sizeHint().height();
  if (w->menuBar_ != nullptr) outer.rheight() += w->menuBar_->sizeHint().height();
  if (w->child_) {
    w->setGeometry(w->unitsToPixelsX(tpl.x), w->unitsToPixelsY(tpl.y), outer.width(), outer.height());
  } else {
    w->move(w->unitsToPixelsX(tpl.x), w->unitsToPixelsY(tpl.y));
    w->resize(outer);
  }
  // Lays the window out now, since Qt would otherwise wait until it is shown, and uiInitDialog
  // could read a wrong client size.
  w->layout()->activate();
  // All controls exist and the window is not shown yet, so the handler can fill them before they
  // are first painted.
  if (handler != nullptr) handler->uiInitDialog(*w);
  if (tpl.style & kWsDisabled) w->setEnabled(false);
  // A dialog stays above the window its owner lies in (a pane's is the main
  // window), or above the newest window that waits for an answer over it.
  UiWindow* over = parent != nullptr && !w->child_ ? answeringWindow(parent) : nullptr;
  if (over != nullptr && over->isVisible()) w->keepAbove(over);
  if (tpl.style & kWsVisible) w->show();
  return w;
}

void UiWindow::wireDialogBar(QScrollBar* bar, bool vertical) {
  // Qt emits actionTriggered after moving the slider position but before updating the value, so
  // sliderPosition() is read here, not value().
  connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
    ScrollRequest r;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd:
        r = ScrollRequest::LineDown;
        break;
      case QAbstractSlider::SliderSingleStepSub:
        r = ScrollRequest::LineUp;
        break;
      case QAbstractSlider::SliderPageStepAdd:
        r = ScrollRequest::PageDown;
        break;
      case QAbstractSlider::SliderPageStepSub:
        r = ScrollRequest::PageUp;
        break;
      case QAbstractSlider::SliderMove:
        r = ScrollRequest::ThumbTrack;
        break;
      default:
        return;
    }
    if (handler_ != nullptr) handler_->uiDialogScroll(vertical, r, bar->sliderPosition());
  });
  // Ends a drag: after the ThumbTrack requests the handler gets one ThumbPosition with the final
  // place.
  connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar, vertical]() {
    if (handler_ != nullptr) handler_->uiDialogScroll(vertical, ScrollRequest::ThumbPosition, bar->sliderPosition());
  });
}

void UiWindow::setDialogScrollPos(bool vertical, int pos) {
  QScrollBar* bar = vertical ? vbar_ : hbar_;
  if (bar == nullptr) return;
  QSignalBlocker block(bar);
  // setValue clamps to the range, so the range grows first: with a maximum of 99, position 150
  // raises it to 150. It is not shrunk again here.
  if (pos > bar->maximum()) bar->setMaximum(pos);
  bar->setValue(pos);
}

void UiWindow::computeBaseUnits() { dialogBaseUnits(font(), baseX_, baseY_); }

// A horizontal unit is a quarter of baseX_, a vertical one an eighth of baseY_. With a baseX_ of
// 6, 50 units are 75 pixels; with a baseY_ of 13, 14 units are 22.75, rounded to 23.
int UiWindow::unitsToPixelsX(int du) const { return mulDiv(du, baseX_, 4); }
int UiWindow::unitsToPixelsY(int du) const { return mulDiv(du, baseY_, 8); }
QRect UiWindow::unitsToPixels(int x, int y, int cx, int cy) const {
  return QRect(unitsToPixelsX(x), unitsToPixelsY(y), unitsToPixelsX(cx), unitsToPixelsY(cy));
}

void UiWindow::buildControls() {
  for (const DialogControl& d : tpl_.controls) controls_.push_back(makeControl(d));
  // Runs after the loop, because a group's extent depends on the whole list in template order.
  groupRadioButtons(controls_, client_);
}

UiControl* UiWindow::makeControl(const DialogControl& def) {
  auto* c = new UiControl;
  c->id = def.id;
  c->className = def.className;
  c->style = def.style;
  c->exStyle = def.exStyle;
  c->window = this;
  QRect place = unitsToPixels(def.x, def.y, def.cx, def.cy);
  if (g_maker != nullptr) c->widget = g_maker(*c, def, client_, place);
  // Every control has a widget, if only an empty one; the other methods use c->widget without a
  // null test.
  if (c->widget == nullptr) c->widget = new QWidget(client_);
  c->widget->setGeometry(place);
  c->widget->setEnabled((def.style & kWsDisabled) == 0);
  c->widget->setVisible((def.style & kWsVisible) != 0);
  // Lets eventFilter see the widget's focus changes and report them.
  c->widget->installEventFilter(this);
  return c;
}

namespace {

// Either menu or bar is set: the bar for the top level, the menu for the recursion into popups. A
// separator at the top level is skipped.
void addMenuItems(UiWindow* w, QMenu* menu, QMenuBar* bar, const std::vector<MenuItem>& items) {
  for (const MenuItem& it : items) {
    if (it.flags & kMenuSeparator) {
      if (menu) menu->addSeparator();
      continue;
    }
    if (it.flags & kMenuPopup) {
      QMenu* sub = menu ? menu->addMenu(latin(it.text)) : bar->addMenu(latin(it.text));
      sub->menuAction()->setEnabled((it.flags & (kMenuGrayed | kMenuInactive)) == 0);
      addMenuItems(w, sub, nullptr, it.children);
      continue;
    }
    QAction* a = menu ? menu->addAction(latin(it.text)) : bar->addAction(latin(it.text));
    a->setData(it.id);
    a->setEnabled((it.flags & (kMenuGrayed | kMenuInactive)) == 0);
    // Other items become checkable only when menuCheck is first called on them.
    if (it.flags & kMenuChecked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    int id = it.id;
    // The window is the connection's context, so the connection ends with it. The handler is
    // looked up at the time of the click, as it may have been cleared by then.
    QObject::connect(a, &QAction::triggered, w, [w, id]() {
      if (w->handler() != nullptr) w->handler()->uiMenuCommand(id);
    });
  }
}

// Searches depth first and returns the first match. The entry that opens a submenu is never
// matched itself, so menuEnable and its siblings cannot address a popup.
QAction* findAction(const QList<QAction*>& actions, int id) {
  for (QAction* a : actions) {
    if (a->menu() != nullptr) {
      if (QAction* f = findAction(a->menu()->actions(), id)) return f;
      continue;
    }
    // The isValid test matters for id 0, since toInt() on an action without data also gives 0.
    if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == id) return a;
  }
  return nullptr;
}

}  // namespace

void UiWindow::buildMenu(const MenuTemplate& menu) {
  menuBar_ = new QMenuBar(this);
  // Keeps the bar inside the window on platforms with a global menu bar, so that create can add
  // its height.
  menuBar_->setNativeMenuBar(false);
  layout()->setMenuBar(menuBar_);
  addMenuItems(this, nullptr, menuBar_, menu.items);
}

QAction* UiWindow::menuAction(int commandId) const {
  return menuBar_ ? findAction(menuBar_->actions(), commandId) : nullptr;
}

bool UiWindow::menuEnable(int commandId, bool on) {
  QAction* a = menuAction(commandId);
  if (a) a->setEnabled(on);
  return a != nullptr;
}

bool UiWindow::menuSetText(int commandId, const std::string& text) {
  QAction* a = menuAction(commandId);
  if (a) a->setText(latin(text));
  return a != nullptr;
}

bool UiWindow::menuCheck(int commandId, bool on) {
  QAction* a = menuAction(commandId);
  if (a) {
    // Qt ignores setChecked on an action that is not checkable.
    a->setCheckable(true);
    a->setChecked(on);
  }
  return a != nullptr;
}

bool UiWindow::menuDelete(int commandId) {
  QAction* a = menuAction(commandId);
  if (a == nullptr) return false;
  delete a;  // leaves every menu it was in
  return true;
}

// Returns a copy of the list, so a caller can loop over it while controls are added or destroyed.
// The controls themselves still belong to the window.
std::vector<UiControl*> UiWindow::controls() { return controls_; }

UiControl* UiWindow::cloneControl(const UiControl& from, int id, const std::string& text, const QRect& place) {
  if (from.className.empty()) return nullptr;
  DialogControl d;
  d.className = from.className;
  d.text = text;
  d.id = id;
  // The copy is visible even when the original is hidden.
  d.style = from.style | kWsVisible;
  d.exStyle = from.exStyle;
  UiControl* c = makeControl(d);
  c->widget->setFont(from.widget->font());
  // place is in pixels of the client area and replaces the geometry that makeControl derived from
  // the template units, which d leaves unset.
  c->widget->setGeometry(place);
  joinRadioGroup(from, *c);
  // The copy goes to the end of the list: controlAt tests it before older controls, while
  // control(id) finds an older one with the same id first.
  controls_.push_back(c);
  return c;
}

void UiWindow::destroyControl(UiControl* c) {
  for (auto it = controls_.begin(); it != controls_.end(); ++it) {
    if (*it != c) continue;
    // Leaves the list before its widget dies, so that a focus event sent during deletion finds no
    // control. A pointer that is not in the list is ignored.
    controls_.erase(it);
    delete c->widget;
    delete c;
    return;
  }
}

UiControl* UiWindow::control(int id) {
  for (UiControl* c : controls_) {
    if (c->id == id) return c;
  }
  return nullptr;
}

// Climbs to the direct child of client_, so a widget nested inside a control, such as the edit
// field of a combo box, resolves to that control. Gives null for widgets outside the client area.
UiControl* UiWindow::controlOf(QWidget* w) {
  while (w != nullptr && w->parentWidget() != client_) w = w->parentWidget();
  if (w == nullptr) return nullptr;
  for (UiControl* c : controls_) {
    if (c->widget == w) return c;
  }
  return nullptr;
}

// Finds child-style windows only; an owned dialog is not parented to client_.
std::vector<UiWindow*> UiWindow::childDialogs() const {
  std::vector<UiWindow*> out;
  if (client_ == nullptr) return out;
  for (QObject* o : client_->children()) {
    if (auto* w = dynamic_cast<UiWindow*>(o)) out.push_back(w);
  }
  return out;
}

UiControl* UiWindow::focusedControl() {
  QWidget* f = focusWidget();
  return f ? controlOf(f) : nullptr;
}

// Reports a loss and a gain of focus to the handler while Qt's own focus stays where it is.
void UiWindow::bounceFocus() {
  UiControl* c = focusedControl();
  if (c == nullptr || handler_ == nullptr) return;
  reportFocus(c->widget, false);
  reportFocus(c->widget, true);
}

void UiWindow::startTimer50() {
  if (timer_ == nullptr) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this]() {
      if (handler_ != nullptr) handler_->uiTimer();
    });
  }
  // Calling again while the timer runs starts the 50 ms interval over.
  timer_->start(50);
}

void UiWindow::captureMouse(bool on) {
  // Ignoring a repeated request keeps each grabMouse paired with one releaseMouse.
  if (client_ == nullptr || on == captured_) return;
  captured_ = on;
  if (on) {
    // Without tracking, Qt sends moves only while a button is down.
    client_->setMouseTracking(true);
    client_->grabMouse(Qt::ArrowCursor);
  } else {
    client_->releaseMouse();
  }
}

UiControl* UiWindow::controlAt(int x, int y) {
  if (client_ == nullptr) return nullptr;
  // Group boxes lie behind the controls they frame: they are hit last.
  for (bool frames : {false, true}) {
    // Goes backwards because later siblings are stacked on top. isVisible() is also false while
    // the window itself is hidden, so nothing is hit then.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      UiControl* c = *it;
      QWidget* w = c->widget;
      if (c->framesOthers != frames) continue;
      if (!w->isVisible() || !w->isEnabled() || (c->exStyle & kWsExTransparent) != 0) continue;
      if (w->geometry().contains(x, y)) return c;
    }
  }
  return nullptr;
}

void UiWindow::clientRect(int& w, int& h) const {
  w = client_ ? client_->width() : 0;
  h = client_ ? client_->height() : 0;
}

bool UiWindow::postUserMessage(UiWindow* w, intptr_t wparam, intptr_t lparam) {
  // The lock is held until the event is posted, so a destructor on another thread waits in
  // forgetLive. w is only compared as an address until it is found in the set, so a pointer to a
  // destroyed window gives false.
  std::lock_guard<std::mutex> lock(liveMutex());
  if (liveWindows().count(w) == 0) return false;
  // Qt's queue owns the event and deletes it after delivery in the window's thread.
  QCoreApplication::postEvent(w, new UserMsgEvent(wparam, lparam));
  return true;
}

void UiWindow::destroyLater() {
  forgetLive(this);
  // With the handler cleared, the destructor will not call uiDestroyed. Deletion waits for the
  // event loop, so a handler may call this from inside one of its own callbacks.
  handler_ = nullptr;
  if (timer_ != nullptr) timer_->stop();
  hide();
  deleteLater();
}

UiWindow* UiWindow::dialogOf(QObject* o) {
  for (; o != nullptr; o = o->parent()) {
    if (auto* w = dynamic_cast<UiWindow*>(o)) return w;
  }
  return nullptr;
}

void UiWindow::report(UiControl& c, Notice n) {
  if (handler_ != nullptr) handler_->uiCommand(c, n);
}

void UiWindow::reportScroll(UiControl& c, ScrollRequest r, int pos) {
  if (handler_ != nullptr) handler_->uiScroll(c, r, pos);
}

void UiWindow::reportFocus(QWidget* w, bool gained) {
  UiControl* c = controlOf(w);
  if (c == nullptr || handler_ == nullptr) return;
  handler_->uiFocus(*c, gained);
}

bool UiWindow::event(QEvent* e) {
  if (e->type() == kUserMsgEvent) {
    auto* m = static_cast<UserMsgEvent*>(e);
    if (handler_ != nullptr) handler_->uiUserMessage(m->wparam, m->lparam);
    return true;
  }
  // Activated while a form waits over it (a click on it), the window hands
  // the activation to that form once Qt has finished this one.
  if (e->type() == QEvent::WindowActivate && !holder_.isNull()) {
    QTimer::singleShot(0, this, [this] { passActivationToHolder(); });
  }
  // The close box reaches the native window first: watch it there.
  if (e->type() == QEvent::Show && !child_ && windowHandle() != nullptr && windowHandle() != watchedHandle_) {
    windowHandle()->installEventFilter(this);
    watchedHandle_ = windowHandle();
  }
  return QWidget::event(e);
}

void UiWindow::closeEvent(QCloseEvent* e) {
  // The event is always ignored: whether the window goes away is up to the handler.
  e->ignore();
  if (handler_ == nullptr) return;
  // The handler may delete the window during the call, so the flag is reset only if the window
  // still exists.
  QPointer<UiWindow> self(this);
  closeRequested_ = true;
  handler_->uiCloseRequest();
  if (!self.isNull()) closeRequested_ = false;
}

// A close box pressed while the window is disabled under a form that waits
// for an answer, or while its last close request still runs (its question
// open), is refused: Qt would take it as accepted without asking the window
// again and drop the native window.
bool UiWindow::refusesCloseBox() const { return closeRequested_ || !isEnabled(); }

bool UiWindow::eventFilter(QObject* watched, QEvent* e) {
  // Tested before the handler check, so a disabled window without a handler refuses its close box
  // too.
  if (watched == windowHandle()) {
    if (e->type() != QEvent::Close || !refusesCloseBox()) return false;
    e->ignore();
    return true;
  }
  if (handler_ == nullptr || client_ == nullptr) return false;
  if (watched == client_) {
    // Sizes that come while the window is minimized are not reported, so the handler keeps its
    // last real one.
    if (e->type() == QEvent::Resize && !isMinimized()) handler_->uiResized(client_->width(), client_->height());
    if (captured_ && (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease)) {
      auto* me = static_cast<QMouseEvent*>(e);
      // Only the left button ends a captured drag; the release of another goes on to Qt.
      if (e->type() == QEvent::MouseButtonRelease && me->button() != Qt::LeftButton) return false;
      QPoint p = me->position().toPoint();
      handler_->uiMouse(e->type() == QEvent::MouseMove ? MouseKind::Move : MouseKind::LeftUp, p.x(), p.y());
      return true;
    }
    return false;
  }
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
    auto* fe = static_cast<QFocusEvent*>(e);
    // A popup of the control itself (a combo's list) is no loss of focus.
    if (fe->reason() != Qt::PopupFocusReason) reportFocus(static_cast<QWidget*>(watched), e->type() == QEvent::FocusIn);
  }
  return false;
}

}  // namespace platform::ui
