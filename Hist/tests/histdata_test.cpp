/*
 * Pins down the basic rules of the history types: the markers for no time and no value, interval
 * rounding, time span relations, device key order, and the searches and texts a history offers.
 * Most cases build a small VecHistData, which supplies segments, records and names and inherits
 * the rest, so it is the interface's default methods that run here. Times are written in seconds
 * and turned into ticks by T. The span texts expect UTC and English names, which the test
 * environment has to set before they are formatted.
 */
#include "Hist/histdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Hist/tests/hist_helpers.h"

namespace {

TEST(HistMarkers, NoTimeAndNoValue) {
  // The numbers are spelled out, so a change of the constants themselves fails here. HistNoTime is
  // the start of the year 2000, as the span texts below show.
  EXPECT_EQ(static_cast<uint64_t>(HistNoTime), 0x01BF53EB256D4000ull);
  EXPECT_EQ(floatBits(HistNoValue), kHistNoValueBits);
  const HistPointValue blank = histBlankValue();
  EXPECT_EQ(floatBits(blank.average), 0xFCF0BDC2u);
  EXPECT_EQ(floatBits(blank.minimum), 0xFCF0BDC2u);
  EXPECT_EQ(floatBits(blank.maximum), 0xFCF0BDC2u);
}

// A segment of records spread evenly over span seconds, and the whole seconds its interval must
// come to.
struct IntervalCase {
  const char* name;
  double span;
  int32_t records;
  int32_t interval;
};

// The interval is the span divided by the gaps, not the records: 100 s over 11 records is 100 / 10
// = 10. A half goes away from zero on both sides, 0.5 to 1 and -0.5 to -1. A single record has no
// gap and gives 1.
TEST(HistInterval, RoundsHalfAwayFromZero) {
  const IntervalCase cases[] = {
      {"one record", 0, 1, 1},        {"11 over 100 s", 100, 11, 10}, {"half a second", 0.5, 2, 1},
      {"0.49 s", 0.49, 2, 0},         {"1.5 s", 1.5, 2, 2},           {"2.49 s", 2.49, 2, 2},
      {"backwards 0.5 s", -0.5, 2, -1}, {"one hour apart", 3600, 2, 3600},
  };
  for (const auto& c : cases) {
    std::vector<double> seconds;
    // The condition keeps a single record from dividing by zero.
    for (int32_t i = 0; i < c.records; ++i) seconds.push_back(c.records > 1 ? c.span * i / (c.records - 1) : 0);
    VecHistData h({"a"}, {secondsSegment(seconds, 1)});
    EXPECT_EQ(h.GetSegmentInterval(0), c.interval) << c.name;
    // The qualified name skips virtual dispatch, so the base class's own calculation is checked
    // next to the one h uses.
    EXPECT_EQ(h.HistData::GetSegmentInterval(0), c.interval) << c.name;
  }
}

// Each level up is ten times coarser: 100 s over 10 gaps is 10, then 100, then 1000.
TEST(HistInterval, LevelIntervalsScaleByTen) {
  VecHistData h({"a"}, {evenSegment(0, 10, 11, 1), evenSegment(500, 0, 1, 1)});
  EXPECT_EQ(h.GetLevelInterval(0, 0), 10);
  EXPECT_EQ(h.GetLevelInterval(0, 1), 100);
  EXPECT_EQ(h.GetLevelInterval(0, 2), 1000);
  // A one-record segment reports 1 at every level.
  EXPECT_EQ(h.GetLevelInterval(1, 0), 1);
  EXPECT_EQ(h.GetLevelInterval(1, 3), 1);
}

TEST(HistInterval, ClampsToThirtyTwoBits) {
  EXPECT_EQ(histRoundInterval(3e9), INT32_MAX);
  // Rounds up to 2147483647, the largest value that still fits; the line above is cut down to it.
  EXPECT_EQ(histRoundInterval(2147483646.6), INT32_MAX);
  EXPECT_EQ(histRoundInterval(-3e9), INT32_MIN);
  EXPECT_EQ(histRoundInterval(-2.5), -3);
  // Five levels up is 3e6 * 100000 = 3e11, far beyond 32 bits.
  EXPECT_EQ(histLevelInterval(3e6, 5), INT32_MAX);
}

// The window asked about, in seconds, and the code Relation must give for it.
struct RelationCase {
  const char* name;
  double start;
  double end;
  int32_t relation;
};

// The history spans 100 s to 200 s.
TEST(HistTimeSpan, RelationOfAWindow) {
  // The codes: 0 apart, 1 the window runs out past the end, 2 it comes in from before the start, 3
  // it lies inside, 4 it covers the span. Touching counts as overlap, so 50 to 100 gives 2, and an
  // equal window counts as inside, not as covering.
  const HistTimeSpan a{T(100), T(200)};
  const RelationCase cases[] = {
      {"ends before", 10, 99, 0},        {"starts after", 201, 300, 0},       {"starts inside, ends after", 150, 250, 1},
      {"starts at start, ends after", 100, 250, 1}, {"starts before, ends inside", 50, 150, 2},
      {"starts before, ends at start", 50, 100, 2}, {"inside", 120, 180, 3}, {"the same span", 100, 200, 3},
      {"ends at end, starts before", 50, 200, 4},   {"covers", 50, 250, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(a.Relation(HistTimeSpan{T(c.start), T(c.end)}), c.relation) << c.name;
}

TEST(HistTimeSpan, ClassifyUnionAndText) {
  const HistTimeSpan a{T(100), T(200)};
  // 0 is before, 1 within, 2 after; both ends belong to the span.
  EXPECT_EQ(a.Classify(T(99)), 0);
  EXPECT_EQ(a.Classify(T(100)), 1);
  EXPECT_EQ(a.Classify(T(200)), 1);
  EXPECT_EQ(a.Classify(T(200.1)), 2);
  EXPECT_DOUBLE_EQ(a.LengthSeconds(), 100.0);

  // An empty span adds nothing to a union, whichever side it is on; otherwise its HistNoTime would
  // drag the start back to the year 2000.
  HistTimeSpan u;
  u.Union(a);
  EXPECT_EQ(u, a);
  u.Union(HistTimeSpan{});
  EXPECT_EQ(u, a);
  // The first union moves the start alone, the second the end alone: an end inside the span never
  // shrinks it.
  u.Union(HistTimeSpan{T(50), T(150)});
  EXPECT_EQ(u, (HistTimeSpan{T(50), T(200)}));
  u.Union(HistTimeSpan{T(60), T(300)});
  EXPECT_EQ(u, (HistTimeSpan{T(50), T(300)}));

  char buf[600];
  EXPECT_STREQ(HistTimeSpan{}.Text(buf, sizeof buf), "Empty Time Interval");
  EXPECT_STREQ(HistTimeSpan({T(60), T(3661)}).Text(buf, sizeof buf),
               "Saturday, January 1, 2000, 00:01:00 -> Saturday, January 1, 2000, 01:01:01");
  // A span that starts at HistNoTime itself counts as empty.
  EXPECT_STREQ(HistTimeSpan({T(0), T(3661)}).Text(buf, sizeof buf), "Empty Time Interval");
  HistTimeSpan e{T(5), T(6)};
  e.SetEmpty();
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_EQ(e.end, HistNoTime);
}

TEST(HistDeviceKey, FieldsCutAndCompared) {
  HistDeviceKey k;
  const std::string longName(60, 'x');
  makeHistDeviceKey(k, longName.c_str(), nullptr, 17);
  // A field holds 47 characters and a terminator; a null text becomes an empty field.
  EXPECT_EQ(std::string(k.controller), std::string(47, 'x'));
  EXPECT_STREQ(k.comm, "");
  EXPECT_STREQ(k.address, "17");
  char text[200];
  EXPECT_STREQ(makeHistDeviceKey(k, "Plant", "COM1", "5").Text(text, sizeof text), "Plant.COM1.5");

  HistDeviceKey a, b;
  makeHistDeviceKey(a, "A", "c", "10");
  makeHistDeviceKey(b, "A", "c", "9");
  EXPECT_TRUE(a < b);  // byte-wise: "10" before "9"
  makeHistDeviceKey(b, "a", "c", "10");
  EXPECT_TRUE(a < b);  // case-sensitive: 'A' before 'a'
  EXPECT_FALSE(a == b);
  // The numeric form writes the address as decimal text, so 10 equals "10".
  makeHistDeviceKey(b, "A", "c", 10);
  EXPECT_TRUE(a == b);
  // The comm field decides before the address: "d" is after "c" although "0" is before "10".
  makeHistDeviceKey(b, "A", "d", "0");
  EXPECT_TRUE(a < b);
}

// Emptiness is judged by segment 0, and the exact search follows it: the record at 5 s exists but
// is not found. The last position and the total count still see segment 1.
TEST(HistPositions, EmptySegmentZeroWithFilledSegmentOne) {
  VecHistData h({"a"}, {VecSegment{}, evenSegment(0, 5, 3, 1)});
  EXPECT_TRUE(h.IsEmpty());
  EXPECT_EQ(h.FirstPosition(), HistPosition{});
  EXPECT_EQ(h.LastPosition(), (HistPosition{1, 2}));
  EXPECT_EQ(h.GetTotalRecordCount(), 3);
  EXPECT_EQ(h.FindExactTime(T(5)), HistPosition{});
}

TEST(HistPositions, PointsWithoutSegmentsAreEmpty) {
  VecHistData h({"a", "b"}, {});
  EXPECT_TRUE(h.IsEmpty());
  EXPECT_EQ(h.FirstPosition(), HistPosition{});
  EXPECT_EQ(h.LastPosition(), HistPosition{});
  EXPECT_TRUE(h.GetTimeSpan().IsEmpty());
  char buf[200];
  EXPECT_STREQ(h.Dump(buf, sizeof buf), "Empty History Data");
}

// The last position steps back over the empty segments to segment 1, whose second record at 11 s
// also ends the time span.
TEST(HistPositions, LastSkipsTrailingEmptySegments) {
  VecHistData h({"a"}, {evenSegment(0, 1, 4, 1), evenSegment(10, 1, 2, 1), VecSegment{}, VecSegment{}});
  EXPECT_EQ(h.LastPosition(), (HistPosition{1, 1}));
  EXPECT_EQ(h.GetTimeSpan(), (HistTimeSpan{T(0), T(11)}));
  // A position that points to no record reads as HistNoTime.
  EXPECT_EQ(h.RecordTimeAt(HistPosition{-1, 0}), HistNoTime);
  EXPECT_EQ(h.RecordTimeAt(HistPosition{1, 0}), T(10));
}

// A default position as want means that no record has exactly this time.
struct FindCase {
  const char* name;
  double t;
  HistPosition want;
};

// Segments at 0..40 s every 10 s, 100..103 s every second, 200 s alone.
TEST(HistPositions, FindExactTime) {
  VecHistData h({"a"}, {evenSegment(0, 10, 5, 1), evenSegment(100, 1, 4, 1), evenSegment(200, 0, 1, 1)});
  const FindCase cases[] = {
      {"first", 0, {0, 0}},           {"middle of segment 0", 20, {0, 2}}, {"last of segment 0", 40, {0, 4}},
      {"between records", 25, {}},    {"between segments", 50, {}},        {"in segment 1", 102, {1, 2}},
      {"lone record", 200, {2, 0}},   {"before all", -1, {}},              {"after all", 201, {}},
      {"a tick off a record", 10.0000001, {}},
  };
  // T counts ten million ticks a second, so the last case asks one tick past the record at 10 s:
  // there is no nearest match.
  for (const auto& c : cases) EXPECT_EQ(h.FindExactTime(T(c.t)), c.want) << c.name;
}

TEST(HistDump, CountsAndSpan) {
  // Records run from 60 to 163 s; the gap between the segments counts, hence 103.0 seconds.
  VecHistData h({"a", "b"}, {evenSegment(60, 10, 5, 2), evenSegment(160, 1, 4, 2)});
  char buf[600];
  EXPECT_STREQ(h.Dump(buf, sizeof buf),
               "2 points, 2 Segments, 9 Records\n  Saturday, January 1, 2000, 00:01:00 -> "
               "Saturday, January 1, 2000, 00:02:43    103.0 seconds");
}

// Indexes beyond the empty history are asked on purpose and must give the markers. Intervals are 1
// at any level asked, not 0.
TEST(EmptyHistData, AnswersNothing) {
  EmptyHistData e;
  EXPECT_STREQ(e.GetDeviceKey()->controller, "");
  EXPECT_STREQ(e.GetDeviceKey()->comm, "");
  EXPECT_STREQ(e.GetDeviceKey()->address, "");
  EXPECT_EQ(e.GetPointCount(), 0);
  EXPECT_EQ(e.GetSegmentCount(), 0);
  EXPECT_EQ(e.GetRecordCount(3), 0);
  EXPECT_EQ(e.GetRecordTime(0, 0), HistNoTime);
  EXPECT_EQ(floatBits(e.GetValue(0, 0, 0).maximum), kHistNoValueBits);
  EXPECT_TRUE(e.GetTimeSpan().IsEmpty());
  EXPECT_TRUE(e.GetSegmentTimeSpan(2).IsEmpty());
  EXPECT_EQ(e.GetSegmentInterval(0), 1);
  EXPECT_EQ(e.GetLevelCount(0), 1);
  EXPECT_EQ(e.GetLevelInterval(0, 3), 1);
  EXPECT_EQ(e.GetLevelRecordCount(0, 0), 0);
  EXPECT_EQ(e.GetLevelRecordTime(0, 1, 0), HistNoTime);
  char buf[64];
  EXPECT_STREQ(e.Dump(buf, sizeof buf), "Empty History Data");
}

}  // namespace
