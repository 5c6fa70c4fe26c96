/*
 * Checks the views that narrow or thin a recorded history, and the search for the sample nearest a
 * time. A test builds a small source whose values follow from the record times, makes a view
 * through its factory, and compares counts, intervals, times and values with results worked out by
 * hand. The factories return raw pointers, which the tests hand to a CountedPtr. The sources are
 * locals declared before their views, so they outlive them. A view with nothing to show may be an
 * EmptyHistData or merely hold no records, and the tests tell the two apart.
 */
#include "Hist/histviews.h"

#include <gtest/gtest.h>

#include <vector>

#include "Hist/histdataram.h"
#include "Hist/parmhistdata.h"
#include "Hist/tests/hist_helpers.h"

namespace {

// A closed store segment of 100 records at 10 s: levels of 10, 100, 1000 s.
CountedPtr<HistFile> threeLevelStore() {
  HistDeviceKey key;
  makeHistDeviceKey(key, "c", "m", 1);
  CountedPtr<NameList> names(namesOf({"a"}));
  CountedPtr<HistFile> f(createHistDataRAM(key, *names));
  for (int i = 0; i < 100; ++i) {
    // The value is the record's number and the time ten times that, so the mean of a group tells
    // which records went into it.
    const HistPointValue v = V(static_cast<float>(i), 0, 0);
    f->AddRecord(T(10 * i), &v);
  }
  f->CloseAll();
  return f;
}

struct LevelCase {
  int32_t dt;
  int32_t records;
  int32_t interval;
};

// A level qualifies when its interval is at most dt plus a quarter: 800 allows 1000 and takes the
// coarsest level, while 799 allows 998.75 and falls to 100. Likewise 80 allows 100 but 79 only
// 98.75. When even the finest level is too coarse, as for 7 or 0, the finest is used.
TEST(HistDataLevel, ChoosesTheCoarsestLevelWithinAQuarter) {
  CountedPtr<HistFile> f(threeLevelStore());
  ASSERT_EQ(f->GetLevelInterval(0, 2), 1000);
  const LevelCase cases[] = {
      {100, 10, 100}, {7, 100, 10}, {800, 1, 1000}, {799, 10, 100}, {80, 10, 100}, {79, 100, 10}, {0, 100, 10},
  };
  for (const auto& c : cases) {
    CountedPtr<HistData> v(createHistDataLevel(f.get(), c.dt));
    EXPECT_EQ(v->GetRecordCount(0), c.records) << c.dt;
    EXPECT_EQ(v->GetSegmentInterval(0), c.interval) << c.dt;
    // The span stays that of the store, even at 1000 s where one record stands for everything.
    EXPECT_EQ(v->GetTimeSpan(), f->GetTimeSpan()) << c.dt;
  }
  CountedPtr<HistData> level1(createHistDataLevel(f.get(), 100));
  // Level record 0 folds the records at 0..90 s, whose mean time is 45 s; record 9 folds values
  // 90..99, whose mean is 94.5.
  EXPECT_EQ(level1->GetRecordTime(0, 0), T(45));
  EXPECT_FLOAT_EQ(level1->GetValue(0, 9, 0).average, 94.5f);
}

TEST(HistDataPoints, SubsetInTheGivenOrder) {
  VecHistData src({"a", "b", "c"}, {evenSegment(0, 10, 3, 3)});
  CountedPtr<HistData> v(createHistDataPoints(&src, {2, 0}));
  ASSERT_EQ(v->GetPointCount(), 2);
  EXPECT_STREQ(v->GetPointNames().Get(0), "c");
  EXPECT_STREQ(v->GetPointNames().Get(1), "a");
  EXPECT_FLOAT_EQ(v->GetValue(0, 1, 0).average, src.GetValue(0, 1, 2).average);
  EXPECT_FLOAT_EQ(v->GetValue(0, 1, 1).maximum, src.GetValue(0, 1, 0).maximum);
  // Index 2 is valid in the source but past the two selected points, so it must read as no value
  // rather than reach point c.
  EXPECT_EQ(floatBits(v->GetValue(0, 1, 2).average), kHistNoValueBits);
  CountedPtr<HistData> none(createHistDataPoints(&src, {}));
  EXPECT_TRUE(none->IsEmpty());
}

TEST(HistViews, EmptySourceGivesTheEmptyHistory) {
  VecHistData src({"a"}, {});
  EmptyHistData empty;
  for (HistData* v : {createHistDataPoints(&src, {0}), createHistDataTime(&src, HistTimeSpan{T(0), T(1)}),
                      createHistDataDT(&src, 60), createHistDataLevel(&empty, 60)}) {
    // Takes over this pass's view, so it is let go before the next one is checked.
    CountedPtr<HistData> held(v);
    EXPECT_NE(dynamic_cast<EmptyHistData*>(v), nullptr);
  }
}

// Segments 0..40 s every 10 s and 100..140 s every 10 s.
VecHistData twoSegments() { return VecHistData({"a"}, {evenSegment(0, 10, 5, 1), evenSegment(100, 10, 5, 1)}); }

struct WindowCase {
  const char* name;
  double start;
  double end;
  std::vector<std::vector<double>> segments;  // kept record times per segment
};

// Both ends of the window are inclusive, so 0..0 keeps the record at 0. A segment left without
// records is dropped and the rest are renumbered: a window of 60..125 shows the source's segment 1
// as segment 0.
TEST(HistDataTime, CutsSegmentsToTheWindow) {
  VecHistData src = twoSegments();
  const WindowCase cases[] = {
      {"covers", -5, 200, {{0, 10, 20, 30, 40}, {100, 110, 120, 130, 140}}},
      {"starts inside segment 0", 15, 200, {{20, 30, 40}, {100, 110, 120, 130, 140}}},
      {"ends between records 0 and 1", -5, 5, {{0}}},
      {"ends inside segment 1", -5, 115, {{0, 10, 20, 30, 40}, {100, 110}}},
      {"inside segment 1", 105, 125, {{110, 120}}},
      {"starts in the gap", 60, 125, {{100, 110, 120}}},
      {"between the segments", 50, 90, {}},
      {"at the first record", 0, 0, {{0}}},
  };
  for (const auto& c : cases) {
    const HistTimeSpan window{T(c.start), T(c.end)};
    CountedPtr<HistData> v(createHistDataTime(&src, window));
    ASSERT_EQ(v->GetSegmentCount(), static_cast<int32_t>(c.segments.size())) << c.name;
    for (size_t s = 0; s < c.segments.size(); ++s) {
      const auto seg = static_cast<int32_t>(s);
      ASSERT_EQ(v->GetRecordCount(seg), static_cast<int32_t>(c.segments[s].size())) << c.name;
      for (size_t r = 0; r < c.segments[s].size(); ++r) {
        EXPECT_EQ(v->GetRecordTime(seg, static_cast<int32_t>(r)), T(c.segments[s][r])) << c.name;
      }
      // The interval is the source's, even where a single record is left to measure it from.
      EXPECT_EQ(v->GetSegmentInterval(seg), 10) << c.name;
    }
  }
}

TEST(HistDataTime, WindowBetweenSegmentsHasNoSegmentAndSpansTheWindow) {
  VecHistData src = twoSegments();
  const HistTimeSpan window{T(50), T(90)};
  CountedPtr<HistData> v(createHistDataTime(&src, window));
  // The window overlaps the source's span of 0..140 s, so the view is a real one that holds no
  // records; only a window wholly outside that span gives EmptyHistData.
  EXPECT_EQ(dynamic_cast<EmptyHistData*>(v.get()), nullptr);
  EXPECT_EQ(v->GetSegmentCount(), 0);
  EXPECT_EQ(v->GetTimeSpan(), window);
  EXPECT_TRUE(v->IsEmpty());
}

TEST(HistDataTime, CoveringWindowGivesTheSourceAndAnEarlierOneNothing) {
  VecHistData src = twoSegments();
  CountedPtr<HistData> all(createHistDataTime(&src, HistTimeSpan{T(0), T(140)}));
  EXPECT_EQ(all->GetSegmentCount(), 2);
  EXPECT_EQ(all->GetTotalRecordCount(), 10);
  EXPECT_EQ(all->GetTimeSpan(), src.GetTimeSpan());
  CountedPtr<HistData> earlier(createHistDataTime(&src, HistTimeSpan{T(-100), T(-1)}));
  EXPECT_NE(dynamic_cast<EmptyHistData*>(earlier.get()), nullptr);
  CountedPtr<HistData> later(createHistDataTime(&src, HistTimeSpan{T(141), T(200)}));
  EXPECT_NE(dynamic_cast<EmptyHistData*>(later.get()), nullptr);
}

// Of the records at 0, 5 and 10 s, the first at or after 7 is index 2 and the last at or before 3
// is index 0. Counting last - first + 1 would give -1, but the total must be 0.
TEST(HistDataTime, InvertedWindowReadsNoRecords) {
  VecHistData src({"a"}, {evenSegment(0, 5, 3, 1)});
  CountedPtr<HistData> v(createHistDataTime(&src, HistTimeSpan{T(7), T(3)}));
  EXPECT_EQ(v->GetTotalRecordCount(), 0);
  EXPECT_TRUE(v->IsEmpty());
}

TEST(HistDataDT, GroupsRecordsToTheStep) {
  VecHistData src({"a", "b"}, {evenSegment(0, 10, 25, 2)});
  CountedPtr<HistData> v(createHistDataDT(&src, 60));
  ASSERT_EQ(v->GetRecordCount(0), 5);
  EXPECT_EQ(v->GetSegmentInterval(0), 60);
  // Groups of six records: 0..50 s, ... 180..230 s, then 240 s alone.
  EXPECT_EQ(v->GetRecordTime(0, 0), T(25));
  EXPECT_EQ(v->GetRecordTime(0, 3), T(205));
  EXPECT_EQ(v->GetRecordTime(0, 4), T(240));
  // The point's averages run from 61 to 111, with mean 86. Each source record's bounds lie 1
  // either side of its average, so the group's extremes are 60 and 112, not those of the averages.
  const HistPointValue g = v->GetValue(0, 1, 1);  // records at 60..110 s, point 1 holds s + 1
  EXPECT_FLOAT_EQ(g.average, 86.0f);
  EXPECT_FLOAT_EQ(g.minimum, 60.0f);
  EXPECT_FLOAT_EQ(g.maximum, 112.0f);
  EXPECT_FLOAT_EQ(v->GetValue(0, 4, 0).average, 240.0f);
  // Unlike a level view, the span runs between the mean times of the first and last groups, so it
  // starts at 25 s, not at 0.
  EXPECT_EQ(v->GetTimeSpan(), (HistTimeSpan{T(25), T(240)}));
  EXPECT_EQ(v->GetSegmentTimeSpan(0), (HistTimeSpan{T(25), T(240)}));
}

struct StepCase {
  const char* name;
  double step;  // seconds between source records
  int32_t n;
  int32_t dt;
  int32_t records;
  int32_t interval;
};

// A group holds dt divided by the source interval, and at least one record: 50 / 10 folds five,
// while 5 or 0 leaves the records and their interval of 10 as they were. A lone record still
// reports the grouped interval, 60.
TEST(HistDataDT, GroupSizes) {
  const StepCase cases[] = {
      {"step below the interval", 10, 25, 5, 25, 10},
      {"no step", 10, 25, 0, 25, 10},
      {"exact multiple", 10, 25, 50, 5, 50},
      {"one record", 10, 1, 60, 1, 60},
      // Records 0.2 s apart report interval 0: grouped as one a second.
      {"interval 0", 0.2, 30, 5, 6, 5},
  };
  for (const auto& c : cases) {
    VecHistData src({"a"}, {evenSegment(0, c.step, c.n, 1)});
    CountedPtr<HistData> v(createHistDataDT(&src, c.dt));
    EXPECT_EQ(v->GetRecordCount(0), c.records) << c.name;
    EXPECT_EQ(v->GetSegmentInterval(0), c.interval) << c.name;
  }
}

// A series held in memory, one inner vector per segment. Pointers from GetSample point into it and
// last as long as the fake; an index out of range throws instead of giving an empty sample.
class SeriesFake : public ParmHistData {
 public:
  explicit SeriesFake(std::vector<std::vector<double>> seconds) {
    for (const auto& seg : seconds) {
      std::vector<ParmHistSample> s;
      for (double t : seg) s.push_back(ParmHistSample{T(t), 1, 1, 1});
      segments_.push_back(s);
    }
  }
  int32_t GetSegmentCount() const override { return static_cast<int32_t>(segments_.size()); }
  int32_t GetSampleCount(int32_t s) const override {
    return static_cast<int32_t>(segments_.at(static_cast<size_t>(s)).size());
  }
  const ParmHistSample* GetSample(int32_t s, int32_t i) const override {
    return &segments_.at(static_cast<size_t>(s)).at(static_cast<size_t>(i));
  }

