// The wrapping tool bar: one tool button an action, laid out left to right
// and wrapped at the bar's right edge.
#include "forms_src/form_wrapbar.h"

#include <QAction>
#include <QActionEvent>
#include <QToolButton>
#include <algorithm>

WrapToolBar::WrapToolBar(QWidget* parent) : QWidget(parent) {}

QToolButton* WrapToolBar::buttonFor(const QAction* a) const {
  for (QToolButton* b : buttons_) {
    if (b->defaultAction() == a) return b;
  }
  return nullptr;
}

void WrapToolBar::setButtonSize(QSize size) {
  buttonSize_ = size;
  // The default button of 23 by 22 thus gets a picture of 16 by 15.
  for (QToolButton* b : buttons_) b->setIconSize(size - QSize(7, 7));
  layoutButtons(true);
}

// Keeps one button for each action, in the same order, and lays the bar out again after a change.
void WrapToolBar::actionEvent(QActionEvent* e) {
  QAction* a = e->action();
  if (e->type() == QEvent::ActionAdded) {
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(buttonSize_ - QSize(7, 7));
    b->setDefaultAction(a);
    const QList<QAction*> all = actions();
    // QWidget has already listed the action when this event arrives, so its index there gives the
    // button's place; min keeps it within the buttons present.
    const auto at = std::min(static_cast<size_t>(all.indexOf(a)), buttons_.size());
    buttons_.insert(buttons_.begin() + static_cast<std::ptrdiff_t>(at), b);
    b->setVisible(a->isVisible());
  } else if (e->type() == QEvent::ActionRemoved) {
    QToolButton* b = buttonFor(a);
    if (b == nullptr) return;
    buttons_.erase(std::find(buttons_.begin(), buttons_.end(), b));
    delete b;
  } else if (e->type() == QEvent::ActionChanged) {
    if (QToolButton* b = buttonFor(a)) b->setVisible(a->isVisible());
  }
  layoutButtons(true);
}

void WrapToolBar::resizeEvent(QResizeEvent*) { layoutButtons(true); }

int WrapToolBar::rowCount() const { return layoutButtons(false); }

// With place false it only counts rows. At width 60, buttons 23 wide fit two to a row (a third
// would reach 69), so five take three rows.
int WrapToolBar::layoutButtons(bool place) const {
  int x = 0, y = 0, rowHeight = 0, rows = 0;
  for (QToolButton* b : buttons_) {
    if (b->defaultAction() != nullptr && !b->defaultAction()->isVisible()) continue;
    const QSize s = buttonSize_;
    // The test x > 0 keeps a row from staying empty: a bar narrower than one button still gets one
    // on each row.
    if (x > 0 && x + s.width() > width()) {
      x = 0;
      y += rowHeight;
      rowHeight = 0;
    }
    if (x == 0) ++rows;
    if (place) b->setGeometry(x, y, s.width(), s.height());
    x += s.width();
    rowHeight = std::max(rowHeight, s.height());
  }
  return rows;
}
