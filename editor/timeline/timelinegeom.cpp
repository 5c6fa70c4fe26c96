/*
 * Works out the timeline's layout as plain numbers, without drawing. layout() comes first: it
 * derives the slot width, base line and bar edges from the client rectangle and font metrics. The
 * ruler marks, the bars and the slot under a point are then computed afresh from these fields and
 * firstSlot on each call.
 */
#include "editor/timeline/timelinegeom.h"

#include <algorithm>

#include "editor/timeline/timelinectrl.h"
#include "model/dayslots.h"

namespace {

// Runs shorter than this put their end label lower, clear of the start's.
constexpr int32_t kShortRun = 6;
constexpr int kShortRunDrop = 15;

}  // namespace

void TimelineGeometry::layout(int left, int top, int right, int bottom, int c, int h, double factor) {
  clientLeft = left;
  clientTop = top;
  clientRight = right;
  clientBottom = bottom;
  charWidth = c;
  lineHeight = h;
  // At least one pixel, because slotAt() divides by it.
  slotWidth = std::max(1, static_cast<int>(c * factor));
  longTick = h / 2;
  shortTick = h / 3;
  xOrigin = left + 2 * c;
  drawWidth = (right - left) - 2 * c;
  int height = bottom - top;
  int total = h + h / 2 + h / 3 + h + h;
  // Room for two label rows when it fits, else for one.
  int margin = total < height ? (height - total) / 2 : (height - (h + h / 2 + h / 3 + h)) / 2;
  // With h 16 and height 100, total is 61 and margin 19, so baseLine is 43, barBottom 42 and
  // barTop 36.
  baseLine = margin + h + h / 2;
  barBottom = baseLine - 1;
  barTop = baseLine - h / 2 + 1;
}

int32_t TimelineGeometry::slotAt(int x) const {
  // Half a slot is added to round to the nearest mark.
  int32_t s = (x + slotWidth / 2 - xOrigin) / slotWidth + firstSlot;
  return std::clamp<int32_t>(s, 0, kDayEnd);
}

std::vector<RulerMark> TimelineGeometry::rulerMarks() const {
  std::vector<RulerMark> marks;
  int count = slotWidth > 0 ? drawWidth / slotWidth : 0;
  for (int i = 0; i < count; ++i) {
    RulerMark m;
    m.slot = firstSlot + i;
    m.x = i * slotWidth + xOrigin;
    m.tick = m.slot % 4 == 0 ? lineHeight / 2 : lineHeight / 3;
    if (m.slot % 12 == 0) m.text = slotTimeText(m.slot, false, true);
    // The ruler ends at midnight.
    bool last = m.slot % 96 < 4 && i > 10;
    m.lineAfter = !last;
    marks.push_back(m);
    // Slots 0 to 3 also pass the modulo test, so i > 10 keeps a ruler that starts at 0 from ending
    // at once.
    if (last) break;
  }
  return marks;
}

std::vector<TimelineBar> TimelineGeometry::bars(const DaySlots& slots) const {
  std::vector<TimelineBar> out;
  // Runs are numbered from 1, and an empty range means there are no more.
  for (int32_t n = 1;; ++n) {
    SlotRange run = slots.findRun(n);
    if (run.isEmpty()) break;
    TimelineBar bar;
    bar.left = slotX(run.start());
    bar.right = slotX(run.end());
    auto visible = [this](int x) { return x >= 0 && x <= clientRight; };
    if (bar.left >= 0 && visible(bar.left)) {
      bar.labels.push_back({bar.left, lineHeight / 3, false, slotTimeText(run.start(), true, false)});
    }
    if (bar.right <= clientRight && visible(bar.right)) {
      int leader = lineHeight / 3 + (run.length() < kShortRun ? kShortRunDrop : 0);
      bar.labels.push_back({bar.right, leader, true, slotTimeText(run.end(), true, false)});
    }
    out.push_back(std::move(bar));
  }
  return out;
}
