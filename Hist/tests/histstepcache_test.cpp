// The recorder's answers to a window that moves while the store grows,
// closes segments and is trimmed: each is the blob that a full resample
// through the views writes, byte for byte, with the same counts.
#include "Hist/histstepcache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Hist/histblob.h"
#include "Hist/histviews.h"
#include "Hist/tests/hist_helpers.h"
#include "qvtoolslib/countedptr.h"

namespace {

struct Resampled {
  std::vector<uint8_t> bytes;
  int32_t segments;
  int32_t records;
};

Resampled resampled(const HistFile& store, const std::vector<int32_t>& wanted, const HistTimeSpan& window,
                    int32_t dt) {
  std::unique_ptr<HistData> level(createHistDataLevel(&store, dt));
  std::unique_ptr<HistData> points(createHistDataPoints(level.get(), wanted));
  std::unique_ptr<HistData> cut(createHistDataTime(points.get(), window));
  std::unique_ptr<HistData> step(createHistDataDT(cut.get(), dt));
  CountedPtr<Blob> blob(writeHistDataBlob(*step));
  return Resampled{bytesOf(blob.get()), step->GetSegmentCount(), step->GetTotalRecordCount()};
}

// Five points whose values vary by record and point, negative ones and a
// NaN among them.
void addRecord(HistFile& store, int64_t r, double seconds) {
  std::vector<HistPointValue> v;
  for (int32_t p = 0; p < 5; ++p) {
    const float a = static_cast<float>((r * 7919 + p * 104729) % 2003) / 7.0f - 100.0f;
    v.push_back(V(a, r % 97 == 13 ? std::nanf("") : a - p, a + p));
  }
  store.AddRecord(T(seconds), v.data());
}

struct Moving {
  int32_t dt;       // the query's step, seconds
  double span;      // the window's length, seconds
  double move;      // how far the window's end moves each query (records come every 5 s)
  int32_t every;    // a record is added on every this many queries
  std::vector<int32_t> wanted;
};

class StepCacheMoving : public ::testing::TestWithParam<Moving> {};

TEST_P(StepCacheMoving, EveryAnswerIsTheFullResample) {
  const Moving& m = GetParam();
  HistDeviceKey key;
  makeHistDeviceKey(key, "Plant", "COM1", 3);
  std::unique_ptr<NameList> names(namesOf({"a", "b", "c", "d", "e"}));
  std::unique_ptr<HistFile> store(createHistDataRAM(key, *names));
  HistStepCache cache;
  int64_t r = 0;
  double now = 0;
  // Two segments before the queries start, the second 600 s after the first.
  for (; r < 2600; ++r, now += 5) {
    if (r == 1200) {
      store->CloseSegment();
      now += 600;
    }
    addRecord(*store, r, now);
  }
  double end = now;
  for (int32_t q = 0; q < 160; ++q) {
    if (q % m.every == 0) {
      addRecord(*store, r++, now);
      now += 5;
    }
    // Now and then a gap in the recording, and the old end trimmed away.
    if (q % 97 == 50) {
      store->CloseSegment();
      now += 300;
    }
    if (q % 61 == 30) store->TrimBefore(T(now - 10000));
    end += m.move;
    const HistTimeSpan window{T(end - m.span), T(end)};
    int32_t segments = -1;
    int32_t records = -1;
    CountedPtr<Blob> blob(cache.Query(*store, window, m.dt, m.wanted, &segments, &records));
    const Resampled full = resampled(*store, m.wanted, window, m.dt);
    ASSERT_TRUE(blob.isSet());
    ASSERT_EQ(bytesOf(blob.get()), full.bytes) << "query " << q;
    EXPECT_EQ(segments, full.segments) << "query " << q;
    EXPECT_EQ(records, full.records) << "query " << q;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, StepCacheMoving,
    ::testing::Values(Moving{5, 3600, 5, 1, {0, 1, 2, 3, 4}},     // one record a step record
                      Moving{29, 28800, 5, 1, {0, 1, 2, 3, 4}},   // six records a step record
                      Moving{29, 28800, 29, 1, {4, 2}},           // the window moves by a step
                      Moving{48, 7200, 5, 2, {1}},                // queries faster than records
                      Moving{600, 28800, 5, 1, {0, 3}},           // the coarser level
                      Moving{6000, 28800, 50, 1, {0, 1, 2, 3, 4}},
                      Moving{7, 1000, -3, 1, {2, 0}},             // the window moves back
                      Moving{0, 20000, 5, 1, {3}},
                      Moving{5, 1e9, 5, 1, {0, 1, 2, 3, 4}}));    // the window covers the store

// After the clock was set back the store's segments overlap in time: a
// window that moves over them, at steps from one record to the coarser
// level, is answered as the views answer it, trims between queries included.
TEST(StepCache, SegmentsOfAClockSetBackAnswerAsTheViews) {
  HistDeviceKey key;
  makeHistDeviceKey(key, "Plant", "COM1", 3);
  std::unique_ptr<NameList> names(namesOf({"a", "b", "c", "d", "e"}));
  for (int32_t dt : {1, 5, 29, 600}) {
    std::unique_ptr<HistFile> store(createHistDataRAM(key, *names));
    HistStepCache cache;
    int64_t r = 0;
    double now = 10000;
    for (double back : {0.0, 12.0, 3600.0, 60.0}) {
      now -= back;
      for (int32_t i = 0; i < 900; ++i, now += 5) addRecord(*store, r++, now);
    }
    ASSERT_EQ(store->GetSegmentCount(), 4);
    for (int32_t q = 0; q < 120; ++q) {
      const double end = 6000 + 100.0 * q;
      if (q % 40 == 39) store->TrimBefore(T(end - 5000));
      const HistTimeSpan window{T(end - 3600), T(end)};
      int32_t segments = -1;
      int32_t records = -1;
      CountedPtr<Blob> blob(cache.Query(*store, window, dt, {0, 2, 4}, &segments, &records));
      const Resampled full = resampled(*store, {0, 2, 4}, window, dt);
      ASSERT_TRUE(blob.isSet());
      ASSERT_EQ(bytesOf(blob.get()), full.bytes) << "dt " << dt << " query " << q;
      EXPECT_EQ(segments, full.segments) << "dt " << dt << " query " << q;
      EXPECT_EQ(records, full.records) << "dt " << dt << " query " << q;
    }
  }
}

// A point the store does not hold, an empty store and a window beside the
// store answer as the views do.
TEST(StepCache, EdgesAnswerAsTheViews) {
  HistDeviceKey key;
  makeHistDeviceKey(key, "Plant", "COM1", 3);
  std::unique_ptr<NameList> names(namesOf({"a", "b", "c", "d", "e"}));
  std::unique_ptr<HistFile> store(createHistDataRAM(key, *names));
  HistStepCache cache;
  struct Case {
    std::vector<int32_t> wanted;
    double from, to;
    int32_t dt;
  };
  const Case cases[] = {{{0, 1}, 0, 1e9, 5}, {{0, 7}, 0, 1e9, 5}, {{}, 0, 1e9, 5},
                        {{1}, 1e8, 2e8, 5},   {{1}, 300, 200, 5}, {{2}, 0, 1e9, 60}};
  for (int32_t round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      const HistTimeSpan window{T(c.from), T(c.to)};
      int32_t segments = -1;
      int32_t records = -1;
      CountedPtr<Blob> blob(cache.Query(*store, window, c.dt, c.wanted, &segments, &records));
      const Resampled full = resampled(*store, c.wanted, window, c.dt);
      EXPECT_EQ(bytesOf(blob.get()), full.bytes) << "round " << round << " dt " << c.dt;
      EXPECT_EQ(segments, full.segments);
      EXPECT_EQ(records, full.records);
    }
    for (int64_t r = 0; r < 40; ++r) addRecord(*store, r, 5.0 * static_cast<double>(r));
  }
}

}  // namespace
