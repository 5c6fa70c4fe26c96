// The record-at-a-time reads (the store's arrays, the views' bulk reads, the
// blob writer's use of them) give the same bytes as reading value by value;
// the recorder's kept answer never outlives a change of its store.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Hist/histblob.h"
#include "Hist/histdataram.h"
#include "Hist/histviews.h"
#include "Hist/tests/hist_helpers.h"
#include "Hist/tests/recorder_fixture.h"
#include "qvtoolslib/countedptr.h"

namespace {

// The store read only value by value: every bulk read falls back to GetValue.
class ValueByValue : public LeveledHistData {
 public:
  // Leaves GetLevelRecordValues at its inherited default, which is what forces the slow path;
  // forwarding it here would make the comparison compare the fast path with itself.
  explicit ValueByValue(const LeveledHistData& s) : s_(s) {}
  const HistDeviceKey* GetDeviceKey() const override { return s_.GetDeviceKey(); }
  const NameList& GetPointNames() const override { return s_.GetPointNames(); }
  int32_t GetSegmentCount() const override { return s_.GetSegmentCount(); }
  HistTimeSpan GetTimeSpan() const override { return s_.GetTimeSpan(); }
  HistTimeSpan GetSegmentTimeSpan(int32_t g) const override { return s_.GetSegmentTimeSpan(g); }
  int32_t GetLevelCount(int32_t g) const override { return s_.GetLevelCount(g); }
  int32_t GetLevelInterval(int32_t g, int32_t l) const override { return s_.GetLevelInterval(g, l); }
  int32_t GetLevelRecordCount(int32_t g, int32_t l) const override { return s_.GetLevelRecordCount(g, l); }
  HistTime GetLevelRecordTime(int32_t g, int32_t l, int32_t r) const override {
    return s_.GetLevelRecordTime(g, l, r);
  }
  HistPointValue GetLevelValue(int32_t g, int32_t l, int32_t r, int32_t p) const override {
    return s_.GetLevelValue(g, l, r, p);
  }

