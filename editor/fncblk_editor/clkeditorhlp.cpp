/*
 * Runs the clock dialog on one selected program of the bound block. Weekday clicks come in through
 * newselect and painted periods through ScheduleChanged, and both are written into the block at
 * once; showDay carries the selected program the other way, into the controls. Scrolling works on
 * two numbers: requestedFirst_ is what the code asks for, and firstSlot_ is what SetFirstSlot
 * leaves, from which the next request and the stepping buttons' states are worked out.
 */
#include "editor/fncblk_editor/clkeditorhlp.h"

#include "editor/fncblk_editor/blkeditors_ids.h"
#include "editor/fncblk_editor/fncblkeditor.h"
#include "forms_src/itemdef.h"
#include "model/blk_clock.h"

namespace {

// Last first slots that keep a full view before midnight.
constexpr int32_t kEndSlot[3] = {67, 50, -1};
// Above these a step forward would pass the end.
constexpr int32_t kForwardLimit[3] = {62, 45, -1};
// Indexed by view scale, like the two tables above. The 24 hour view has step 0, so Back and
// Forward ask for the slot already shown, and its -1 limits keep the forward buttons disabled.
constexpr int32_t kStep[3] = {4, 6, 0};

}  // namespace

double clockViewFactor(int32_t viewScale) {
  // Factor times hours is the same for each view (8 x 1.8 = 12 x 1.2 = 24 x 0.6 = 14.4), so each
  // fills the same width. A scale out of range gets the 12 hour factor.
  static const double kFactors[3] = {1.8, 1.2, 0.6};
  return kFactors[viewScale >= 0 && viewScale < 3 ? viewScale : 1];
}

// The cast is unchecked: this helper may be bound to clock blocks only.
CLKFncBlkDef* CLKFncBlkEditorHlp::clk() const { return static_cast<CLKFncBlkDef*>(block_); }

void CLKFncBlkEditorHlp::setBlock(FncBlkDef* block) {
  block_ = block;
  timeline_ = static_cast<TimelineCtrl*>(editor_->Query(kCtlClkTimeline, static_cast<TimelineCtrlParent*>(this)));
  if (timeline_ != nullptr) {
    // A scratch value for SetScale that is thrown away; the scale that lasts is viewScale_.
    double factor = 0;
    timeline_->SetFirstSlot(firstSlot_, requestedFirst_);
    timeline_->SetScale(factor, clockViewFactor(viewScale_));
  }
  // Relies on the three view ids being consecutive and in ViewScale order: 1343 + 1 is the 12 hour
  // button. selectView does the reverse.
  checkedView_ = kCtlClk8Hrs + viewScale_;
  editor_->SetNum(checkedView_, 1);
  load();
}

void CLKFncBlkEditorHlp::showDay() {
  if (block_ == nullptr) return;
  ClockLine& line = clk()->lines[program_];
  if (timeline_ != nullptr) {
    double factor = 0;
    timeline_->SetFirstSlot(firstSlot_, requestedFirst_);
    timeline_->SetSchedule(&line.slots);
    timeline_->SetScale(factor, clockViewFactor(viewScale_));
    timeline_->Redraw();
  }
  // Without the flag the buttons' reports would reach setWeekday, and just showing a program could
  // take a day away from another one.
  showing_ = true;
  for (int i = 0; i < 7; ++i) editor_->SetNum(kCtlClkWeekdays, line.days[i] != 0 ? 1 : 0, i);
  showing_ = false;
  for (int32_t j = 0; j < CLKFncBlkDef::kLines; ++j) labelTab(j);
}

void CLKFncBlkEditorHlp::labelTab(int32_t program) {
  weekdaysText(clk()->lines[program].days, label_, sizeof label_);
  editor_->SetText(kCtlClkTabs, label_, program);
}

void CLKFncBlkEditorHlp::load() {
  showDay();
  // Only the weekday buttons and the timeline follow the read-only flag; the controls that merely
  // move the view are enabled either way.
  bool editable = !editor_->isReadOnly();
  if (timeline_ != nullptr) timeline_->SetEditable(editable);
  for (int id : {kCtlClkTabs, kCtlClkBack, kCtlClkForward, kCtlClk8Hrs, kCtlClk12Hrs, kCtlClk24Hrs}) {
    editor_->Enable(id, true);
  }
  // The toolbar is enabled button by button.
  for (int i = 0; i < 7; ++i) editor_->Enable(kCtlClkWeekdays, editable, i);
  editor_->Enable(kCtlClkTimeline, editable);
}

// Every path returns true, so helpers that need selections must stand ahead of this one in the
// list.
bool CLKFncBlkEditorHlp::newselect(int32_t id, int32_t ix, int32_t selected) {
  if (id == checkedView_) return true;
  switch (id) {
    case kCtlClk8Hrs:
    case kCtlClk12Hrs:
    case kCtlClk24Hrs:
      selectView(id);
      return true;
    case kCtlClkTabs:
      // program_ indexes the block's lines without further checks, so a tab beyond them is dropped
      // here.
      if (ix < 0 || ix >= CLKFncBlkDef::kLines) return true;
      program_ = ix;
      showDay();
      return true;
    case kCtlClkWeekdays:
      if (!showing_ && ix >= 0 && ix < 7) setWeekday(ix, selected != 0);
      return true;
    default:
      return true;
  }
}

