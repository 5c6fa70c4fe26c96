/*
 * Describes a stretch of time for a history view by one reference time, a zoom level and a live
 * flag. The reference is the end of the window when live and its centre otherwise, and start, end
 * and centre are computed from it and the level's span. Changing the level therefore keeps the end
 * or the centre in place. Spans come from the zoom table, and a level out of range is replaced by
 * the default before it is used there.
 */
#include "model/histtimewindow.h"

#include "qvtoolslib/pstream.h"
#include "qvtoolslib/timeutil.h"

#include <cstdio>

// Every unit repeats the same seven rows, so the spans do not grow
// monotonically where the unit changes (level 20 is longer than 21).
const HistZoomRow histZoomTable[kHistZoomLevels] = {
    {10, 1, 0}, {10, 2, 0}, {6, 5, 0}, {12, 5, 0}, {12, 10, 0}, {12, 15, 0}, {12, 30, 0},
    {10, 1, 1}, {10, 2, 1}, {6, 5, 1}, {12, 5, 1}, {12, 10, 1}, {12, 15, 1}, {12, 30, 1},
    {10, 1, 2}, {10, 2, 2}, {6, 5, 2}, {12, 5, 2}, {12, 10, 2}, {12, 15, 2}, {12, 30, 2},
    {10, 1, 3}, {10, 2, 3}, {6, 5, 3}, {12, 5, 3}, {12, 10, 3}, {12, 15, 3}, {12, 30, 3},
};

// Indexed by the unit column of the table: second, minute, hour, day.
const int32_t histZoomUnitSeconds[4] = {1, 60, 3600, 86400};

int64_t histZoomSpanSeconds(int32_t level) {
  if (level < 0 || level >= kHistZoomLevels) return 0;
  const HistZoomRow& r = histZoomTable[level];
  // Level 9 gives 6 * 5 * 60 = 1800 seconds. Level 20 gives 1296000 and level 21 only 864000.
  return static_cast<int64_t>(r.divisions) * r.step * histZoomUnitSeconds[r.unit];
}

// Stops at the first level whose successor is longer than the given time: 100 seconds gives level
// 3 (60 s), as level 4 has 120 s. Times below 20 seconds give level 0, even those shorter than its
// 10 seconds.
int32_t levelForSpan(int32_t seconds) {
  for (int32_t l = 0; l + 1 < kHistZoomLevels; ++l) {
    if (histZoomSpanSeconds(l + 1) > seconds) return l;
  }
  return kHistZoomLevels - 1;
}

// Labels the point n steps along the scale: level 9 with n = 3 gives "15min". A level out of range
// gives an empty text.
std::string formatZoomLabel(int32_t level, int32_t n) {
  if (level < 0 || level >= kHistZoomLevels) return {};
  static const char* const units[4] = {"sec", "min", "hr", "day"};
  const HistZoomRow& r = histZoomTable[level];
  char text[40];
  // Multiplied in 64 bits, so a large n does not overflow.
  std::snprintf(text, sizeof text, "%lld%s", static_cast<long long>(n) * r.step, units[r.unit]);
  return std::string(text).substr(0, 19);
}

namespace {

// A level read from outside may be anything: tables are only ever indexed
// with a level in range.
int32_t safeLevel(int32_t level) {
  return level >= 0 && level < kHistZoomLevels ? level : kHistDefaultLevel;
}

}  // namespace

int32_t HistTimeWindow::GetDivisions() const { return histZoomTable[safeLevel(level)].divisions; }

int32_t HistTimeWindow::SetLevelForSpan(int32_t seconds) {
  level = levelForSpan(seconds);
  return level;
}

void HistTimeWindow::SetMode(int32_t liveFlag) {
  if (liveFlag == live) return;
  // Must run before the flag changes, since both getters depend on it. The window stays where it
  // is: a 60-second window centred on 12:00:00 becomes a live one that ends at 12:00:30.
  reference.set(liveFlag ? GetEnd() : GetCentre());
  live = liveFlag;
}

uint64_t HistTimeWindow::GetStart() const {
  const double span = static_cast<double>(histZoomSpanSeconds(safeLevel(level)));
  return fileTimeAddSeconds(reference.value(), live ? -span : -span * 0.5);
}

uint64_t HistTimeWindow::GetEnd() const {
  const double span = static_cast<double>(histZoomSpanSeconds(safeLevel(level)));
  return live ? reference.value() : fileTimeAddSeconds(reference.value(), span * 0.5);
}

uint64_t HistTimeWindow::GetCentre() const {
  const double span = static_cast<double>(histZoomSpanSeconds(safeLevel(level)));
  return live ? fileTimeAddSeconds(reference.value(), -span * 0.5) : reference.value();
}

// Fraction 0 is the start and 1 the end. Values outside that range are not clamped and give times
// outside the window.
uint64_t HistTimeWindow::TimeAt(double fraction) const {
  const double span = static_cast<double>(histZoomSpanSeconds(safeLevel(level)));
  return fileTimeAddSeconds(GetStart(), span * fraction);
}

double HistTimeWindow::SecondsFromStart(uint64_t t) const { return fileTimeDiffSeconds(GetStart(), t); }

// Moves the whole window in either mode, as start and end both follow the reference.
void HistTimeWindow::ShiftSeconds(double seconds) { reference.set(fileTimeAddSeconds(reference.value(), seconds)); }

// Index 0 and 1 step up the levels by 4 and 1, index 2 and 3 step down by 1 and 4. The result is
// held within the table, so level 26 with index 0 ends at 27. False means that nothing changed.
bool HistTimeWindow::Zoom(int32_t index) {
  static const int32_t steps[4] = {4, 1, -1, -4};
  if (index < 0 || index > 3) return false;
  const int32_t old = safeLevel(level);
  int32_t next = old + steps[index];
  if (next < 0) next = 0;
  if (next >= kHistZoomLevels) next = kHistZoomLevels - 1;
  if (next == old) return false;
  level = next;
  return true;
}

// Ends the window at the present UTC time and drops the zoom level chosen before.
void HistTimeWindow::SetLive() {
  live = 1;
  reference.set(getUtcFileTime());
  level = kHistDefaultLevel;
}

// Takes the time as it is, so the caller must pass the end for a live window and the centre for
// any other.
void HistTimeWindow::Set(int32_t liveFlag, uint64_t time, int32_t seconds) {
  live = liveFlag;
  reference.set(time);
  level = levelForSpan(seconds);
}

void HistTimeWindow::Write(pStreamW& parent) const {
  pStreamWChild w(parent, kHistTimeWindowTag, kHistTimeWindowVersion);
  w.PutInt(live);
  // Low half first, because Read() takes both halves back as one 64-bit value.
  w.PutUInt(reference.low);
  w.PutUInt(reference.high);
  w.PutInt(level);
}

HistTimeWindow HistTimeWindow::Read(pStreamR& parent) {
  HistTimeWindow window;
  pStreamR r(parent);
  r.ReadInt(window.live);
  uint64_t t = 0;
  // A time cut short by the end of the record is ignored, and the window keeps its initial
  // reference.
  if (r.ReadUInt64(t) == 8) window.reference.set(t);
  r.ReadInt(window.level);
  // A stored level may be out of range, so it is corrected here once and the window starts with a
  // usable one.
  if (window.level < 0 || window.level >= kHistZoomLevels) window.level = kHistDefaultLevel;
  return window;
}
