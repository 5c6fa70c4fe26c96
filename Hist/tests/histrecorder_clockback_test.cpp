// The recorder when the wall clock is set back (a corrected clock, a time
// sync's step): every record reads back at the time it was made, with its
// values, at the steps a chart asks for; the last minute by the clock holds
// the records made in it; the 8-hour window and the byte limit still hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Hist/tests/recorder_fixture.h"

namespace {

struct Made {
  HistTime time;
  float average, minimum, maximum;
  bool operator==(const Made&) const = default;
  bool operator<(const Made& o) const { return time < o.time || (time == o.time && average < o.average); }
};

std::string textOf(const std::vector<Made>& records, HistTime origin) {
  std::ostringstream out;
  for (const Made& m : records) {
    out << "{" << histSeconds(origin, m.time) << " s: " << m.average << " " << m.minimum << " " << m.maximum << "} ";
  }
  return out.str();
}

class ClockSetBack : public RecorderTest {
 protected:
  // One record of value v: the sample, then the interval's step.
  void recordValue(float v, int64_t intervalMs = 5000) {
    data(1, {v});
    stepAfter(intervalMs);
    made_.push_back(Made{now(), v, v, v});
  }
  HistTime now() { return static_cast<HistTime>(clock.UtcNow()); }
  void setBack(int64_t seconds) { clock.SetUtc(clock.UtcNow() - static_cast<uint64_t>(seconds) * kSecond); }

  // Every record of the recorder's answer, whatever its segment, in time order.
  std::vector<Made> readBack(const HistTimeSpan& window, int32_t dt) {
    CountedPtr<NameList> names(namesOf({"t"}));
    CountedPtr<Blob> blob(recorder.GetHistData(keyOf(1), window, dt, *names));
    CountedPtr<HistData> h(openHistDataBlob(blob));
    std::vector<Made> out;
    for (int32_t s = 0; s < h->GetSegmentCount(); ++s) {
      for (int32_t r = 0; r < h->GetRecordCount(s); ++r) {
        const HistPointValue v = h->GetValue(s, r, 0);
        out.push_back(Made{h->GetRecordTime(s, r), v.average, v.minimum, v.maximum});
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<Made> madeIn(const HistTimeSpan& window) const {
    std::vector<Made> in;
    for (const Made& m : made_) {
      if (m.time >= window.start && m.time <= window.end) in.push_back(m);
    }
    std::sort(in.begin(), in.end());
    return in;
  }

  std::vector<Made> made_;
};

// Three records (1, 2, 3), the clock set back, three more (4, 5, 6), all
// 5 s apart by the clock.
class ClockSetBackBy : public ClockSetBack, public ::testing::WithParamInterface<int64_t> {
 protected:
  void SetUp() override {
    ClockSetBack::SetUp();
    add(1, {"t"});
    recorder.Start(5, true);
    for (float v : {1.0f, 2.0f, 3.0f}) recordValue(v);
    setBack(GetParam());
    for (float v : {4.0f, 5.0f, 6.0f}) recordValue(v);
  }
};

TEST_P(ClockSetBackBy, EveryRecordReadsBackAtItsTimeAtTheChartsSteps) {
  // A chart's step is its window over 1000: 1 s up to some 17 minutes, 4 s
  // for an hour; at the recording interval of 5 s each record is its own.
  for (int32_t dt : {1, 4, 5}) {
    const std::vector<Made> back = readBack(everything(), dt);
    EXPECT_EQ(back, madeIn(everything())) << "step " << dt << " s: " << textOf(back, made_.front().time);
  }
}

TEST_P(ClockSetBackBy, AStepOfAMinuteFoldsEachRunApart) {
  const std::vector<Made> back = readBack(everything(), 60);
  // The middle record's time and the run's mean, least and greatest.
  const std::vector<Made> runs = {Made{made_[1].time, 2, 1, 3}, Made{made_[4].time, 5, 4, 6}};
  std::vector<Made> expected = runs;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(back, expected) << textOf(back, made_.front().time);
}

TEST_P(ClockSetBackBy, TheLastMinuteByTheClockHoldsTheRecordsMadeInIt) {
  const HistTimeSpan lastMinute{histAddSeconds(now(), -60), now()};
  const std::vector<Made> back = readBack(lastMinute, 1);
  EXPECT_FALSE(back.empty());
  EXPECT_EQ(back, madeIn(lastMinute)) << textOf(back, made_.front().time);
}

// 5 s back: the next record has the time of the last one.
INSTANTIATE_TEST_SUITE_P(Seconds, ClockSetBackBy, ::testing::Values(5, 12, 60, 3600),
                         [](const ::testing::TestParamInfo<int64_t>& info) {
                           return std::to_string(info.param) + "s";
                         });

// Records every 10 minutes, the clock set back, 9 hours more: the store
// keeps exactly the records within 8 hours before the newest one made,
// those made before the clock went back included, and no older ones.
TEST_F(ClockSetBack, TheEightHourWindowEndsAtTheNewestRecordMade) {
  for (int64_t back : {3600, 24 * 3600}) {
    made_.clear();
    add(1, {"t"});
    recorder.Start(600, true);
    for (float v : {1.0f, 2.0f, 3.0f}) recordValue(v, 600000);
    setBack(back);
    for (int32_t i = 0; i < 54; ++i) recordValue(100.0f + static_cast<float>(i), 600000);
    // From 8 hours before the newest record on, later times included.
    const HistTimeSpan kept{histAddSeconds(made_.back().time, -kHistWindowSeconds),
                            histAddSeconds(made_.back().time, 2.0 * back)};
    const std::vector<Made> held = readBack(everything(), 1);
    EXPECT_EQ(held, madeIn(kept)) << back << " s back: " << textOf(held, made_.front().time);
    recorder.Stop();
  }
}

// Wide records reach the byte limit after the clock was set back an hour:
// the limit trims the oldest records by time, and recording goes on.
TEST_F(ClockSetBack, TheByteLimitStillTrimsAfterTheClockWasSetBack) {
  constexpr int32_t kPoints = 10000;  // 120,008 bytes a record: 84 reach the limit
  std::vector<std::string> names;
  for (int32_t i = 0; i < kPoints; ++i) names.push_back("p" + std::to_string(i));
  add(1, names);
  recorder.Start(5, true);
  std::vector<float> values(kPoints, 1.0f);
  for (int32_t i = 0; i < 100; ++i) {
    if (i == 40) setBack(3600);
    values[0] = static_cast<float>(i);
    data(1, values);
    stepAfter(5000);
    if (i % 10 == 0) theMsgMgr.Flush();
  }
  EXPECT_TRUE(recorder.IsRecording());
  CountedPtr<HistData> h = history(1, 1);
  EXPECT_LT(static_cast<int64_t>(h->GetTotalRecordCount()) * (8 + 12 * kPoints), kHistByteLimit);
  // The newest record made is kept.
  bool newest = false;
  for (int32_t s = 0; s < h->GetSegmentCount(); ++s) {
    for (int32_t r = 0; r < h->GetRecordCount(s); ++r) newest = newest || h->GetValue(s, r, 0).average == 99.0f;
  }
  EXPECT_TRUE(newest);
}

}  // namespace