// Giving Wednesday (day 2) to program 1 while program 0 has it sets the day in 1, clears it in 0
// and relabels both tabs. Switching a day off leaves it with no program.
void CLKFncBlkEditorHlp::setWeekday(int32_t day, bool on) {
  clk()->lines[program_].days[day] = on ? 1 : 0;
  labelTab(program_);
  if (!on) return;
  // A weekday belongs to at most one program.
  for (int32_t j = 0; j < CLKFncBlkDef::kLines; ++j) {
    if (j == program_ || clk()->lines[j].days[day] == 0) continue;
    clk()->lines[j].days[day] = 0;
    labelTab(j);
  }
}

void CLKFncBlkEditorHlp::selectView(int32_t id) {
  const int32_t was = viewScale_;
  viewScale_ = id - kCtlClk8Hrs;
  double factor = 0;
  // Scale and first slot may both change; the flag collects the two results so that the timeline
  // is redrawn once.
  bool redraw = timeline_ != nullptr && timeline_->SetScale(factor, clockViewFactor(viewScale_));
  if (viewScale_ == k24Hrs) {
    for (int b : {kCtlClkBack, kCtlClkForward, kCtlClkFirst, kCtlClkLast}) editor_->Enable(b, false);
    requestedFirst_ = 0;
  } else if (was == k24Hrs) {
    // Starting points when coming from the whole day. They differ by the same 8 as the shift
    // below, so 24 to 12 to 8 hours asks for 24 + 8 = 32, just as going straight to 8 hours does.
    requestedFirst_ = viewScale_ == k8Hrs ? 32 : 24;
  } else {
    // From 12 to 8 hours slot 20 becomes 28, and back again 20. newselect drops a click on the
    // checked view, which would otherwise shift the slot with no change of scale.
    requestedFirst_ = firstSlot_ + (viewScale_ == k8Hrs ? 8 : -8);
  }
  if (timeline_ != nullptr && timeline_->SetFirstSlot(firstSlot_, requestedFirst_)) redraw = true;
  if (redraw) timeline_->Redraw();
  if (viewScale_ != k24Hrs) enableScrolling(firstSlot_ > 0, firstSlot_ <= kEndSlot[viewScale_]);
  checkedView_ = id;
}

void CLKFncBlkEditorHlp::enableScrolling(bool back, bool forward) {
  editor_->Enable(kCtlClkBack, back);
  editor_->Enable(kCtlClkFirst, back);
  editor_->Enable(kCtlClkForward, forward);
  editor_->Enable(kCtlClkLast, forward);
}

void CLKFncBlkEditorHlp::applyFirstSlot() {
  if (timeline_ != nullptr && timeline_->SetFirstSlot(firstSlot_, requestedFirst_)) timeline_->Redraw();
}

bool CLKFncBlkEditorHlp::action(int32_t id) {
  switch (id) {
    case kCtlClkBack:
    case kCtlClkForward:
      // In the 12 hour view Forward from slot 24 asks for 30. The buttons are set after
      // applyFirstSlot, as they depend on the slot reached.
      requestedFirst_ = firstSlot_ + (id == kCtlClkBack ? -kStep[viewScale_] : kStep[viewScale_]);
      applyFirstSlot();
      enableScrolling(firstSlot_ > 0, firstSlot_ <= kForwardLimit[viewScale_]);
      break;
    case kCtlClkLast:
      requestedFirst_ = kEndSlot[viewScale_];
      // At either end the button states are known beforehand, so the order of these two calls does
      // not matter.
      enableScrolling(true, false);
      applyFirstSlot();
      break;
    case kCtlClkFirst:
      requestedFirst_ = 0;
      enableScrolling(false, true);
      applyFirstSlot();
      break;
    default:
      break;
  }
  // Other helpers see the command as well.
  return false;
}

// The schedule goes to the program whose tab is selected. The control id is ignored, as the dialog
// has one timeline.
void CLKFncBlkEditorHlp::ScheduleChanged(int32_t, const DaySlots* slots) {
  if (block_ == nullptr) return;
  clk()->lines[program_].slots = *slots;
}

// Everything is static because the returned array only points at the definitions, which must
// outlive the call.
const ItemDef* const* clockEditorItemDefs() {
  // Seven check buttons reporting their weekday index.
  static const int kWeekdayButtons[] = {2, 0, 0, 0, 2, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3,
                                        2, 4, 4, 4, 2, 5, 5, 5, 2, 6, 6, 6, 0};
  static const int* const kSets[] = {kWeekdayButtons, nullptr};
  static const TabItemDef tabs(kCtlClkTabs, "Mon:Fri \t Sat:Sun\t\t\t\t\t", nullptr, 0);
  static const ToolBarItemDef weekdays(kCtlClkWeekdays, IDB_CLOCK_DAYS, 7,
                                        "Mon\0Tue\0Wed\0Thr\0Fri\0Sat\0Sun\0", kSets, 0);
  static const RadioGrpDef views(kCtlClk8Hrs, kCtlClk24Hrs, 0);
  static const ItemDef* const kDefs[] = {&tabs, &weekdays, &views, nullptr};
  return kDefs;
}
