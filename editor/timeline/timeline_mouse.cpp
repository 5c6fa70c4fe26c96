// The timeline under the mouse: the hover arrow with its time tip, and
// painting periods by pressing and dragging.
#include <QLabel>
#include <QWidget>

#include "editor/timeline/timelineimpl.h"
#include "platform/ui/ansitext.h"

void TimelineImpl::DrawArrow(int32_t s) {
  if (picture_ == nullptr) return;
  const int c = geom_.charWidth, h = geom_.lineHeight;
  const int x = geom_.slotX(s);
  // Only the strip under the arrow is kept, to be put back when it moves.
  const int left = std::max(0, x - 5 * c);
  // An arrow still in the picture would be saved along with the strip, so callers first remove it
  // or repaint the picture.
  gdiBitBlt(arrowSave_, 0, 0, arrowSaveBitmap_->width(), arrowSaveBitmap_->height(), picture_, left, 0, kRopSrcCopy);
  savedArrowX_ = left;
  const int tipY = geom_.baseLine - h / 2;
  // The triangle points down, with its tip one row above the bars. It reaches one character width
  // to each side, well within the ten-character strip.
  GdiPoint tri[3] = {{x, tipY}, {x - c, tipY - h}, {x + c, tipY - h}};
  GdiObject* oldBrush = picture_->Select(barBrush_.get());
  picture_->Polygon(tri, 3);
  picture_->Select(oldBrush);
  picture_->MoveTo(x, tipY - h);
  picture_->LineTo(x, 0);
  if (tip_ == nullptr) return;
  tip_->setText(platform::ansiToQString(slotTimeText(s, true, true)));
  tip_->move(controlRect_.left() + x - tip_->width() / 2, controlRect_.top() - tip_->height() - 1);
  tip_->show();
  tip_->raise();
}

// -1 means that no strip is saved, so a second call leaves the picture alone.
void TimelineImpl::RemoveArrow() {
  if (savedArrowX_ >= 0) {
    gdiBitBlt(picture_, savedArrowX_, 0, arrowSaveBitmap_->width(), arrowSaveBitmap_->height(), arrowSave_, 0, 0,
              kRopSrcCopy);
  }
  savedArrowX_ = -1;
  if (tip_ != nullptr) tip_->hide();
}

void TimelineImpl::reportChange() {
  // Repainting wipes the arrow and drops its saved strip; a drag therefore draws the arrow again
  // afterwards.
  PaintPicture();
  invalidate();
  if (parent_ != nullptr) parent_->ScheduleChanged(controlId_, &slots_);
  // The form hears the on time in hours.
  NotifyReal(slots_.countSet() * 0.25, -1);
}

void TimelineImpl::Mouse(int kind, int state, int x, int y, int) {
  const int32_t s = geom_.slotAt(x);
  const bool inside = geom_.inside(x, y);
  switch (kind) {
    case kMouseLeft:
      if (!editable_) break;
      if (state == kMouseDown) {
        if (Window() != nullptr) Window()->setFocus();
        if (inside) {
          dragMode_ = 1;
          if (slots_.selectAt(s)) reportChange();
        }
      } else if (state == kMouseUp) {
        dragMode_ = 0;
      }
      break;
    case kMouseEnter:
    case kMouseMove:
      // Moves within one slot leave the arrow and tip alone.
      if (s != lastSlot_) {
        RemoveArrow();
        if (inside) DrawArrow(s);
        invalidate();
      }
      // There is no test for inside here, so a drag beyond the right edge can still fill the day
      // to its end.
      if (editable_ && state != 0 && dragMode_ == 1 && slots_.extendSelection(s)) {
        reportChange();
        DrawArrow(s);
      }
      break;
    case kMouseLeave:
      RemoveArrow();
      invalidate();
      break;
    default:
      break;
  }
  lastSlot_ = s;
}
