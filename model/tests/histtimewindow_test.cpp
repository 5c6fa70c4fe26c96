/*
 * Checks the time window of a history view: its mode, reference time and zoom level, its stored
 * record, and the start, end and labels derived from them. The level selects a span from a fixed
 * table. The mode decides what the reference means: a live window ends at it, while a fixed window
 * is centred on it. Times are 64-bit file times, so expected values are built from kSec units.
 * Record tests write and read through streams, and the later tests use windowAt to begin from a
 * known state.
 */
#include <gtest/gtest.h>

#include "model/histtimewindow.h"
#include "model/tests/record_helpers.h"
#include "qvtoolslib/timeutil.h"

TEST(HistTimeWindow, DefaultIsLiveTenHoursEndingNow) {
  // The clock is read on both sides of the constructor, because the default reference is the
  // current time and cannot be compared exactly.
  const uint64_t before = getUtcFileTime();
  HistTimeWindow w;
  const uint64_t after = getUtcFileTime();
  EXPECT_EQ(w.live, 1);
  EXPECT_EQ(w.level, 14);
  EXPECT_GE(w.reference.value(), before);
  EXPECT_LE(w.reference.value(), after);
  EXPECT_EQ(w.GetSpanSeconds(), 36000.0);
}

TEST(HistTimeWindow, LevelForSpan) {
  struct Case {
    int32_t seconds;
    int32_t level;
  } cases[] = {
      {600, 7}, {3600, 10}, {86400, 15}, {604800, 18}, {2419200, 22}, {29030400, 26},
      {0, 0}, {19, 0}, {-5, 0}, {15 * 86400, 21}, {10 * 86400, 19}, {360 * 86400, 27}, {INT32_MAX, 27},
  };
  // The results fit a walk up the table that stops before the first span that is too long. Ten
  // days stops at level 19, because level 20 spans 15 days; fifteen days passes 20 and also the
  // shorter level 21. Spans below the first step give 0.
  for (const Case& c : cases) EXPECT_EQ(levelForSpan(c.seconds), c.level) << c.seconds;
  // Level 20 is never chosen from a span, since any span that reaches it also covers level 21.
  for (int32_t s = 0; s < 400 * 86400; s += 997) EXPECT_NE(levelForSpan(s), 20);
}

TEST(HistTimeWindow, ZoomTableSpans) {
  EXPECT_EQ(histZoomSpanSeconds(0), 10);
  EXPECT_EQ(histZoomSpanSeconds(7), 600);
  EXPECT_EQ(histZoomSpanSeconds(20), 15 * 86400);
  EXPECT_EQ(histZoomSpanSeconds(21), 10 * 86400);
  EXPECT_EQ(histZoomSpanSeconds(27), 360 * 86400);
  // Levels outside 0 to 27 have a span of 0 instead of reading past the table.
  EXPECT_EQ(histZoomSpanSeconds(-1), 0);
  EXPECT_EQ(histZoomSpanSeconds(28), 0);
}

TEST(HistTimeWindow, SetTakesModeReferenceAndLevel) {
  HistTimeWindow w;
  // The last argument is a span in seconds, not a level: 600 selects level 7.
  w.Set(0, 0x0123456789ABCDEFULL, 600);
  EXPECT_EQ(w.IsLive(), 0);
  EXPECT_EQ(w.reference.value(), 0x0123456789ABCDEFULL);
  EXPECT_EQ(w.reference.low, 0x89ABCDEFu);
  EXPECT_EQ(w.level, 7);
}

TEST(HistTimeWindow, RecordIsSixteenBytesLittleEndian) {
  HistTimeWindow w;
  w.Set(0, 0x1122334455667788ULL, 3600);
  auto bytes = recordBytes([&](pStreamW& p) { w.Write(p); });
  // Two 12-byte headers stand before the body, which holds live, the low and high halves of the
  // reference, and the level.
  ASSERT_EQ(bytes.size(), 12u + 12u + 16u);
  EXPECT_EQ(le32(bytes, 12), 7000);
  EXPECT_EQ(le32(bytes, 16), 100);
  EXPECT_EQ(le32(bytes, 20), 16);
  EXPECT_EQ(le32(bytes, 24), 0);
  EXPECT_EQ(static_cast<uint32_t>(le32(bytes, 28)), 0x55667788u);
  EXPECT_EQ(static_cast<uint32_t>(le32(bytes, 32)), 0x11223344u);
  EXPECT_EQ(le32(bytes, 36), 10);

  readRecord(bytes, [&](pStreamR& r) {
    HistTimeWindow back = HistTimeWindow::Read(r);
    EXPECT_EQ(back.live, 0);
    EXPECT_EQ(back.reference.value(), 0x1122334455667788ULL);
    EXPECT_EQ(back.level, 10);
    EXPECT_EQ(r.Remaining(), 0);
  });
}

