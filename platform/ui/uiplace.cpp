// Where a dialog that waits for an answer comes up: over its owner and whole
// on the screen, so that a person sees it and can type into it at once.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/ui/uiwindow.h"

namespace platform::ui {
namespace {

// The owner to centre over: the given one when it is a shown window, else
// the active window when that is another one.
QWidget* placementOwner(QWidget* owner, const QWidget* self) {
  if (owner != nullptr && owner->isVisible() && !owner->isMinimized()) return owner->window();
  QWidget* active = QApplication::activeWindow();
  return active != nullptr && active != self && active->isVisible() ? active : nullptr;
}

// The part of the screen a window may use: the one under the point, else
// the primary one.
QRect usableScreenArea(const QPoint& at) {
  QScreen* screen = QGuiApplication::screenAt(at);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// Moves a rectangle into the area, its top-left corner first where it is
// larger than the area (so that the caption stays reachable).
QPoint keptInside(const QRect& r, const QRect& area) {
  if (area.isEmpty()) return r.topLeft();
  int x = std::min(r.left(), area.right() + 1 - r.width());
  int y = std::min(r.top(), area.bottom() + 1 - r.height());
  return QPoint(std::max(x, area.left()), std::max(y, area.top()));
}

}  // namespace

void UiWindow::keepAbove(QWidget* owner) {
  QWindow* above = owner != nullptr ? owner->window()->windowHandle() : nullptr;
  if (above == nullptr || child_) return;
  if (windowHandle() == nullptr) (void)winId();
  if (windowHandle() != nullptr) windowHandle()->setTransientParent(above);
}

void UiWindow::showOver(QWidget* owner, bool keepPlace) {
  if (child_) {
    show();
    raise();
    return;
  }
  QWidget* over = placementOwner(owner, this);
  // pos() and move() are the frame's corner: the frame's size goes with them.
  // (A window made anew, its type changed, has its frame's corner in pos()
  // alone until it is shown.)
  QRect frame(pos(), frameGeometry().size());
  if (!keepPlace) {
    const QRect around = over != nullptr ? over->frameGeometry() : usableScreenArea(frame.center());
    frame.moveCenter(around.center());
  }
  move(keptInside(frame, usableScreenArea(frame.center())));
  // A held window has its owner already; the place may be another window's.
  if (over != nullptr && held_.isNull()) keepAbove(over);
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
}

}  // namespace platform::ui
