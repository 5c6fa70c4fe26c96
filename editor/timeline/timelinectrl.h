// The schedule timeline: a hosted control that shows one day of quarter-hour
// slots as a time ruler with bars for the on periods, and lets the user
// paint periods with the mouse. Its parent hears of every change.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

struct DaySlots;

class TimelineCtrlParent {
 public:
  virtual ~TimelineCtrlParent() = default;
  virtual void ScheduleChanged(int32_t controlId, const DaySlots* slots) = 0;
};

class TimelineCtrl {
 public:
  virtual ~TimelineCtrl() = default;
  // Paints the off-screen picture again and invalidates the window.
  virtual void Redraw() = 0;
  // Takes a copy of the record; the parent gets the control's copy back.
  virtual bool SetSchedule(const DaySlots* slots) = 0;
  // Clamps the request to 0..72 and writes it to out; true when it changed.
  virtual bool SetFirstSlot(int32_t& out, int32_t requested) = 0;
  // The slot width becomes the average character width x factor; false,
  // keeping the old factor, when that width is the current one.
  virtual bool SetScale(double& out, double factor) = 0;
  virtual void SetEditable(bool editable) = 0;
};

// Registers the timeline's factory under each id, once; later calls do nothing.
void registerTimelineControls(std::initializer_list<int> controlIds);

// The time of slot s (taken modulo a day): "7:30", "9am", "12:15pm". The
// minutes are shown when asked for or when they are not ":00".
std::string slotTimeText(int32_t slot, bool withMinutes, bool withAmPm);
