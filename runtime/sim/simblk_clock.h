// Simulated blocks that read the calendar: the weekly clock, the weekly
// schedule and the real-time clock. They read the program's clock in local
// time (the real-time clock also in UTC).
#pragma once

#include <cstdint>

#include "model/dayslots.h"
#include "model/fncblkdef.h"
#include "platform/systime.h"
#include "runtime/sim/simblk.h"

// The clock re-reads the calendar every 22nd step, about every 11 s.
constexpr int32_t kSimClockReadSteps = 22;

// Seven day programs, each with its weekdays and 96 quarter-hour slots. The
// last program flagged for today is the one in force.
class CLKSimBlkImpl : public SimBlkImpl {
 public:
  CLKSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  static constexpr int32_t kPrograms = 7;
  // Reads the local time; a new date chooses the day's program again.
  void readClock();

  uint8_t days_[kPrograms][7] = {};
  uint8_t slots_[kPrograms][DaySlots::kSlots] = {};
  int32_t chosen_ = -1;
  SYSTEMTIME now_;
  bool haveTime_ = false;
  int32_t counter_ = 0;
};

// One start and end time per weekday, in minutes after midnight, both ends
// included.
class SCHSimBlkImpl : public SimBlkImpl {
 public:
  SCHSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  int32_t start_[7] = {};
  int32_t end_[7] = {};
  SYSTEMTIME now_;
  int32_t counter_ = kSimClockReadSteps;  // the first step reads the clock
};

// One item of the clock: calendar fields in local time, or the time elapsed
// since the start of the UTC day.
class RTCSimBlkImpl : public SimBlkImpl {
 public:
  RTCSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;

 private:
  // Seconds since the base, which moves to the new day's start when the
  // UTC date changes.
  double elapsedSeconds();

  int32_t item_;
  uint64_t base_ = 0;  // FILETIME, UTC
};

// Monday 0 to Sunday 6 of a day of the week counted from Sunday 0.
inline int32_t mondayFirst(int32_t sundayFirst) { return (sundayFirst + 6) % 7; }

// The block of one of the types above; null for any other type.
RtSimBlk* newClockSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def);
