// Scroll sections: scrolling, the row count, selection, focus and keys.
#include "forms_src/form_scrlsect.h"

#include <QApplication>
#include <QScrollBar>
#include <algorithm>

#include "forms_src/form.h"
#include "forms_src/formintl.h"

using platform::ui::ScrollRequest;
using platform::ui::UiControl;

namespace {
// Moves the window of visible rows over the data rows and keeps selection, focus and scroll bar in
// step. Scroll requests, arrow keys, SelectRow and SetRowCount can all lead to ScrollTo, which
// renumbers the existing cells and has the form refill them through ScrollEvent. The shared state
// is top_, last_ and selected_, zero-based data rows, with -1 for no selection. A form call may
// destroy the section, so an alive token is taken before such a call and tested before members are
// used again.
int rowOf(int itemId) { return static_cast<int>(static_cast<uint32_t>(itemId) >> 16); }
}  // namespace

bool FrmScrlSectType::reportScroll() {
  auto alive = aliveToken();
  form().ScrollEvent(ItemId(), this);
  return *alive;
}

int FrmScrlSectType::focusedCellId() const {
  QWidget* f = QApplication::focusWidget();
  if (f == nullptr) return -1;
  int cells = visible_ * static_cast<int>(columns_.size());
  for (int ix = 0; ix < cells; ++ix) {
    UiControl* c = grid_[ix];
    // The focus may sit on a child inside the cell's widget, so ancestors count as a match too.
    if (c == nullptr || (c->widget != f && !c->widget->isAncestorOf(f))) continue;
    FrmItemType* w = cellWrapper(ix);
    return w != nullptr ? w->ItemId() : -1;
  }
  return -1;
}

FrmItemType* FrmScrlSectType::visibleCell(int itemId) const {
  int cells = visible_ * static_cast<int>(columns_.size());
  for (int ix = 0; ix < cells; ++ix) {
    FrmItemType* w = cellWrapper(ix);
    if (w != nullptr && w->ItemId() == itemId) return w;
  }
  return nullptr;
}

void FrmScrlSectType::Scroll(ScrollRequest request, int position) {
  int t = top_, v = visible_, r;
  switch (request) {
    case ScrollRequest::LineUp: r = t - 1; break;
    case ScrollRequest::LineDown: r = t + 1; break;
    // Paging keeps one row in view: with top 10 and 5 visible rows, PageUp goes to 6 and PageDown
    // to 14.
    case ScrollRequest::PageUp: r = t - v + 1; break;
    case ScrollRequest::PageDown: r = t + v - 1; break;
    case ScrollRequest::ThumbPosition: r = position; break;
    case ScrollRequest::Top: r = 0; break;
    case ScrollRequest::Bottom: r = last_ - v + 1; break;
    case ScrollRequest::EndScroll: r = t; break;
    default: return;  // thumb tracking
  }
  ScrollTo(r);
}

void FrmScrlSectType::ScrollTo(int row) {
  int v = visible_;
  // With last_ 19 and 5 visible rows the highest top is 15; the outer max wins when the rows do
  // not fill the window.
  row = std::max(0, std::min(row, last_ - v + 1));
  if (row == top_) return;
  // Read before SetRow renumbers the cells, because the data row is part of the item id.
  int focusId = focusedCellId();
  auto alive = aliveToken();
  int id = ItemId();
  if (selected_ >= 0) {
    form().newscrollselect(id, -1);
    if (!*alive) return;
    // The selection is pulled to the nearest visible row: moving top to 3 turns selected row 1
    // into 3.
    selected_ = std::max(row, std::min(selected_, row + v - 1));
  }
  top_ = row;
  int cols = static_cast<int>(columns_.size());
  for (int j = 0; j < v; ++j) {
    for (int i = 0; i < cols; ++i) {
      if (FrmItemType* w = cellWrapper(j * cols + i)) w->SetRow(row + j);
    }
  }
  if (!reportScroll()) return;
  {
    QSignalBlocker block(bar_);
    bar_->setValue(row);
  }
  if (focusId < 0) {
    form().newscrollselect(id, selected_);
    return;
  }
  int target = std::max(row, std::min(rowOf(focusId), row + v - 1));
  if (FrmItemType* w = visibleCell(formItemId(target, focusId & 0xFFFF))) w->TakeFocus();
}

bool FrmScrlSectType::SetRowCount(int count) {
  // The count does not drop below the visible rows, so last_ - visible_ + 1 stays at 0 or more.
  count = std::max(count, visible_);
  if (count == last_ + 1) return false;
  last_ = count - 1;
  {
    QSignalBlocker block(bar_);
    bar_->setRange(0, std::max(0, last_ - visible_ + 1));
  }
  ScrollTo(std::min(top_, last_ - visible_ + 1));
  return true;
}

void FrmScrlSectType::SelectRow(int row) {
  auto alive = aliveToken();
  int id = ItemId();
  if (selected_ >= 0) {
    form().newscrollselect(id, -1);
    if (!*alive) return;
  }
  // Cleared before ScrollTo, which would otherwise report the deselection a second time.
  selected_ = -1;
  if (row < 0 || row > last_) return;
  if (row < top_) {
    ScrollTo(row);
  } else if (row > top_ + visible_ - 1) {
    ScrollTo(row - visible_ + 1);
  }
  if (!*alive) return;
  selected_ = row;
  form().newscrollselect(id, row);
}

void FrmScrlSectType::SetNum(int value, int ix) {
  if (bar_ == nullptr) return;
  switch (ix) {
    case -1: ScrollTo(value); break;
    case -10: SetRowCount(value); break;
    case -11: SelectRow(value); break;
    default: break;
  }
}

void FrmScrlSectType::Focus(int itemId) {
  auto alive = aliveToken();
  int id = ItemId();
  if (selected_ >= 0) {
    form().newscrollselect(id, -1);
    if (!*alive) return;
  }
  selected_ = rowOf(itemId);
  form().newscrollselect(id, selected_);
}

bool FrmScrlSectType::KeyDown(int virtualKey, int itemId) {
  if (virtualKey != kVkUp && virtualKey != kVkDown) return false;
  auto alive = aliveToken();
  int row = rowOf(itemId);
  int target;
  if (virtualKey == kVkUp) {
    target = row - 1;
    if (target < top_) ScrollTo(top_ - 1);
  } else {
    target = row + 1;
    if (target > top_ + visible_ - 1) ScrollTo(top_ + 1);
  }
  // Up on row 0 gives target -1: the key counts as handled and the focus stays.
  if (!*alive || target < 0) return true;
  if (FrmItemType* w = visibleCell(formItemId(target, itemId & 0xFFFF))) w->TakeFocus();
  return true;
}

void FrmScrlSectType::Refresh() {
  if (!reportScroll()) return;
  int focusId = focusedCellId();
  if (focusId < 0) return;
  selected_ = rowOf(focusId);
  form().newscrollselect(ItemId(), selected_);
}
