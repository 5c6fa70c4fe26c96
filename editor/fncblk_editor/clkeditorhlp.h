// The clock block's editor: one tab per day program labelled with its
// weekdays, a weekday toolbar that gives days to the selected program, and
// the schedule timeline on which its on periods are painted. The view
// (scale, first slot, selected program) lives here, not in the block, and
// carries over from one clock block to the next.
#pragma once

#include <cstdint>

#include "editor/fncblk_editor/editorhelper.h"
#include "editor/timeline/timelinectrl.h"

class CLKFncBlkDef;

enum ClockEditorControl : int {
  kCtlClkTabs = 1394,
  kCtlClkWeekdays = 1395,
  kCtlClkTimeline = 1396,
  kCtlClkBack = 1397,
  kCtlClkForward = 1024,
  kCtlClkFirst = 1398,
  kCtlClkLast = 1026,
  kCtlClk8Hrs = 1343,
  kCtlClk12Hrs = 1344,
  kCtlClk24Hrs = 1345,
  kCtlClkApply = 1022,
};

class CLKFncBlkEditorHlp : public EditorHelper, public TimelineCtrlParent {
 public:
  enum ViewScale { k8Hrs = 0, k12Hrs = 1, k24Hrs = 2 };

  void setBlock(FncBlkDef* block) override;
  void load() override;
  bool action(int32_t id) override;
  bool newselect(int32_t id, int32_t ix, int32_t selected) override;
  void ScheduleChanged(int32_t controlId, const DaySlots* slots) override;

  int32_t firstSlot() const { return firstSlot_; }
  int32_t viewScale() const { return viewScale_; }
  int32_t selectedProgram() const { return program_; }

 private:
  CLKFncBlkDef* clk() const;
  void showDay();
  void labelTab(int32_t program);
  void setWeekday(int32_t day, bool on);
  void selectView(int32_t id);
  void scroll(int32_t id);
  void applyFirstSlot();
  void enableScrolling(bool back, bool forward);

  TimelineCtrl* timeline_ = nullptr;
  int32_t firstSlot_ = 0;
  int32_t requestedFirst_ = 0;
  int32_t viewScale_ = k12Hrs;
  int32_t program_ = 0;
  int32_t checkedView_ = kCtlClk12Hrs;
  char label_[64] = {};
  // Set while showDay checks the toolbar, whose buttons report back.
  bool showing_ = false;
};

// The timeline's slot width factor of a view scale.
double clockViewFactor(int32_t viewScale);

class ItemDef;
// The clock dialog's own control definitions: the tabs, the weekday
// toolbar (bitmap strip 246) and the view radio group; null-terminated.
const ItemDef* const* clockEditorItemDefs();
