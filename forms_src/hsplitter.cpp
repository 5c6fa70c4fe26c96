/*
 * Draws a splitter bar and lets the left mouse button drag it sideways. A press records the
 * pointer and the bar's rectangle, moves are put to the parent before they are carried out, and
 * the release reports the total offset. Query has to supply the parent first; without one the bar
 * moves unasked and unreported.
 */
#include "forms_src/hsplitter.h"

#include <QPainter>
#include <QPalette>

#include "forms_src/form_cctrl.h"
#include "forms_src/formgdi.h"
#include "forms_src/grcolor.h"

HSplitterqvImpl::HSplitterqvImpl(QWidget* window)
    : Cctrl(window), hatch_(colorOfRef(g_stdPalette[3].toColorRef()), Qt::DiagCrossPattern) {}

void HSplitterqvImpl::Init(Form* form, const int*) {
  form_ = form;
  LoadStdCursor(Qt::SizeHorCursor);
}

// Nobody else holds the splitter: it goes with its window.
void HSplitterqvImpl::OnDestroy() { delete this; }

void HSplitterqvImpl::Sized(int cx, int cy) {
  width_ = cx;
  height_ = cy;
}

void HSplitterqvImpl::Paint(QPainter& dc) {
  // The sizes from Sized serve only when there is no window.
  QRect all(0, 0, Window() ? Window()->width() : width_, Window() ? Window()->height() : height_);
  if (dragging_) {
    dc.fillRect(all, colorOfRef(g_stdPalette[2].toColorRef()));
    dc.fillRect(all, hatch_);
  } else {
    dc.fillRect(all, Window() ? Window()->palette().color(QPalette::Button) : QColor(Qt::lightGray));
  }
}

void HSplitterqvImpl::Mouse(int button, int event, int x, int, int) {
  if (Wrapper() == nullptr || Window() == nullptr) return;
  QRect now;
  Wrapper()->GetRect(now);
  if (button == kMouseLeft && (event == kMouseDown || event == kMouseDblClick)) {
    dragging_ = true;
    pressX_ = x;
    pressRect_ = now;
  } else if (button == kMouseLeft && event == kMouseUp) {
    if (!dragging_) return;
    // Cleared before the callback, so the parent finds the drag already ended.
    dragging_ = false;
    if (parent_ != nullptr) parent_->splitterMoved(now.left() - pressRect_.left());
  } else if ((button == kMouseMove || button == kMouseEnter) && dragging_) {
    // x counts from the bar, so its change since the press is added to the bar's present left:
    // pressed at 3 with the bar at 100, a move to 10 asks for 107. Positions below 1 are refused.
    int left = now.left() + (x - pressX_);
    if (left < 1) return;
    if (parent_ != nullptr && !parent_->splitterCanMove(left - pressRect_.left())) return;
    MoveTo(left, now.top());
  } else {
    return;
  }
  if (Window() != nullptr) Window()->update();
}

void* HSplitterqvImpl::Query(void* parent) {
  // A void pointer carries no type, so the caller must pass exactly an HSplitterqvParent pointer
  // and read the result as HSplitterqv; with multiple bases another type could mean another
  // address.
  parent_ = static_cast<HSplitterqvParent*>(parent);
  return static_cast<HSplitterqv*>(this);
}

// The object is created with new, as OnDestroy deletes it.
Cctrl* HSplitterqvFactory::Create(int, QWidget* window, void*) { return new HSplitterqvImpl(window); }

HSplitterqvFactory& HSplitterqvFactory::instance() {
  static HSplitterqvFactory factory;
  return factory;
}

void registerCommonCctrl(int controlId) { registerCctrlFactory(&HSplitterqvFactory::instance(), controlId); }
