/*
 * Builds, loads and saves the clock, real-time and weekly schedule blocks, and writes a set of
 * weekdays as short text. A loading constructor lets the base class read its part first and then
 * opens the next child record for the block's own fields; save writes the same two parts in the
 * same order. The two sides must therefore change together.
 */
#include "model/blk_clock.h"

#include "model/textfield.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int32_t kCLKTag = 1125;
constexpr int32_t kRTCTag = 1132;
constexpr int32_t kSCHTag = 1133;

const char* const kDayNames[7] = {"Mon", "Tue", "Wed", "Thr", "Fri", "Sat", "Sun"};

}  // namespace

// RTC blocks store the index into this list, so reordering the entries would change the meaning of
// saved blocks. rtcItemUnits is matched by the same index.
const char* const rtcItems[kRtcItemCount] = {
    "Year", "Month", "Day", "Hour", "Minute", "Second", "Day Of The Week",
    "Day's Elapse Minutes", "Day's Elapse Seconds"};

const UnitPreset rtcItemUnits[kRtcItemCount] = {
    {"Yr", 0, 2000.0f, 2050.0f}, {"Mo", 0, 1.0f, 12.0f},  {"Day", 0, 1.0f, 31.0f},
    {"Hr", 0, 0.0f, 23.0f},      {"Min", 0, 0.0f, 59.0f}, {"Sec", 0, 0.0f, 59.0f},
    {"WDay", 0, 1.0f, 7.0f},     {"Min", 0, 0.0f, 1440.0f}, {"Sec", 0, 0.0f, 86400.0f}};

const char* rtcItemName(int32_t item) { return rtcItems[item >= 0 && item < kRtcItemCount ? item : 0]; }

// One missing half is enough: a line with time slots but no day, or with days but no slots, is
// empty.
bool ClockLine::isEmpty() const {
  if (slots.isEmpty()) return true;
  for (uint8_t d : days) {
    if (d != 0) return false;
  }
  return true;
}

// CLK

CLKFncBlkDef::CLKFncBlkDef(const char* name, uint8_t kind) : FncBlkDef(BT_CLK, name, kind) {
  for (ClockLine& line : lines) line.slots.clear();
}

namespace {

// The stored size of the lines' day slots: the long form when the body is
// made of whole lines of it (146 and 149 share no multiple below 7 lines'
// worth, so a body cannot be both), else the usual one.
int32_t storedSlotsSize(int32_t body) {
  const int32_t longLine = 7 + DaySlots::kLongRecordSize;
  // The test for body > 0 matters because 0 is also a multiple of the line size. A body of 149
  // bytes is one long line; one of 146 leaves a remainder and takes the usual size.
  const bool isLong = body > 0 && body % longLine == 0 && body / longLine <= CLKFncBlkDef::kLines;
  return isLong ? DaySlots::kLongRecordSize : DaySlots::kRecordSize;
}

}  // namespace

CLKFncBlkDef::CLKFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  // Must be taken before the first read, since the form is told from the size of the whole body.
  const int32_t slotsSize = storedSlotsSize(r.Remaining());
  for (ClockLine& line : lines) {
    line.slots.clear();
    if (r.Remaining() < 7 + slotsSize) break;
    r.ReadBytes(line.days, 7);
    line.slots.load(r, slotsSize);
  }
}

void CLKFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kCLKTag, kBlockRecordVersion);
  for (const ClockLine& line : lines) {
    c.Write(line.days, 7);
    line.slots.save(c);
  }
}

// RTC

RTCFncBlkDef::RTCFncBlkDef(const char* name, uint8_t kind) : FncBlkDef(BT_RTC, name, kind) { setItem(0); }

RTCFncBlkDef::RTCFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  // Set directly and not through setItem, which would replace the block's units with the item's
  // preset. The number is not range-checked here; rtcItemName shows an unknown one as item 0.
  r.ReadInt(item);
}

void RTCFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kRTCTag, kBlockRecordVersion);
  c.PutInt(item);
}

void RTCFncBlkDef::setItem(int32_t newItem) {
  // An unknown item changes nothing, so item and units stay in step. Item 3, for example, sets
  // "Hr", format 0 and a scale of 0 to 23.
  if (newItem < 0 || newItem >= kRtcItemCount) return;
  const UnitPreset& p = rtcItemUnits[newItem];
  units.states.clear();
  units.setUnitsText(p.unitsText);
  units.format = p.format;
  units.low = p.low;
  units.high = p.high;
  item = newItem;
}

// SCH

SCHFncBlkDef::SCHFncBlkDef(const char* name, uint8_t kind) : FncBlkDef(BT_SCH, name, kind) { clearTimes(); }

SCHFncBlkDef::SCHFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  // Gives each day the unset mark before reading, so that no time starts out undefined.
  clearTimes();
  pStreamR r(record);
  for (int32_t d = 0; d < 7; ++d) {
    r.ReadInt(startMinutes[d]);
    r.ReadInt(endMinutes[d]);
  }
}

void SCHFncBlkDef::clearTimes() {
  for (int32_t d = 0; d < 7; ++d) startMinutes[d] = endMinutes[d] = kUnsetRegister;
}

void SCHFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kSCHTag, kBlockRecordVersion);
  for (int32_t d = 0; d < 7; ++d) {
    c.PutInt(startMinutes[d]);
    c.PutInt(endMinutes[d]);
  }
}

bool SCHFncBlkDef::usesRegister(int32_t r) {
  if (reg < 0) return false;
  // The block takes 15 registers: with reg 100 these are 100 to 114. The sum is made in 64 bits
  // because reg + 14 could overflow near INT32_MAX.
  return r >= reg && static_cast<int64_t>(r) <= static_cast<int64_t>(reg) + 14;
}

std::vector<int32_t> SCHFncBlkDef::getRegisters(int32_t base) {
  std::vector<int32_t> list;
  // Lists the same 15 registers as usesRegister, but from a given base instead of the block's own.
  // Close to INT32_MAX the list is cut short: a base of INT32_MAX - 2 gives three entries.
  for (int64_t r = base; r <= static_cast<int64_t>(base) + 14 && r <= INT32_MAX; ++r) {
    list.push_back(static_cast<int32_t>(r));
  }
  return list;
}

char* weekdaysText(const uint8_t days[7], char* buffer, int32_t size) {
  char text[64] = {};
  bool open = false;
  bool first = true;
  for (int32_t i = 0; i < 7; ++i) {
    if (days[i] == 0) continue;
    // Looking one day ahead decides whether a run goes on. Monday, Tuesday, Wednesday and Friday
    // give "Mon:Wed, Fri": Monday opens the run, Tuesday is skipped, Wednesday closes it. The week
    // does not wrap, so Sunday and Monday give "Mon, Sun".
    const bool nextSelected = i + 1 < 7 && days[i + 1] != 0;
    if (open) {
      if (nextSelected) continue;
      appendString(text, ":", sizeof text);
      appendString(text, kDayNames[i], sizeof text);
      open = false;
    } else {
      if (!first) appendString(text, ", ", sizeof text);
      appendString(text, kDayNames[i], sizeof text);
      first = false;
      open = nextSelected;
    }
  }
  // With a null buffer or no room nothing is copied, and the buffer pointer is still returned as
  // it came.
  if (buffer != nullptr && size > 0) copyString(buffer, text, size);
  return buffer;
}
