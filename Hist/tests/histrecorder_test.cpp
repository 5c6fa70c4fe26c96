/*
 * Drives the history recorder by hand on a test clock: samples go in with data, time moves on and
 * a recording step runs, and the stored records are read back through the same blob query that
 * callers use. Samples given between two records fold into one record for each device, so the
 * order of data, step and query decides what a test sees. Fake device runtimes list the scan
 * requests made of them, which shows when the recorder asks for scanning and when it withdraws.
 * Log lines are checked after drainLog. The last test uses a recorder with its own running thread.
 */
#include "Hist/histrecorder.h"

#include <gtest/gtest.h>

#include <map>

#include "Hist/tests/recorder_fixture.h"

namespace {

// With a 5 s interval, 4499 ms rounds to 4 s and writes nothing, while 1 ms more makes 4500 ms,
// which rounds to 5 s. The record carries the clock's time at that step, not the time of its
// sample.
TEST_F(RecorderTest, AStepRecordsOnceTheElapsedTimeRoundsToTheInterval) {
  add(1, {"t"});
  recorder.Start(5, true);
  data(1, {1});
  stepAfter(4499);
  EXPECT_TRUE(history(1)->IsEmpty());
  stepAfter(1);
  ASSERT_EQ(history(1)->GetTotalRecordCount(), 1);
  EXPECT_EQ(history(1)->GetRecordTime(0, 0), static_cast<HistTime>(clock.UtcNow()));
  // The watch restarted at the record: the next one is a whole interval on.
  data(1, {2});
  // Were the watch still running from Start, this step would be at 8999 ms and would record too
  // early.
  stepAfter(4499);
  EXPECT_EQ(history(1)->GetTotalRecordCount(), 1);
  stepAfter(1);
  EXPECT_EQ(history(1)->GetTotalRecordCount(), 2);
  drainLog();
  EXPECT_EQ(countLines("Recording new data record @ "), 2);
}

// The expected value lists the mean first, then the least and the greatest: samples 10 and 20 give
// {15, 10, 20}.
struct SampleCase {
  std::vector<float> samples;
  HistPointValue expected;
};

class RecorderSamples : public RecorderTest, public ::testing::WithParamInterface<SampleCase> {};

// All samples arrive before the one step, so they must fold into a single record. The second point
// stays at 100 to show that points don't mix.
TEST_P(RecorderSamples, ARecordHoldsMeanLeastAndGreatest) {
  add(1, {"t", "other"});
  recorder.Start(5, true);
  for (float v : GetParam().samples) data(1, {v, 100});
  stepAfter(5000);
  CountedPtr<HistData> h = history(1);
  ASSERT_EQ(h->GetTotalRecordCount(), 1);
  const HistPointValue v = h->GetValue(0, 0, 0);
  EXPECT_FLOAT_EQ(v.average, GetParam().expected.average);
  EXPECT_FLOAT_EQ(v.minimum, GetParam().expected.minimum);
  EXPECT_FLOAT_EQ(v.maximum, GetParam().expected.maximum);
  EXPECT_FLOAT_EQ(h->GetValue(0, 0, 1).average, 100);
}

// The signs matter: a maximum that began at 0 would be wrong for {-5, -3}, and a minimum that
// began at 0 would be wrong for {10, 20}.
INSTANTIATE_TEST_SUITE_P(Cases, RecorderSamples,
                         ::testing::Values(SampleCase{{10, 20}, {15, 10, 20}}, SampleCase{{-5, -3}, {-4, -5, -3}},
                                           SampleCase{{7}, {7, 7, 7}}, SampleCase{{-1, 3, -2}, {0, -2, 3}}));

TEST_F(RecorderTest, TheAccumulatorStartsAfreshAfterEachRecord) {
  add(1, {"t"});
  recorder.Start(5, true);
  data(1, {100});
  stepAfter(5000);
  data(1, {1});
  stepAfter(5000);
  const HistPointValue v = history(1)->GetValue(0, 1, 0);
  EXPECT_FLOAT_EQ(v.average, 1);
  EXPECT_FLOAT_EQ(v.maximum, 1);
}

// The 10 arrives before Start and must not be kept for later: the minimum is 20, and the two calls
// leave one log line.
TEST_F(RecorderTest, AddDataWhileNotRecordingChangesAndLogsNothing) {
  add(1, {"t"});
  data(1, {10});
  recorder.Start(5, true);
  data(1, {20});
  stepAfter(5000);
  CountedPtr<HistData> h = history(1);
  ASSERT_EQ(h->GetTotalRecordCount(), 1);
  EXPECT_FLOAT_EQ(h->GetValue(0, 0, 0).minimum, 20);
  drainLog();
  EXPECT_EQ(countLines("Adding Data to File(" + keyText(1) + ")"), 1);
}

// An interval without samples leaves the device's store alone; no zero or repeated value is
// written in its place.
TEST_F(RecorderTest, ADeviceWithoutSamplesGetsNoRecord) {
  add(1, {"t"});
  add(2, {"t"});
  recorder.Start(5, true);
  data(1, {1});
  stepAfter(5000);
  EXPECT_EQ(history(1)->GetTotalRecordCount(), 1);
  EXPECT_TRUE(history(2)->IsEmpty());
}

// Closing only marks the end of the segment. The step after it has no samples to write, so the
// count stays at 1 until a record of new data opens the second segment.
TEST_F(RecorderTest, CloseDeviceStartsANewSegmentAtTheNextSample) {
  add(1, {"t"});
  recorder.Start(5, true);
  data(1, {1});
  stepAfter(5000);
  data(1, {2});
  stepAfter(5000);
  EXPECT_EQ(history(1)->GetSegmentCount(), 1);
  recorder.CloseDevice(keyOf(1));
  // Samples gathered before the close still go into the next record.
  stepAfter(5000);
  EXPECT_EQ(history(1)->GetSegmentCount(), 1);
  data(1, {3});
  stepAfter(5000);
  CountedPtr<HistData> h = history(1);
  ASSERT_EQ(h->GetSegmentCount(), 2);
  EXPECT_EQ(h->GetRecordCount(1), 1);
  drainLog();
  EXPECT_EQ(countLines("Closing Data File(" + keyText(1) + ")"), 1);
}

// The sample is still waiting in the accumulator when the device closes, and closing must not
// discard it.
TEST_F(RecorderTest, SamplesBeforeACloseGoIntoTheNextRecord) {
  add(1, {"t"});
  recorder.Start(5, true);
  data(1, {4});
  recorder.CloseDevice(keyOf(1));
  stepAfter(5000);
  CountedPtr<HistData> h = history(1);
  ASSERT_EQ(h->GetTotalRecordCount(), 1);
  EXPECT_FLOAT_EQ(h->GetValue(0, 0, 0).average, 4);
}

// Records fall at 5 s and 20 s. The two empty steps between them write nothing and don't end the
// segment, so a reader sees the gap only in the record times.
TEST_F(RecorderTest, MissedIntervalsLeaveGapsInOneSegment) {
  add(1, {"t"});
  recorder.Start(5, true);
  data(1, {1});
  stepAfter(5000);
  stepAfter(5000);
  stepAfter(5000);
  data(1, {2});
  stepAfter(5000);
  CountedPtr<HistData> h = history(1);
  ASSERT_EQ(h->GetSegmentCount(), 1);
  ASSERT_EQ(h->GetRecordCount(0), 2);
  EXPECT_DOUBLE_EQ(histSeconds(h->GetRecordTime(0, 0), h->GetRecordTime(0, 1)), 15.0);
}

TEST_F(RecorderTest, EveryStoreIsCutEightHoursBeforeTheNewestRecord) {
  add(1, {"t"});
  add(2, {"t"});
  recorder.Start(5, true);
  // The time the first record will have, one interval from now; the cuts below are measured from
  // it.
  const HistTime t0 = static_cast<HistTime>(clock.UtcNow()) + 5 * kSecond;
  data(1, {1});
  data(2, {1});
  stepAfter(5000);
  data(1, {2});
  stepAfter(4 * 3600 * 1000);
  data(1, {3});
  stepAfter(4 * 3600 * 1000);  // 8 h after t0 exactly: nothing goes
  EXPECT_EQ(history(1)->GetTotalRecordCount(), 3);
  EXPECT_EQ(history(2)->GetTotalRecordCount(), 1);
  // This record comes at t0 + 8 h 5 s, which moves the cut to t0 + 5 s. Device 1 loses its first
  // record and now begins at t0 + 4 h. Device 2 loses its only one although it had no new sample,
  // because the cut applies to every store.
  data(1, {4});
  stepAfter(5000);
  CountedPtr<HistData> one = history(1);
  ASSERT_EQ(one->GetTotalRecordCount(), 3);
  EXPECT_EQ(one->GetRecordTime(0, 0), t0 + 4 * 3600 * kSecond);
  EXPECT_TRUE(history(2)->IsEmpty());
  drainLog();
  EXPECT_EQ(typeOf("Trimming History Recording Time to ("), kLogW1);
}

// Records of 10,000 points (120,008 bytes each) reach the 10,000,000-byte
// limit at the 84th.
constexpr int32_t kWidePoints = 10000;
// A record takes 8 bytes and 12 more for each point. 83 records make 9,960,664 bytes, still under
// the limit, and the 84th makes 10,080,672.
constexpr int32_t kRecordsToLimit = 84;

std::vector<std::string> wideNames() {
  std::vector<std::string> names;
  for (int32_t i = 0; i < kWidePoints; ++i) names.push_back("p" + std::to_string(i));
  return names;
}

TEST_F(RecorderTest, TheSizeLimitTrimsATenthOfTheSpanAtATime) {
  add(1, wideNames());
  recorder.Start(5, true);
  std::vector<float> values(kWidePoints, 1.0f);
  for (int32_t i = 0; i < kRecordsToLimit - 1; ++i) {
    data(1, values);
    stepAfter(5000);
    if (i % 10 == 0) theMsgMgr.Flush();
  }
  // Read before the 84th record is added, since the trim which that record sets off moves the
  // start of the store.
  const HistTime first = history(1)->GetRecordTime(0, 0);
  EXPECT_EQ(history(1)->GetTotalRecordCount(), kRecordsToLimit - 1);
  data(1, values);
  stepAfter(5000);
  // The span of 83 intervals loses its first tenth (8.3 of them): 9 records.
  CountedPtr<HistData> h = history(1);
  // The span is 415 s, so the cut falls 41.5 s after the first record: those at 0 to 40 s go, and
  // the one at 45 s becomes the first.
  EXPECT_EQ(h->GetTotalRecordCount(), kRecordsToLimit - 9);
  EXPECT_EQ(h->GetRecordTime(0, 0), first + 9 * 5 * kSecond);
  EXPECT_TRUE(recorder.IsRecording());
}

TEST_F(RecorderTest, ASizeLimitThatTrimmingCannotReachStopsRecording) {
  add(1, wideNames());
  add(2, {"t"});
  recorder.Start(5, true);
  std::vector<float> values(kWidePoints, 1.0f);
  const uint64_t frozen = clock.UtcNow();
  // Every record at one time: a trim frees nothing.
  for (int32_t i = 0; i < kRecordsToLimit; ++i) {
    data(1, values);
    data(2, {1});
    // Advancing makes a whole interval elapse, so the step records; setting the wall clock back
    // then gives each record the same time. The span stays zero, and a cut by time finds nothing
    // older to remove.
    clock.AdvanceMs(5000);
    clock.SetUtc(frozen);
    recorder.RecordStep();
    // Lines come faster than the log's queue of 100 drains them here.
    if (i % 10 == 0) theMsgMgr.Flush();
  }
  EXPECT_FALSE(recorder.IsRecording());
  drainLog();
  EXPECT_EQ(countLines("Failed to trim History Recording, Stopping Recording.\n"), 1);
  EXPECT_EQ(typeOf("Failed to trim History Recording"), kLogW3);
  // Each record, not after the one before it, is a segment of its own.
  EXPECT_EQ(countLines("  (" + keyText(1) + ") Segments=84 Records=84\n"), 1);
  // The narrow device stops along with the wide one: the limit ends recording as a whole, not for
  // one store.
  EXPECT_EQ(countLines("  (" + keyText(2) + ") Segments=84 Records=84\n"), 1);
  // The stores keep what they hold and still answer; nothing more is taken.
  EXPECT_FALSE(history(2)->IsEmpty());
  data(2, {1});
  stepAfter(5000);
  EXPECT_FALSE(history(2)->IsEmpty());
  drainLog();
  // Both queries made after the stop report 84 records, so the sample given between them was not
  // stored.
  EXPECT_EQ(countLines("GetHistData Device(" + keyText(2) + ") (84Seg 84Rec) -> "), 2);
}

// The answer is a real blob of the empty size, not a null pointer, and isHistDataBlob tells it
// apart from one that holds history. The two log lines have different types, so both are checked.
TEST_F(RecorderTest, AnUnknownDeviceAnswersTheEmptyBlobAndLogsBothLines) {
  CountedPtr<NameList> names(namesOf({"t"}));
  CountedPtr<Blob> blob(recorder.GetHistData(keyOf(9), everything(), 5, *names));
  ASSERT_EQ(blob->Size(), kHistBlobEmptySize);
  EXPECT_FALSE(isHistDataBlob(blob.get()));
  drainLog();
  EXPECT_EQ(typeOf("Requested History Device(" + keyText(9) + ") not found\n"), kLogW3);
  EXPECT_EQ(typeOf("GetHistData Requested Device(" + keyText(9) + ") does not exisis\n"), kLogW1);
}

// Starts each test with one record for device 1: Temp 20, Valve 50 and Fan 1.
class RecordedRecorderTest : public RecorderTest {
 protected:
  void SetUp() override {
    RecorderTest::SetUp();
    add(1, {"Temp", "Valve", "Fan"});
    recorder.Start(5, true);
    data(1, {20, 50, 1});
    stepAfter(5000);
  }
  // The raw blob stays in blob_ so that a test can check its size as well as the history opened
  // from it.
  CountedPtr<HistData> query(const std::vector<std::string>& wanted) {
    CountedPtr<NameList> names(namesOf(wanted));
    blob_.reset(recorder.GetHistData(keyOf(1), everything(), 5, *names));
    return CountedPtr<HistData>(openHistDataBlob(blob_));
  }
  CountedPtr<Blob> blob_;
};

// An unmatched name is dropped without leaving a place for it: TEMP is third in the request but
// point 1 in the answer. Callers must therefore go by the returned names, which have the spelling
// given to AddDevice, and not by their own indexes.
TEST_F(RecordedRecorderTest, NamesMatchIgnoringCaseInTheCallersOrder) {
  CountedPtr<HistData> h = query({"fan", "nope", "TEMP"});
  ASSERT_EQ(h->GetPointCount(), 2);
  EXPECT_STREQ(h->GetPointNames().Get(0), "Fan");
  EXPECT_STREQ(h->GetPointNames().Get(1), "Temp");
  EXPECT_FLOAT_EQ(h->GetValue(0, 0, 0).average, 1);
  EXPECT_FLOAT_EQ(h->GetValue(0, 0, 1).average, 20);
  drainLog();
  EXPECT_EQ(countLines("GetHistData Device(" + keyText(1) + ") (1Seg 1Rec) -> (1Seg 1Rec)\n"), 1);
}

// "Tem" is only the beginning of "Temp"; a name must match in full.
TEST_F(RecordedRecorderTest, NamesThatMatchNoPointGiveTheEmptyBlob) {
  query({"nope", "Tem"});
  EXPECT_EQ(blob_->Size(), kHistBlobEmptySize);
}

// Device and point both exist here, so the window alone causes the empty answer.
TEST_F(RecordedRecorderTest, AWindowBesideTheHistoryGivesTheEmptyBlob) {
  CountedPtr<NameList> names(namesOf({"Temp"}));
  const HistTimeSpan before{HistNoTime + 1, HistNoTime + 2};
  CountedPtr<Blob> blob(recorder.GetHistData(keyOf(1), before, 5, *names));
  EXPECT_EQ(blob->Size(), kHistBlobEmptySize);
}

// Only 1 s has passed, too little for a step to record, yet Stop must not lose the sample.
TEST_F(RecorderTest, StopWritesTheGatheredSamplesAsALastRecord) {
  add(1, {"t"});
  recorder.Start(5, true);
  data(1, {3});
  clock.AdvanceMs(1000);
  recorder.Stop();
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(history(1)->GetTotalRecordCount(), 1);
  // Stopping closed the entry: data after a restart opens a new segment.
  recorder.Start(5, true);
  data(1, {4});
  stepAfter(5000);
  EXPECT_EQ(history(1)->GetSegmentCount(), 2);
}

// One "add 0" comes from adding the device and the other from the test's own request. No "remove"
// follows, so Stop on an idle recorder leaves the runtime alone.
TEST_F(RecorderTest, StopWhileNotRecordingWritesAndLogsNothing) {
  auto rt = CountedPtr<FakeDevRT>(new FakeDevRT(&recorder, keyOf(1)));
  add(1, {"t"}, rt);
  rt->AddScanRequest(this, 0);
  recorder.Stop();
  EXPECT_TRUE(history(1)->IsEmpty());
  EXPECT_EQ(rt->Calls(), (std::vector<std::string>{"add 0", "add 0"}));
  drainLog();
  EXPECT_EQ(countLines("Stopping History Recorder"), 0);
  EXPECT_EQ(countLines("Recording new data record"), 0);
}

// Adding a device asks its runtime at once, even before the first Start, and an active Start asks
// again, hence two calls for rt1. A single "remove" must still leave no owner behind. Device 3 has
// no runtime, and Start and Stop have to pass over it.
TEST_F(RecorderTest, ActiveRecordingAsksEachDeviceRuntimeToScan) {
  auto rt1 = CountedPtr<FakeDevRT>(new FakeDevRT(&recorder, keyOf(1)));
  auto rt2 = CountedPtr<FakeDevRT>(new FakeDevRT(&recorder, keyOf(2)));
  add(1, {"t"}, rt1);
  add(3, {"t"});  // simulated: no runtime
  EXPECT_EQ(rt1->Calls(), (std::vector<std::string>{"add 0"}));
  recorder.Start(5, false);
  add(2, {"t"}, rt2);
  EXPECT_EQ(rt1->Calls(), (std::vector<std::string>{"add 0", "add 0"}));
  EXPECT_EQ(rt2->Calls(), (std::vector<std::string>{"add 0"}));
  recorder.Stop();
  EXPECT_EQ(rt1->Calls().back(), "remove");
  EXPECT_EQ(rt2->Calls().back(), "remove");
  EXPECT_TRUE(rt1->Owners().empty());
  recorder.Start(5, false);
  EXPECT_EQ(rt2->Owners().size(), 1u);
  recorder.RemoveDevice(keyOf(2));
  EXPECT_EQ(rt2->Calls(), (std::vector<std::string>{"add 0", "remove", "add 0", "remove"}));
  EXPECT_TRUE(rt2->Owners().empty());
  drainLog();
  EXPECT_EQ(countLines("Added Dev File(" + keyText(1) + ") 1 points\n"), 1);
  EXPECT_EQ(countLines("Removing Dev File(" + keyText(2) + ") Segments="), 1);
  EXPECT_EQ(countLines("Starting History Recorder\n"), 2);
}

TEST_F(RecorderTest, PassiveRecordingAsksNoRuntime) {
  auto rt = CountedPtr<FakeDevRT>(new FakeDevRT(&recorder, keyOf(1)));
  // The passive Start has to come before the device is added, because a recorder that was never
  // started asks the runtime on adding.
  recorder.Start(5, true);
  add(1, {"t"}, rt);
  recorder.Stop();
  recorder.Start(5, true);
  recorder.RemoveDevice(keyOf(1));
  EXPECT_TRUE(rt->Calls().empty());
}

TEST_F(RecorderTest, StartWhileRecordingOnlyChangesThePassiveFlag) {
  auto rt = CountedPtr<FakeDevRT>(new FakeDevRT(&recorder, keyOf(1)));
  recorder.Start(5, true);
  add(1, {"t"}, rt);
  // The recorder is already running, so this call neither restarts it nor asks the runtimes of
  // devices it already holds.
  recorder.Start(10, false);
  EXPECT_TRUE(rt->Calls().empty());
  // The interval stayed 5 s; the flag now says active, so a new device is asked.
  data(1, {1});
  stepAfter(5000);
  EXPECT_EQ(history(1)->GetTotalRecordCount(), 1);
  auto rt2 = CountedPtr<FakeDevRT>(new FakeDevRT(&recorder, keyOf(2)));
  add(2, {"t"}, rt2);
  EXPECT_EQ(rt2->Calls(), (std::vector<std::string>{"add 0"}));
  drainLog();
  EXPECT_EQ(countLines("Starting History Recorder"), 1);
}

// The recorder's request is the only one on the runtime, so withdrawing it in Stop empties the
// list and the runtime calls CloseDevice while Stop is still at work. The recorder must allow that
// re-entry, and the close is logged once in all.
TEST_F(RecorderTest, AnEmptiedRequestListClosesTheDeviceFromInsideTheCall) {
  auto rt = CountedPtr<FakeDevRT>(new FakeDevRT(&recorder, keyOf(1)));
  recorder.Start(5, false);
  add(1, {"t"}, rt);
  data(1, {1});
  recorder.Stop();
  drainLog();
  EXPECT_EQ(countLines("Closing Data File(" + keyText(1) + ")"), 1);
}

// Unlike a history query, which logs an unknown key, these three calls pass over it silently and
// create no entry for it.
TEST_F(RecorderTest, KeysNeverAddedAreIgnored) {
  recorder.Start(5, true);
  const float v[1] = {1};
  recorder.AddData(keyOf(4), v);
  recorder.CloseDevice(keyOf(4));
  recorder.RemoveDevice(keyOf(4));
  stepAfter(5000);
  drainLog();
  EXPECT_EQ(countLines("(" + keyText(4) + ")"), 0);
}

// Adding a key again drops its records and its point list together. Samples from then on follow
// the new list, so the second value lands in "b".
TEST_F(RecorderTest, AddDeviceAgainReplacesTheHistory) {
  add(1, {"t"});
  recorder.Start(5, true);
  data(1, {1});
  stepAfter(5000);
  add(1, {"a", "b"});
  CountedPtr<HistData> h = history(1);
  EXPECT_TRUE(h->IsEmpty());
  data(1, {1, 2});
  stepAfter(5000);
  EXPECT_FLOAT_EQ(history(1)->GetValue(0, 0, 1).average, 2);
}

// The thread runs from creation on, even though nothing is being recorded yet. Resetting the
// global pointer ends it, and the missing time-out line shows that it ended in time; the flush
// makes sure such a line would have reached the capture. The raw impl pointer holds no reference,
// so it must not be used after the reset.
TEST(HistRecorderThread, CreateStartsTheThreadAndTheRecorderEndsPromptly) {
  LogCapture log;
  createHistRecorder();
  ASSERT_TRUE(g_histRecorder);
  auto* impl = dynamic_cast<HistRecorderRTImpl*>(g_histRecorder.get());
  ASSERT_NE(impl, nullptr);
  EXPECT_TRUE(impl->IsRunning());
  EXPECT_FALSE(g_histRecorder->IsRecording());
  g_histRecorder.reset();
  theMsgMgr.Flush();
  EXPECT_FALSE(log->Contains("Timed out waiting to stop recorder thread."));
}

}  // namespace
