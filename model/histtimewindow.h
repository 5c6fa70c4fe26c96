// HistTimeWindow: the stretch of time a history graph shows - live (ending
// at the reference time and following the present) or fixed (centred on
// it) - and a zoom level that picks the window's length from a table of 28.
// A page's graph item keeps one by value and stores it as record 7000.
#pragma once

#include <cstdint>
#include <string>

class pStreamR;
class pStreamW;

constexpr int32_t kHistTimeWindowTag = 7000;
constexpr int32_t kHistTimeWindowVersion = 100;
constexpr int32_t kHistZoomLevels = 28;
constexpr int32_t kHistDefaultLevel = 14;

// One zoom level: the window is divisions x step units long.
struct HistZoomRow {
  int32_t divisions;
  int32_t step;
  int32_t unit;  // 0 sec, 1 min, 2 hr, 3 day
};

extern const HistZoomRow histZoomTable[kHistZoomLevels];
// Seconds of one unit: 1, 60, 3600, 86400.
extern const int32_t histZoomUnitSeconds[4];
// The whole seconds of a level's window; 0 outside 0..27.
int64_t histZoomSpanSeconds(int32_t level);
// The last level before the first one longer than seconds; 27 when none is.
int32_t levelForSpan(int32_t seconds);
// The tick label of the n-th interval of a level: n x step and the unit name
// ("5min", "15hr"); at most 19 characters; empty for a level outside 0..27.
std::string formatZoomLabel(int32_t level, int32_t n);

// A FILETIME kept as its two 32-bit halves, low half first, so that the
// window stays a 16-byte value.
struct HistFileTime {
  uint32_t low = 0;
  uint32_t high = 0;

  uint64_t value() const { return (static_cast<uint64_t>(high) << 32) | low; }
  void set(uint64_t t) {
    low = static_cast<uint32_t>(t);
    high = static_cast<uint32_t>(t >> 32);
  }
};

struct HistTimeWindow {
  int32_t live = 1;        // 1: the window ends at reference
  HistFileTime reference;  // UTC; the end of a live window, the centre of a fixed one
  int32_t level = kHistDefaultLevel;

  // The default window: live, ending now, level 14 (10 hours).
  HistTimeWindow() { SetLive(); }

  void SetLive();
  // The given mode and reference; the level whose span fits the seconds.
  void Set(int32_t liveFlag, uint64_t time, int32_t seconds);
  int32_t IsLive() const { return live; }
  double GetSpanSeconds() const { return static_cast<double>(histZoomSpanSeconds(level)); }
  int32_t GetDivisions() const;

  void SetTime(uint64_t time) { reference.set(time); }
  int32_t SetLevelForSpan(int32_t seconds);
  // Switches between live and fixed; the stretch of time shown stays put.
  void SetMode(int32_t liveFlag);
  uint64_t GetStart() const;
  uint64_t GetEnd() const;
  uint64_t GetCentre() const;
  // start + span x fraction; fractions outside 0..1 are not limited.
  uint64_t TimeAt(double fraction) const;
  double SecondsFromStart(uint64_t t) const;
  void ShiftSeconds(double seconds);
  // Steps the level by {+4, +1, -1, -4}[index], kept in 0..27; false (and
  // nothing changed) when the level stays, or for an index outside 0..3.
  bool Zoom(int32_t index);

  // Writes the window as child record 7000 of the parent.
  void Write(pStreamW& parent) const;
  // Reads the parent's next child record (tag and version not compared);
  // a field that is not there keeps the default, and a level outside the
  // table becomes the default level.
  static HistTimeWindow Read(pStreamR& parent);
};

static_assert(sizeof(HistTimeWindow) == 16, "HistTimeWindow is a 16-byte value");