TEST(HistTimeWindow, ShortOrOddRecordsKeepDefaults) {
  struct Case {
    std::vector<uint8_t> body;
    int32_t live;
    bool storedTime;
    int32_t level;
  };
  std::vector<uint8_t> onlyLive;
  appendLE32(onlyLive, 0);
  std::vector<uint8_t> badLevel;
  appendLE32(badLevel, 0);
  appendLE32(badLevel, 5);
  appendLE32(badLevel, 0);
  appendLE32(badLevel, 99);
  std::vector<uint8_t> negLevel = badLevel;
  // Bytes 12 to 15 hold the level, and all ones make it -1.
  negLevel[12] = 0xFF, negLevel[13] = 0xFF, negLevel[14] = 0xFF, negLevel[15] = 0xFF;
  // Each field is taken only if the record reaches that far. A level outside the table is replaced
  // by the default 14, while the mode and time stored before it are kept.
  Case cases[] = {
      {{}, 1, false, 14},
      {onlyLive, 0, false, 14},
      {badLevel, 0, true, 14},
      {negLevel, 0, true, 14},
  };
  for (const Case& c : cases) {
    // The tag and version differ from the 7000 and 100 that Write stores, and the body is still
    // read.
    auto bytes = recordBytes([&](pStreamW& p) { putRawChild(p, 1234, 1, c.body); });
    const uint64_t before = getUtcFileTime();
    readRecord(bytes, [&](pStreamR& r) {
      HistTimeWindow w = HistTimeWindow::Read(r);
      EXPECT_EQ(w.live, c.live);
      if (c.storedTime)
        EXPECT_EQ(w.reference.value(), 5u);
      else
        EXPECT_GE(w.reference.value(), before);
      EXPECT_EQ(w.level, c.level);
    });
  }
  // No record at all: the default window.
  readRecord(recordBytes([](pStreamW&) {}), [](pStreamR& r) {
    HistTimeWindow w = HistTimeWindow::Read(r);
    EXPECT_EQ(w.live, 1);
    EXPECT_EQ(w.level, 14);
  });
}

namespace {

constexpr uint64_t kT = 133000000000000000ULL;  // a fixed reference time
constexpr uint64_t kSec = kFileTimeUnitsPerSecond;

// Sets the fields directly, so a test can start at level 20, which Set cannot reach through a
// span.
HistTimeWindow windowAt(int32_t live, int32_t level, uint64_t ref = kT) {
  HistTimeWindow w;
  w.live = live;
  w.level = level;
  w.reference.set(ref);
  return w;
}

}  // namespace

TEST(HistTimeWindow, ZoomWalksLevelsByNumberWithinTheTable) {
  struct Case {
    int32_t level, index;
    bool changed;
    int32_t after;
  } cases[] = {
      {27, 1, false, 27}, {0, 2, false, 0}, {25, 0, true, 27}, {2, 3, true, 0},   {20, 1, true, 21},
      {14, 0, true, 18},  {14, 3, true, 10}, {27, 0, false, 27}, {0, 3, false, 0}, {5, 4, false, 5},
      {5, -1, false, 5},
  };
  for (const Case& c : cases) {
    HistTimeWindow w = windowAt(1, c.level);
    EXPECT_EQ(w.Zoom(c.index), c.changed) << c.level << "/" << c.index;
    EXPECT_EQ(w.level, c.after) << c.level << "/" << c.index;
  }
  // Level 21 is the shorter window although it is the higher level.
  HistTimeWindow w = windowAt(1, 20);
  w.Zoom(1);
  EXPECT_EQ(w.GetSpanSeconds(), 10.0 * 86400);
}

