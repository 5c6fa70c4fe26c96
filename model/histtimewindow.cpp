/*
 * Turns zoom levels into window lengths and requested lengths into levels, and stores a window as
 * a child record. Set keeps only the level that levelForSpan picks, not the seconds asked for.
 * Write and Read must keep the same field order: mode, time, level.
 */
#include "model/histtimewindow.h"

#include "qvtoolslib/pstream.h"
#include "qvtoolslib/timeutil.h"

// Every unit repeats the same seven rows, so the spans do not grow
// monotonically where the unit changes (level 20 is longer than 21).
const HistZoomRow histZoomTable[kHistZoomLevels] = {
    {10, 1, 0}, {10, 2, 0}, {6, 5, 0}, {12, 5, 0}, {12, 10, 0}, {12, 15, 0}, {12, 30, 0},
    {10, 1, 1}, {10, 2, 1}, {6, 5, 1}, {12, 5, 1}, {12, 10, 1}, {12, 15, 1}, {12, 30, 1},
    {10, 1, 2}, {10, 2, 2}, {6, 5, 2}, {12, 5, 2}, {12, 10, 2}, {12, 15, 2}, {12, 30, 2},
    {10, 1, 3}, {10, 2, 3}, {6, 5, 3}, {12, 5, 3}, {12, 10, 3}, {12, 15, 3}, {12, 30, 3},
};

const int32_t histZoomUnitSeconds[4] = {1, 60, 3600, 86400};

int64_t histZoomSpanSeconds(int32_t level) {
  if (level < 0 || level >= kHistZoomLevels) return 0;
  const HistZoomRow& r = histZoomTable[level];
  return static_cast<int64_t>(r.divisions) * r.step * histZoomUnitSeconds[r.unit];
}

// The scan stops at the first longer level: 600 seconds gives 7, because level 8 spans 1200. At a
// unit change, 900000 gives 19, as level 20 spans 1296000 and level 21 with 864000 is never
// reached.
int32_t levelForSpan(int32_t seconds) {
  for (int32_t l = 0; l + 1 < kHistZoomLevels; ++l) {
    if (histZoomSpanSeconds(l + 1) > seconds) return l;
  }
  return kHistZoomLevels - 1;
}

void HistTimeWindow::SetLive() {
  live = 1;
  reference.set(getUtcFileTime());
  level = kHistDefaultLevel;
}

void HistTimeWindow::Set(int32_t liveFlag, uint64_t time, int32_t seconds) {
  live = liveFlag;
  reference.set(time);
  level = levelForSpan(seconds);
}

void HistTimeWindow::Write(pStreamW& parent) const {
  pStreamWChild w(parent, kHistTimeWindowTag, kHistTimeWindowVersion);
  w.PutInt(live);
  w.PutUInt(reference.low);
  w.PutUInt(reference.high);
  w.PutInt(level);
}

HistTimeWindow HistTimeWindow::Read(pStreamR& parent) {
  HistTimeWindow window;
  pStreamR r(parent);
  r.ReadInt(window.live);
  uint64_t t = 0;
  // The low half was written first, so both halves read back as one 64-bit value; a short read
  // keeps the constructor's time.
  if (r.ReadUInt64(t) == 8) window.reference.set(t);
  r.ReadInt(window.level);
  if (window.level < 0 || window.level >= kHistZoomLevels) window.level = kHistDefaultLevel;
  return window;
}
