// A window that waits for an answer holds its owner: the owner is disabled
// by the form framework, the window manager stacks this window above the
// owner (its transient window), and an activation of the owner (a click on
// it) is handed on to this window, with a window manager or without one.
#include <QWindow>

#include "platform/ui/uiwindow.h"

namespace platform::ui {

UiWindow* UiWindow::answeringWindow(QWidget* w) {
  auto* top = w != nullptr ? dynamic_cast<UiWindow*>(w->window()) : nullptr;
  while (top != nullptr && top->holder() != nullptr) top = top->holder();
  return top;
}

void UiWindow::holdOver(UiWindow* owner, bool keepPlace) {
  if (owner != nullptr && owner != this && !child_) {
    // The window manager reads the owner of a dialog when the window is
    // mapped, so a shown window keeps what it was given when it was made
    // (mapping it again races the window manager, which may lose it).
    if (!isVisible()) {
      if (windowType() != Qt::Dialog) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
      keepAbove(owner);
    }
    held_ = owner;
    owner->holder_ = this;
  }
  showOver(owner, keepPlace);
}

void UiWindow::releaseHold() {
  if (!held_.isNull() && held_->holder_ == this) held_->holder_ = nullptr;
  held_ = nullptr;
}

void UiWindow::passActivationToHolder() {
  UiWindow* h = holder_.data();
  while (h != nullptr && h->holder() != nullptr) h = h->holder();
  if (h == nullptr || !h->isVisible()) return;
  h->raise();
  h->activateWindow();
}

}  // namespace platform::ui