TEST(HistTimeWindow, FixedWindowIsCentredAndSwitchingModeKeepsTheStretch) {
  HistTimeWindow w = windowAt(0, 10);
  EXPECT_EQ(w.GetStart(), kT - 1800 * kSec);
  EXPECT_EQ(w.GetEnd(), kT + 1800 * kSec);
  EXPECT_EQ(w.GetCentre(), kT);
  // 3600 seconds in 12 divisions makes five minutes each, matching the "5min" label of this level.
  EXPECT_EQ(w.GetDivisions(), 12);
  w.SetMode(1);
  EXPECT_EQ(w.IsLive(), 1);
  // Going live moves the reference from the centre to the end, half a span later, so the visible
  // stretch does not jump.
  EXPECT_EQ(w.reference.value(), kT + 1800 * kSec);
  EXPECT_EQ(w.GetStart(), kT - 1800 * kSec);
  EXPECT_EQ(w.GetEnd(), kT + 1800 * kSec);
  EXPECT_EQ(w.GetCentre(), kT);
  // A repeated call must not add another half span.
  w.SetMode(1);  // already live: nothing moves
  EXPECT_EQ(w.reference.value(), kT + 1800 * kSec);
  w.SetMode(0);
  EXPECT_EQ(w.reference.value(), kT);
}

TEST(HistTimeWindow, LiveWindowEndsAtTheReference) {
  HistTimeWindow w = windowAt(1, 2);  // 30 s
  EXPECT_EQ(w.GetStart(), kT - 30 * kSec);
  EXPECT_EQ(w.GetEnd(), kT);
  EXPECT_EQ(w.GetCentre(), kT - 15 * kSec);
  EXPECT_EQ(w.GetDivisions(), 6);
}

TEST(HistTimeWindow, FractionsAndSecondsFromTheStart) {
  for (int32_t live : {0, 1}) {
    for (int32_t level : {0, 9, 16, 27}) {
      // Both modes are tried at levels across the table, and the comparisons are exact, so
      // rounding may not shift an edge by even one unit.
      HistTimeWindow w = windowAt(live, level);
      EXPECT_EQ(w.TimeAt(0.5), w.GetCentre()) << live << "/" << level;
      EXPECT_EQ(w.TimeAt(0.0), w.GetStart());
      EXPECT_EQ(w.TimeAt(1.0), w.GetEnd());
      EXPECT_EQ(w.SecondsFromStart(w.GetEnd()), w.GetSpanSeconds());
      EXPECT_EQ(w.SecondsFromStart(w.GetStart()), 0.0);
    }
  }
  HistTimeWindow w = windowAt(1, 0);
  // The window starts 10 seconds before kT and spans 10 seconds, so fraction 2 is start plus 20
  // seconds.
  EXPECT_EQ(w.TimeAt(2.0), kT + 10 * kSec);  // not limited to the window
  EXPECT_EQ(w.TimeAt(-1.0), kT - 20 * kSec);
}

TEST(HistTimeWindow, SetTimeShiftAndSpanLevel) {
  HistTimeWindow w = windowAt(0, 3);
  // The extra 7 units would be lost if the whole time passed through a double, which near this
  // value can only step by 16.
  w.SetTime(kT + 7);
  EXPECT_EQ(w.reference.value(), kT + 7);
  w.ShiftSeconds(-2.5);
  EXPECT_EQ(w.reference.value(), kT + 7 - 25000000);
  w.ShiftSeconds(60);
  // One second is 10000000 units, so -2.5 and then +60 seconds leave 575000000 in total.
  EXPECT_EQ(w.reference.value(), kT + 7 + 575000000);
  EXPECT_EQ(w.SetLevelForSpan(3600), 10);
  EXPECT_EQ(w.level, 10);
}

TEST(HistTimeWindow, ZoomLabels) {
  struct Case {
    int32_t level, n;
    const char* text;
  } cases[] = {
      {10, 1, "5min"}, {17, 3, "15hr"}, {2, 2, "10sec"}, {27, 11, "330day"}, {0, 0, "0sec"},
      {21, -2, "-2day"}, {20, 2147483647, "64424509410hr"}, {28, 1, ""}, {-1, 1, ""},
  };
  // The number is n times the length of one division. At level 20 that is 30 hours times
  // 2147483647, which needs more than 32 bits. Negative n keeps its sign, and an unknown level
  // gives an empty label.
  for (const Case& c : cases) EXPECT_EQ(formatZoomLabel(c.level, c.n), c.text) << c.level << "/" << c.n;
  // The label of one level stays valid after a call for another.
  std::string a = formatZoomLabel(10, 1);
  std::string b = formatZoomLabel(10, 2);
  EXPECT_EQ(a, "5min");
  EXPECT_EQ(b, "10min");
}
