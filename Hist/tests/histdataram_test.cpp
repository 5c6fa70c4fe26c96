/*
 * Checks the in-memory history store made by createHistDataRAM, from adding records to closing,
 * trimming and reading them back. Level 0 holds the records as added, and ten records of one level
 * fold into one of the next, with the mean time, the mean average and the outermost minimum and
 * maximum. A close also folds groups that are not full, and the next record then begins a new
 * segment. The fixture supplies a common key and helpers whose values follow from the time and the
 * point index, so expected results can be worked out by hand.
 */
#include "Hist/histdataram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Hist/tests/hist_helpers.h"
#include "qvtoolslib/timeutil.h"

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeHistDeviceKey(key_, "Plant", "COM1", 3);
    names_.reset(namesOf({"t1", "t2", "t3", "t4"}));
  }
  // The points all share the name "p", since tests using this helper depend on how many there are
  // and not on what they are called.
  CountedPtr<HistFile> store(int32_t points) {
    CountedPtr<NameList> names(namesOf(std::vector<std::string>(static_cast<size_t>(points), "p")));
    return CountedPtr<HistFile>(createHistDataRAM(key_, *names));
  }
  // Record at s seconds, each point p holding {s + p, s + p - 1, s + p + 1}.
  static void add(HistFile& f, double s, int32_t points) {
    std::vector<HistPointValue> v;
    for (int32_t p = 0; p < points; ++p) {
      const auto x = static_cast<float>(s + p);
      v.push_back(V(x, x - 1, x + 1));
    }
    f.AddRecord(T(s), v.data());
  }
  // Times run from start to start + step * (n - 1): 30 records with the defaults end at 290 s.
  static void addMany(HistFile& f, int32_t n, int32_t points, double start = 0, double step = 10) {
    for (int32_t i = 0; i < n; ++i) add(f, start + step * i, points);
  }

  HistDeviceKey key_;
  CountedPtr<NameList> names_;
};

TEST_F(StoreTest, KeepsKeyAndNames) {
  CountedPtr<HistFile> f(createHistDataRAM(key_, *names_));
  EXPECT_TRUE(*f->GetDeviceKey() == key_);
  EXPECT_EQ(f->GetPointCount(), 4);
  EXPECT_STREQ(f->GetPointNames().Get(3), "t4");
  EXPECT_TRUE(f->IsEmpty());
  EXPECT_EQ(f->GetSegmentCount(), 0);
  EXPECT_TRUE(f->GetTimeSpan().IsEmpty());
}

