/*
 * Drives blocks from the calendar: two compare local time with a weekly plan and give on or off,
 * one outputs a single item of the date or time. The plan blocks copy their plan at construction
 * and work from a cached time, so their output can lag the clock by up to kSimClockReadSteps
 * steps. The real-time block asks the clock at each step instead.
 */
#include "runtime/sim/simblk_clock.h"

#include <cstring>

#include "model/blk_clock.h"
#include "qvtoolslib/clock.h"
#include "runtime/sim/simblk.h"

namespace {

constexpr uint64_t kFileTimeDay = 86400ULL * 10000000ULL;

SYSTEMTIME localNow() {
  SYSTEMTIME st;
  platform::fileTimeToSystemTime(theClock().LocalNow(), st);
  return st;
}

bool sameDate(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}


}  // namespace

CLKSimBlkImpl::CLKSimBlkImpl(DeviceDef*, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  auto* d = static_cast<CLKFncBlkDef*>(def);
  for (int32_t p = 0; p < kPrograms; ++p) {
    std::memcpy(days_[p], d->lines[p].days, sizeof days_[p]);
    std::memcpy(slots_[p], d->lines[p].slots.slots, sizeof slots_[p]);
  }
  // Fills now_ and chosen_ before the first Evaluate, which reads the clock only once its counter
  // has run up.
  readClock();
}

void CLKSimBlkImpl::readClock() {
  const SYSTEMTIME now = localNow();
  const bool newDate = !haveTime_ || !sameDate(now_, now);
  now_ = now;
  haveTime_ = true;
  if (!newDate) return;
  // The day's program is chosen at the first reading and again after
  // midnight, so a clock left running follows the days of the week.
  const int32_t today = mondayFirst(now_.wDayOfWeek);
  // Cleared first, so a day without a flagged program leaves the output off. The loop runs to the
  // end: with programs 1 and 4 flagged for today, 4 wins.
  chosen_ = -1;
  for (int32_t p = 0; p < kPrograms; ++p) {
    if (days_[p][today] != 0) chosen_ = p;
  }
}

bool CLKSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  const int32_t c = counter_;
  counter_ = c + 1;
  // c runs from 0 to 21 and the reading falls on 21, which makes one reading in 22 steps.
  if (c > kSimClockReadSteps - 2) {
    counter_ = 0;
    readClock();
  }
  // 13:50 gives 13 * 4 + 50 / 15 = 55, the quarter hour that starts at 13:45.
  const int32_t slot = now_.wHour * 4 + now_.wMinute / 15;
  value_ = digital(chosen_ >= 0 && slot < DaySlots::kSlots && slots_[chosen_][slot] != 0);
  publish(table);
  return false;
}

SCHSimBlkImpl::SCHSimBlkImpl(DeviceDef*, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  auto* d = static_cast<SCHFncBlkDef*>(def);
  std::memcpy(start_, d->startMinutes, sizeof start_);
  std::memcpy(end_, d->endMinutes, sizeof end_);
}

bool SCHSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  const int32_t c = counter_;
  counter_ = c + 1;
  // counter_ starts at 22, above the limit of 20, so the first step fills now_ before it is used.
  if (c > kSimClockReadSteps - 2) {
    counter_ = 0;
    now_ = localNow();
  }
  const int32_t t = now_.wHour * 60 + now_.wMinute;
  const int32_t d = mondayFirst(now_.wDayOfWeek);
  // With 480 and 1020 the output is on from 08:00 to the end of the minute 17:00.
  value_ = digital(start_[d] <= t && t <= end_[d]);
  publish(table);
  return false;
}

RTCSimBlkImpl::RTCSimBlkImpl(DeviceDef*, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  item_ = static_cast<RTCFncBlkDef*>(def)->item;
  // The start of today's UTC date with the milliseconds of this moment.
  const uint64_t now = theClock().UtcNow();
  // Keeps the whole milliseconds of the current second: 1234567 units less 4567 gives 1230000, or
  // 123 ms. With this offset in the base, the elapsed time starts close to a whole second.
  const uint64_t msUnits = now % 10000000ULL - now % 10000ULL;
  base_ = now - now % kFileTimeDay + msUnits;
}

double RTCSimBlkImpl::elapsedSeconds() {
  const uint64_t now = theClock().UtcNow();
  // Past midnight (UTC) the count starts again from the new day's start.
  if (now / kFileTimeDay != base_ / kFileTimeDay) base_ = now - now % kFileTimeDay;
  // Both values are unsigned, so the smaller is taken from the larger; a clock set back before the
  // base would otherwise wrap to a huge number.
  const double units = now >= base_ ? static_cast<double>(now - base_) : -static_cast<double>(base_ - now);
  return units / 1e7;
}

bool RTCSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  const SYSTEMTIME st = localNow();
  switch (item_) {
    case 0: value_ = st.wYear; break;
    case 1: value_ = st.wMonth; break;
    case 2: value_ = st.wDay; break;
    case 3: value_ = st.wHour; break;
    case 4: value_ = st.wMinute; break;
    case 5: value_ = st.wSecond; break;
    // Counts from Sunday 0, unlike the Monday-first index of the plan blocks.
    case 6: value_ = st.wDayOfWeek; break;
    case 7: value_ = static_cast<float>(elapsedSeconds() / 60.0); break;
    case 8: value_ = static_cast<float>(elapsedSeconds()); break;
    default: value_ = 0.0f; break;
  }
  publish(table);
  return false;
}

RtSimBlk* newClockSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def) {
  switch (def->blockType()) {
    case BT_CLK: return new CLKSimBlkImpl(device, index, def);
    case BT_SCH: return new SCHSimBlkImpl(device, index, def);
    case BT_RTC: return new RTCSimBlkImpl(device, index, def);
    default: return nullptr;
  }
}