 private:
  std::vector<std::vector<ParmHistSample>> segments_;
};

struct ViewSampleCase {
  const char* name;
  double t;
  int32_t segment;
  HistPosition sample;
};

// The segment is the last one starting at or before t, so 60 s still belongs to segment 0, which
// ended at 20 s. A tie goes to the earlier sample: 5 s gives sample 0 and 5.1 s sample 1. Before
// everything the segment is 0, yet the sample is the default position.
TEST(FindParmSample, NearestSample) {
  SeriesFake series({{0, 10, 20}, {100, 110}});
  const ViewSampleCase cases[] = {
      {"before everything", -1, 0, {}},
      {"exactly halfway", 5, 0, {0, 0}},
      {"nearer the later", 5.1, 0, {0, 1}},
      {"nearer the earlier", 14, 0, {0, 1}},
      {"on a sample", 20, 0, {0, 2}},
      {"after a segment", 60, 0, {0, 2}},
      {"in segment 1", 104, 1, {1, 0}},
      {"after everything", 500, 1, {1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindParmSegment(series, T(c.t)), c.segment) << c.name;
    EXPECT_EQ(FindParmSample(series, T(c.t)), c.sample) << c.name;
  }
  const HistPosition at{1, 1};
  EXPECT_EQ(GetParmSample(series, at)->time, T(110));
  SeriesFake none({});
  EXPECT_EQ(FindParmSegment(none, T(0)), -1);
  EXPECT_EQ(FindParmSample(none, T(0)), HistPosition{});
}

}  // namespace