TEST_F(StoreTest, TenRecordsFoldIntoOneAtTheirMeanTime) {
  CountedPtr<HistFile> f(store(1));
  const float avg[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const float mins[10] = {0, -2, 1, 1, 1, 1, 1, 1, 1, 5};
  const float maxs[10] = {2, 3, 4, 5, 30, 7, 8, 9, 10, 11};
  for (int i = 0; i < 10; ++i) {
    const HistPointValue v = V(avg[i], mins[i], maxs[i]);
    f->AddRecord(T(10 * i), &v);
  }
  // The second level appears with the tenth record, without any close.
  ASSERT_EQ(f->GetLevelCount(0), 2);
  ASSERT_EQ(f->GetLevelRecordCount(0, 1), 1);
  // The mean of 0, 10, ... 90 s is 45 s, not the start or end of the group. The minimum -2 comes
  // from record 1 and the maximum 30 from record 4.
  EXPECT_EQ(f->GetLevelRecordTime(0, 1, 0), T(45));
  const HistPointValue folded = f->GetLevelValue(0, 1, 0, 0);
  EXPECT_FLOAT_EQ(folded.average, 5.5f);
  EXPECT_FLOAT_EQ(folded.minimum, -2.0f);
  EXPECT_FLOAT_EQ(folded.maximum, 30.0f);
}

// A fold that began its maximum at zero would answer 0 here; the right one is -10, from the first
// record, while the minimum -39 comes from the last.
TEST_F(StoreTest, AllNegativeValuesKeepANegativeMaximum) {
  CountedPtr<HistFile> f(store(1));
  for (int i = 0; i < 10; ++i) {
    const HistPointValue v = V(-20.0f - i, -30.0f - i, -10.0f - i);
    f->AddRecord(T(i), &v);
  }
  const HistPointValue folded = f->GetLevelValue(0, 1, 0, 0);
  EXPECT_FLOAT_EQ(folded.maximum, -10.0f);
  EXPECT_FLOAT_EQ(folded.minimum, -39.0f);
  EXPECT_FLOAT_EQ(folded.average, -24.5f);
}

// levelCounts lists the records expected after the close, finest level first; its size is the
// expected number of levels.
struct CloseCase {
  int32_t records;
  std::vector<int32_t> levelCounts;
};

// With 105 records, the 5 left over become an eleventh record of level 1, and the one beyond its
// first ten becomes a second of level 2. With 120 nothing is left over at level 0, and level 2
// stays at 1 although level 1 holds 12. With 9 or 25 the close adds no further level.
TEST_F(StoreTest, ClosingFoldsPartialGroups) {
  const CloseCase cases[] = {
      {9, {9}}, {10, {10, 1}}, {25, {25, 3}}, {100, {100, 10, 1}}, {105, {105, 11, 2}}, {120, {120, 12, 1}},
  };
  for (const auto& c : cases) {
    CountedPtr<HistFile> f(store(2));
    addMany(*f, c.records, 2);
    EXPECT_EQ(f->CloseAll(), 1);
    ASSERT_EQ(f->GetLevelCount(0), static_cast<int32_t>(c.levelCounts.size())) << c.records;
    for (size_t l = 0; l < c.levelCounts.size(); ++l) {
      EXPECT_EQ(f->GetLevelRecordCount(0, static_cast<int32_t>(l)), c.levelCounts[l]) << c.records << " level " << l;
    }
  }
}

TEST_F(StoreTest, PartialGroupAtCloseIsItsOwnMean) {
  CountedPtr<HistFile> f(store(1));
  addMany(*f, 25, 1);
  f->CloseSegment();
  // Records 20..24 at 200..240 s hold averages 200..240.
  EXPECT_EQ(f->GetLevelRecordTime(0, 1, 2), T(220));
  // The sum is divided by the 5 records present, not by ten: (200 + 210 + 220 + 230 + 240) / 5.
  // The maximum is the last record's 240 + 1.
  EXPECT_FLOAT_EQ(f->GetLevelValue(0, 1, 2, 0).average, 220.0f);
  EXPECT_FLOAT_EQ(f->GetLevelValue(0, 1, 2, 0).maximum, 241.0f);
  // Closing again folds nothing more.
  f->CloseSegment();
  f->CloseAll();
  EXPECT_EQ(f->GetLevelRecordCount(0, 1), 3);
}

TEST_F(StoreTest, SegmentsFollowCloses) {
  CountedPtr<HistFile> f(store(1));
  // Closing a store without records makes no empty segment, and neither does the repeated close
  // below.
  f->CloseSegment();
  EXPECT_EQ(f->GetSegmentCount(), 0);
  add(*f, 0, 1);
  add(*f, 1, 1);
  EXPECT_EQ(f->GetSegmentCount(), 1);
  f->CloseSegment();
  f->CloseSegment();
  EXPECT_EQ(f->GetSegmentCount(), 1);
  // Slightly later than the last record at 1 s, so it is the close, and not a time running
  // backwards, that starts the second segment.
  add(*f, 1.0000001, 1);
  EXPECT_EQ(f->GetSegmentCount(), 2);
  EXPECT_EQ(f->GetRecordCount(0), 2);
  EXPECT_EQ(f->GetRecordCount(1), 1);
  EXPECT_EQ(f->GetTimeSpan(), (HistTimeSpan{T(0), T(1.0000001)}));
  EXPECT_EQ(f->GetSegmentTimeSpan(0), (HistTimeSpan{T(0), T(1)}));
}

TEST_F(StoreTest, DataSizeCountsRecordsAsTaken) {
  CountedPtr<HistFile> f(store(4));
  addMany(*f, 60, 4);
  f->CloseSegment();
  addMany(*f, 40, 4, 1000);
  EXPECT_EQ(f->GetSegmentCount(), 2);
  // 100 records at 56 each. The folded records, 6 from the first segment and 4 from the second,
  // add nothing to the size.
  EXPECT_EQ(f->GetDataSize(), 5600);
  CountedPtr<HistFile> none(store(0));
  EXPECT_EQ(none->GetDataSize(), 0);
}

TEST_F(StoreTest, TrimKeepsARecordAtTheTrimTime) {
  CountedPtr<HistFile> f(store(1));
  addMany(*f, 30, 1);  // 0..290 s
  f->TrimBefore(T(50));
  EXPECT_EQ(f->GetRecordCount(0), 25);
  EXPECT_EQ(f->GetRecordTime(0, 0), T(50));
  // Level 1 held 45, 145 and 245 s.
  EXPECT_EQ(f->GetLevelRecordCount(0, 1), 2);
  // Levels are trimmed by their own times: the folded record at 45 s goes, though it also stood
  // for the records from 50 to 90 s that remain.
  EXPECT_EQ(f->GetLevelRecordTime(0, 1, 0), T(145));
  // Just past 50 s, which is enough to drop the record at 50.
  f->TrimBefore(T(50.0000001));
  EXPECT_EQ(f->GetRecordTime(0, 0), T(60));
}

TEST_F(StoreTest, TrimDropsWholeSegmentsFromTheFront) {
  CountedPtr<HistFile> f(store(1));
  addMany(*f, 5, 1, 0, 1);
  f->CloseSegment();
  addMany(*f, 5, 1, 100, 1);
  f->TrimBefore(T(102));
  // The first segment is gone, so the one that began at 100 s now answers as segment 0, with 102,
  // 103 and 104 left.
  EXPECT_EQ(f->GetSegmentCount(), 1);
  EXPECT_EQ(f->GetRecordCount(0), 3);
  EXPECT_EQ(f->GetRecordTime(0, 0), T(102));
}

TEST_F(StoreTest, StoreTrimmedEmptyStartsANewSegment) {
  CountedPtr<HistFile> f(store(1));
  addMany(*f, 5, 1);  // still open
  f->TrimBefore(T(1000));
  EXPECT_TRUE(f->IsEmpty());
  EXPECT_EQ(f->GetSegmentCount(), 0);
  // The segment that was open went with its records, so this add has to make a new one rather than
  // write to the old.
  add(*f, 2000, 1);
  add(*f, 2010, 1);
  EXPECT_EQ(f->GetSegmentCount(), 1);
  EXPECT_EQ(f->GetRecordCount(0), 2);
  EXPECT_EQ(f->GetRecordTime(0, 0), T(2000));
}

// A record not after the last one starts a segment of its own: the clock
// was set back. Each segment keeps its times in order and its interval.
TEST_F(StoreTest, ARecordNotAfterTheLastStartsASegment) {
  const struct {
    std::vector<double> seconds;
    std::vector<int32_t> counts;  // records a segment
  } cases[] = {
      {{0, 10, 20, 30}, {4}},
      {{0, 10, 20, 20, 30}, {3, 2}},        // the same time again
      {{0, 10, 20, 8, 18, 28}, {3, 3}},      // 12 s back
      {{100, 110, 50, 60, 40, 50}, {2, 2, 2}},
  };
  for (const auto& c : cases) {
    CountedPtr<HistFile> f(store(1));
    for (double s : c.seconds) add(*f, s, 1);
    std::vector<int32_t> counts;
    for (int32_t s = 0; s < f->GetSegmentCount(); ++s) {
      counts.push_back(f->GetRecordCount(s));
      for (int32_t r = 1; r < f->GetRecordCount(s); ++r) EXPECT_LT(f->GetRecordTime(s, r - 1), f->GetRecordTime(s, r));
      // The interval is taken within a segment, so the step back between two segments does not
      // disturb the 10 s.
      EXPECT_EQ(f->GetSegmentInterval(s), f->GetRecordCount(s) > 1 ? 10 : 1);
    }
    EXPECT_EQ(counts, c.counts) << c.seconds.size();
    // After a step back the first and last records added no longer bound the span: for the last
    // case it runs from 40 to 110, though the records begin at 100 and end at 50.
    const double lo = *std::min_element(c.seconds.begin(), c.seconds.end());
    const double hi = *std::max_element(c.seconds.begin(), c.seconds.end());
    EXPECT_EQ(f->GetTimeSpan(), (HistTimeSpan{T(lo), T(hi)}));
  }
}

// After the clock was set back, a trim reaches every segment; a trim that
// empties the open segment makes the next record start a new one.
TEST_F(StoreTest, TrimReachesSegmentsBehindOneItKeeps) {
  CountedPtr<HistFile> f(store(1));
  for (double s : {100, 110, 120, 50, 60, 70}) add(*f, s, 1);
  ASSERT_EQ(f->GetSegmentCount(), 2);
  f->TrimBefore(T(65));
  ASSERT_EQ(f->GetSegmentCount(), 2);
  EXPECT_EQ(f->GetRecordCount(0), 3);
  EXPECT_EQ(f->GetRecordCount(1), 1);
  EXPECT_EQ(f->GetRecordTime(1, 0), T(70));
  // The open segment loses its last record, 70, while the earlier one keeps all three because 100
  // is not before the trim time.
  f->TrimBefore(T(100));
  ASSERT_EQ(f->GetSegmentCount(), 1);
  // 130 is later than the 120 that ends the kept segment, yet it must not join it, as that segment
  // was already finished when the clock went back.
  add(*f, 130, 1);
  ASSERT_EQ(f->GetSegmentCount(), 2);
  EXPECT_EQ(f->GetRecordCount(0), 3);
  EXPECT_EQ(f->GetRecordTime(1, 0), T(130));
}

TEST_F(StoreTest, LevelIntervalsAndLevelsBeyondTheChain) {
  CountedPtr<HistFile> f(store(1));
  add(*f, 0, 1);
  // One record: ten to the level, where the default answers 1.
  EXPECT_EQ(f->GetLevelInterval(0, 0), 1);
  EXPECT_EQ(f->GetLevelInterval(0, 2), 100);
  EXPECT_EQ(f->GetLevelInterval(0, 3), 1000);
  // Continues the record at 0 s in the same segment; 101 records give 10 at level 1 and 1 at level
  // 2.
  addMany(*f, 100, 1, 10, 10);  // 0..1000 s, 101 records
  EXPECT_EQ(f->GetLevelInterval(0, 0), 10);
  EXPECT_EQ(f->GetLevelInterval(0, 1), 100);
  ASSERT_EQ(f->GetLevelCount(0), 3);
  // A level beyond the chain answers from the coarsest one.
  EXPECT_EQ(f->GetLevelRecordCount(0, 5), 0);
  EXPECT_EQ(f->GetLevelRecordTime(0, 5, 0), f->GetLevelRecordTime(0, 2, 0));
  EXPECT_FLOAT_EQ(f->GetLevelValue(0, 5, 0, 0).average, f->GetLevelValue(0, 2, 0, 0).average);
}

TEST_F(StoreTest, LevelWithoutRecordsAnswersTheBlankRecord) {
  CountedPtr<HistFile> f(store(1));
  addMany(*f, 12, 1);  // level 1 holds 45 s
  // Empties level 1, whose only record is at 45 s, while level 0 keeps 50 to 110 s.
  f->TrimBefore(T(50));
  ASSERT_EQ(f->GetLevelRecordCount(0, 1), 0);
  // Read before the call, because the blank record carries the current time and can only be
  // compared with an earlier reading.
  const HistTime before = static_cast<HistTime>(getUtcFileTime());
  EXPECT_GE(f->GetLevelRecordTime(0, 1, 0), before);
  EXPECT_EQ(floatBits(f->GetLevelValue(0, 1, 0, 0).average), kHistNoValueBits);
}

}  // namespace