 private:
  // Not owned: the wrapped store must outlive this object.
  const LeveledHistData& s_;
};

// The recorder's chain of views over a store, written as a blob.
std::vector<uint8_t> queried(const LeveledHistData& store, const std::vector<int32_t>& wanted,
                             const HistTimeSpan& window, int32_t dt) {
  // Each view is built over the raw pointer of the one before. Locals are destroyed in reverse
  // order, so a view goes before its source, and the blob's bytes are copied out before any of
  // them goes.
  std::unique_ptr<HistData> level(createHistDataLevel(&store, dt));
  std::unique_ptr<HistData> points(createHistDataPoints(level.get(), wanted));
  std::unique_ptr<HistData> cut(createHistDataTime(points.get(), window));
  std::unique_ptr<HistData> step(createHistDataDT(cut.get(), dt));
  CountedPtr<Blob> blob(writeHistDataBlob(*step));
  return bytesOf(blob.get());
}

// Three segments of 5-second records, values varying by record and point
// (negative ones and a NaN among them), the oldest part trimmed away.
std::unique_ptr<HistFile> recordedStore() {
  HistDeviceKey key;
  makeHistDeviceKey(key, "Plant", "COM1", 3);
  std::unique_ptr<NameList> names(namesOf({"a", "b", "c", "d", "e"}));
  std::unique_ptr<HistFile> store(createHistDataRAM(key, *names));
  int64_t t = 0;
  for (int32_t segment = 0; segment < 3; ++segment) {
    // The segments get 1237, 1548 and 1859 records. Segment 0 covers 0 to 6180 s, segment 1 covers
    // 6785 to 14520 s and segment 2 covers 15125 to 24415 s.
    for (int32_t r = 0; r < 1237 + 311 * segment; ++r, t += 5) {
      std::vector<HistPointValue> v;
      for (int32_t p = 0; p < 5; ++p) {
        // The remainder lies in 0 to 2002, so values run from -100 to 186. The largest product,
        // 1858 * 7919, is about 14.7 million and stays well inside 32 bits.
        const float a = static_cast<float>((r * 7919 + p * 104729) % 2003) / 7.0f - 100.0f;
        // One record in 97 gets a NaN minimum, which a merge of records has to treat alike on both
        // paths.
        v.push_back(V(a, r % 97 == 13 ? std::nanf("") : a - p, a + p));
      }
      store->AddRecord(T(static_cast<double>(t)), v.data());
    }
    store->CloseSegment();
    // The loop has already stepped t past the last record, so the gap between segments is 605 s.
    t += 600;
  }
  // 7500 s lies behind the end of segment 0 and inside segment 1, so the trim meets both a whole
  // segment and a partial one.
  store->TrimBefore(T(5.0 * 1500));
  return store;
}

// Points to pick, window in seconds from HistNoTime, and the wanted step in seconds.
struct Query {
  std::vector<int32_t> wanted;
  double from, to;
  int32_t dt;
};

TEST(HistBulkReads, EveryQueryWritesTheBytesOfValueByValueReads) {
  std::unique_ptr<HistFile> store = recordedStore();
  ValueByValue plain(*store);
  // The steps cover the recorded 5 s, a finer one, ones that are no multiple of 5, and coarse ones
  // up to 6000 s. One query asks for point 7 of a store with five points, and the last has its
  // window reversed.
  const Query queries[] = {
      {{0, 1, 2, 3, 4}, 0, 1e9, 5},       {{4, 2}, 0, 1e9, 29},           {{1}, 8000, 12000, 7},
      {{3, 0}, 9000, 9100, 1},            {{0, 1, 2, 3, 4}, 0, 1e9, 600}, {{2, 7, 0}, 7400, 1e9, 48},
      {{0, 1, 2, 3, 4}, 0, 1e9, 6000},    {{4}, 20000, 10, 5},
  };
  for (const Query& q : queries) {
    const HistTimeSpan window{T(q.from), T(q.to)};
    const std::vector<uint8_t> bulk = queried(*store, q.wanted, window, q.dt);
    // Without this check two empty blobs would compare equal and prove nothing; the reversed
    // window is left out because it may well be empty.
    if (q.from < q.to) {
      EXPECT_GT(bulk.size(), static_cast<size_t>(kHistBlobEmptySize)) << "dt " << q.dt;
    }
    // Whole blobs are compared as bytes, so a NaN equals itself and a difference in times, names
    // or counts shows as well.
    EXPECT_EQ(bulk, queried(plain, q.wanted, window, q.dt)) << "dt " << q.dt << " from " << q.from;
  }
}

TEST(HistBulkReads, RecordValuesEqualValueReadsOfEveryLevel) {
  std::unique_ptr<HistFile> store = recordedStore();
  for (int32_t s = 0; s < store->GetSegmentCount(); ++s) {
    for (int32_t l = 0; l < store->GetLevelCount(s); ++l) {
      // Runs from one before the first record to one past the last: a bulk read outside the
      // records must give null, not a stray pointer.
      for (int32_t r = -1; r <= store->GetLevelRecordCount(s, l); ++r) {
        const HistPointValue* v = store->GetLevelRecordValues(s, l, r);
        const bool inside = r >= 0 && r < store->GetLevelRecordCount(s, l);
        ASSERT_EQ(v != nullptr, inside);
        // The inside test keeps the loop from touching the null pointer of an outside record.
        for (int32_t p = 0; inside && p < 5; ++p) {
          const HistPointValue one = store->GetLevelValue(s, l, r, p);
          // Compared as memory because a NaN minimum would differ from itself under ==.
          EXPECT_EQ(std::memcmp(&v[p], &one, sizeof one), 0);
        }
      }
    }
  }
}

class KeptAnswerTest : public RecorderTest {
 protected:
  // Leaves device 1 with a single record of 20, 50 and 1, which the counts in the tests below
  // build on.
  void SetUp() override {
    RecorderTest::SetUp();
    add(1, {"Temp", "Valve", "Fan"});
    recorder.Start(5, true);
    data(1, {20, 50, 1});
    stepAfter(5000);
  }
};

TEST_F(KeptAnswerTest, ARepeatedQueryAnswersTheSameBytesUntilTheStoreChanges) {
  CountedPtr<NameList> names(namesOf({"Temp", "Fan"}));
  CountedPtr<Blob> first(recorder.GetHistData(keyOf(1), everything(), 5, *names));
  CountedPtr<Blob> again(recorder.GetHistData(keyOf(1), everything(), 5, *names));
  // Both blobs are alive here, so differing addresses mean two objects: each caller releases its
  // own, even when the bytes come from a kept answer.
  EXPECT_NE(first.get(), again.get());
  EXPECT_EQ(bytesOf(first.get()), bytesOf(again.get()));
  // Another step, other names: each answers anew (and logs its line).
  CountedPtr<Blob> coarser(recorder.GetHistData(keyOf(1), everything(), 50, *names));
  CountedPtr<NameList> one(namesOf({"Valve"}));
  CountedPtr<HistData> valve(openHistDataBlob(CountedPtr<Blob>(recorder.GetHistData(keyOf(1), everything(), 5, *one))));
  // Only Valve was asked for, so its 50 is at point 0; an answer kept for Temp and Fan would show
  // 20.
  EXPECT_FLOAT_EQ(valve->GetValue(0, 0, 0).average, 50);
  // A new record is in the next answer.
  data(1, {21, 51, 0});
  stepAfter(5000);
  CountedPtr<HistData> grown(openHistDataBlob(CountedPtr<Blob>(recorder.GetHistData(keyOf(1), everything(), 5, *names))));
  // The same arguments as the first query, so an answer kept past the new record would still count
  // one.
  ASSERT_EQ(grown->GetTotalRecordCount(), 2);
  EXPECT_FLOAT_EQ(grown->GetValue(0, 1, 0).average, 21);
  // A closed device starts a new segment with its next sample.
  recorder.CloseDevice(keyOf(1));
  data(1, {22, 52, 1});
  stepAfter(5000);
  EXPECT_EQ(history(1)->GetSegmentCount(), 2);
  drainLog();
  // The four lines belong to first, again, coarser and valve, so a repeated query logs too. The
  // query behind grown saw two records and does not match.
  EXPECT_EQ(countLines("GetHistData Device(" + keyText(1) + ") (1Seg 1Rec) -> (1Seg 1Rec)\n"), 4);
}

TEST_F(KeptAnswerTest, AQueryAfterATrimAnswersWithoutTheTrimmedRecords) {
  for (int32_t i = 0; i < 2; ++i) {
    data(1, {static_cast<float>(i), 0, 0});
    stepAfter(5000);
  }
  CountedPtr<NameList> names(namesOf({"Temp"}));
  // One span serves both queries, so nothing but the change of the store can make the second
  // answer differ.
  const HistTimeSpan all = everything();
  CountedPtr<HistData> before(openHistDataBlob(CountedPtr<Blob>(recorder.GetHistData(keyOf(1), all, 5, *names))));
  // The record from SetUp plus the two added above.
  ASSERT_EQ(before->GetTotalRecordCount(), 3);
  // Eight hours on, the old records fall out of the window.
  clock.AdvanceMs(int64_t{8} * 3600 * 1000);
  data(1, {9, 0, 0});
  stepAfter(5000);
  CountedPtr<HistData> after(openHistDataBlob(CountedPtr<Blob>(recorder.GetHistData(keyOf(1), all, 5, *names))));
  // The record of value 9 is the one left; a stale kept answer would still give three.
  ASSERT_EQ(after->GetTotalRecordCount(), 1);
  EXPECT_FLOAT_EQ(after->GetValue(0, 0, 0).average, 9);
}

}  // namespace
