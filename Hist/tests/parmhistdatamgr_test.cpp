// The parameter-history manager over a runtime that answers history queries
// from a real recorder, as the local runtime does.
#include "Hist/parmhistdatamgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Hist/projectruntime.h"
#include "Hist/tests/recorder_fixture.h"
#include "testing/eventually.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/fakes/model/fakeproject.h"
#include "testing/holdgate.h"

namespace {

// Serves DevGetHistData from the recorder; remembers each query. The first
// queries can be held, each at a gate of its own.
class RecorderRuntime : public FakeControllerRT {
 public:
  explicit RecorderRuntime(HistRecorderRT& recorder) : recorder_(recorder) {}
  struct Query {
    int32_t address;
    HistTime from, to;
    int32_t dt;
  };
  std::vector<Query> queries() {
    std::lock_guard<std::mutex> hold(m_);
    return queries_;
  }
  void failWith(const char* text) {
    std::lock_guard<std::mutex> hold(m_);
    failure_ = text;
  }
  // Query k waits at gates[k].
  void holdAt(std::vector<HoldGate*> gates) {
    std::lock_guard<std::mutex> hold(m_);
    gates_ = std::move(gates);
  }
  RTStatus DevGetHistData(DefCord cord, uint64_t from, uint64_t to, int32_t dt, NameList* points,
                          CountedPtr<Blob>& out) override {
    HoldGate* gate = nullptr;
    {
      std::lock_guard<std::mutex> hold(m_);
      if (entered_ < gates_.size()) gate = gates_[entered_];
      ++entered_;
    }
    if (gate != nullptr) gate->pass();
    std::lock_guard<std::mutex> hold(m_);
    queries_.push_back(Query{cord.deviceAddress, static_cast<HistTime>(from), static_cast<HistTime>(to), dt});
    if (!failure_.empty()) return RTStatus{kRtDeviceComm, {}}.Formatted(kRtDeviceComm, "%s", failure_.c_str());
    HistDeviceKey key;
    makeHistDeviceKey(key, cord.controllerName, cord.commName, cord.deviceAddress);
    out.reset(recorder_.GetHistData(key, HistTimeSpan{static_cast<HistTime>(from), static_cast<HistTime>(to)}, dt,
                                    *points));
    return rtStatusOk;
  }

 private:
  HistRecorderRT& recorder_;
  std::mutex m_;
  std::vector<Query> queries_;
  std::string failure_;
  std::vector<HoldGate*> gates_;
  size_t entered_ = 0;
};

DefCord pointOf(int32_t address, const char* block) {
  DefCord c = DefCord::forController("Plant");
  c.level = 4;
  std::strncpy(c.commName, "COM1", sizeof c.commName - 1);
  std::strncpy(c.blockName, block, sizeof c.blockName - 1);
  c.deviceAddress = address;
  return c;
}

class ParmHistTest : public RecorderTest {
 protected:
  static constexpr int64_t kS = kSecond;

  ParmHistTest() {
    add(5, {"t", "h"});
    add(6, {"p"});
    recorder.Start(5, true);
    record(240);  // 20 minutes
    t0_ = history(5)->GetRecordTime(0, 0);
  }
  ~ParmHistTest() override { mgr.reset(); }

  // n records every 5 s; device 5's point t holds the record's number.
  void record(int n) {
    for (int i = 0; i < n; ++i) {
      data(5, {static_cast<float>(made_), 50});
      data(6, {1});
      ++made_;
      stepAfter(5000);
    }
  }
  // The time of record k (5 s apart from the first).
  HistTime at(double seconds) const { return t0_ + static_cast<int64_t>(seconds * kS); }

  void make(const std::vector<DefCord>& points) {
    mgr.reset();
    mgr.reset(createParmHistDataMgr(std::shared_ptr<HistDataSource>(newRTHistDataSource(&runtime)), points));
    mgr->Select(points);
  }
  // Triggers and waits; true when the flag was set at once (nothing read).
  bool trigger(double from, double to) {
    done.store(7);
    mgr->TriggerScan(at(from), at(to), &done);
    const bool atOnce = done.load() == 1;
    while (done.load() != 1) std::this_thread::yield();
    return atOnce;
  }
  // The series of a point, thinned to step seconds, as seconds from t0.
  std::vector<double> series(const DefCord& point, double from, double to, int32_t step = 1) {
    std::unique_ptr<ParmHistData> data(mgr->GetParmHistData(point, at(from), at(to), step));
    std::vector<double> out;
    for (int32_t s = 0; s < data->GetSegmentCount(); ++s)
      for (int32_t i = 0; i < data->GetSampleCount(s); ++i)
        out.push_back(histSeconds(t0_, data->GetSample(s, i)->time));
    return out;
  }
  // The queries since the last call: "address from-to dt", times in seconds from t0.
  std::vector<std::string> newQueries() {
    std::vector<std::string> out;
    auto all = runtime.queries();
    for (size_t i = seen_; i < all.size(); ++i)
      out.push_back(std::to_string(all[i].address) + " " + std::to_string(std::lround(histSeconds(t0_, all[i].from))) +
                    "-" + std::to_string(std::lround(histSeconds(t0_, all[i].to))) + " " + std::to_string(all[i].dt));
    seen_ = all.size();
    return out;
  }

  RecorderRuntime runtime{recorder};
  std::unique_ptr<ParmHistDataMgr> mgr;
  std::atomic<uint8_t> done{0};
  HistTime t0_ = 0;
  int made_ = 0;
  size_t seen_ = 0;
};

using Q = std::vector<std::string>;

TEST_F(ParmHistTest, TheSamePastWindowTwiceReadsOnce) {
  make({pointOf(5, "t"), pointOf(6, "p")});
  EXPECT_FALSE(trigger(100, 700));
  EXPECT_EQ(newQueries(), (Q{"5 100-700 1", "6 100-700 1"}));
  EXPECT_TRUE(trigger(100, 700));
  EXPECT_TRUE(trigger(200, 600));  // inside what was read, at a coarser step
  EXPECT_EQ(newQueries(), Q{});
  EXPECT_FALSE(series(pointOf(5, "t"), 100, 700, 100).empty());
  drainLog();
  EXPECT_EQ(countLines("Triggered Scan"), 1);
  EXPECT_EQ(countLines("Read Parm Hist Data "), 1);
  EXPECT_EQ(countLines("Select(2 cords)"), 1);
}

TEST_F(ParmHistTest, ALiveWindowExtendsAtEachTrigger) {
  make({pointOf(5, "t")});
  const double last = histSeconds(t0_, history(5)->GetTimeSpan().end);  // 1195
  EXPECT_FALSE(trigger(last - 600, last + 60));
  EXPECT_EQ(newQueries(), (Q{"5 595-1255 1"}));
  record(2);
  EXPECT_FALSE(trigger(last - 600, last + 60));
  EXPECT_EQ(newQueries(), (Q{"5 1195-1255 1"}));
  record(1);
  EXPECT_FALSE(trigger(last - 590, last + 70));  // forward by less than the length
  EXPECT_EQ(newQueries(), (Q{"5 1205-1265 1"}));
  EXPECT_EQ(series(pointOf(5, "t"), 0, 2000).back(), last + 15);
  drainLog();
  EXPECT_EQ(countLines("Extending DevHist(Plant.COM1.5) "), 2);
}

TEST_F(ParmHistTest, ZoomingInOrOutReadsInFull) {
  make({pointOf(5, "t")});
  EXPECT_FALSE(trigger(0, 1100));  // dt 2
  EXPECT_FALSE(trigger(100, 600));  // inside, dt 1: zoom in
  EXPECT_FALSE(trigger(0, 1195));  // dt 2 again: zoom out
  EXPECT_EQ(newQueries(), (Q{"5 0-1100 2", "5 100-600 1", "5 0-1195 2"}));
}

TEST_F(ParmHistTest, TheHeldHistoryKeepsHalfAWindowBeforeItsStart) {
  struct Case {
    double length;
    double keep;
  } cases[] = {{600, 300}, {60, 60}, {100, 60}, {130, 65}};
  for (const Case& c : cases) {
    make({pointOf(5, "t")});
    seen_ = runtime.queries().size();
    ASSERT_FALSE(trigger(0, 400));
    // Forward, starting inside the held span at the same step: an
    // extension, then the trim.
    ASSERT_FALSE(trigger(400, 400 + c.length));
    EXPECT_EQ(newQueries(), (Q{"5 0-400 1", "5 400-" + std::to_string(400 + static_cast<int>(c.length)) + " 1"}));
    EXPECT_EQ(series(pointOf(5, "t"), -100, 5000).front(), 400 - c.keep) << c.length;
  }
}

TEST_F(ParmHistTest, ADeselectedDeviceIsNotRead) {
  make({pointOf(5, "t"), pointOf(6, "p")});
  mgr->Select({pointOf(6, "p")});
  EXPECT_FALSE(trigger(0, 100));
  EXPECT_EQ(newQueries(), (Q{"6 0-100 1"}));
  EXPECT_TRUE(series(pointOf(5, "t"), 0, 100).empty());
  EXPECT_EQ(series(pointOf(6, "p"), 0, 100).size(), 21u);
}

TEST_F(ParmHistTest, APointMissingFromTheFetchedNamesGetsAnEmptySeries) {
  make({pointOf(5, "t"), pointOf(5, "zz")});
  EXPECT_FALSE(trigger(0, 100));
  EXPECT_EQ(series(pointOf(5, "T"), 0, 100).size(), 21u);  // names match ignoring case
  EXPECT_TRUE(series(pointOf(5, "zz"), 0, 100).empty());
  std::unique_ptr<ParmHistData> none(mgr->GetParmHistData(pointOf(9, "t"), at(0), at(100), 1));
  EXPECT_EQ(none->GetSegmentCount(), 0);
  EXPECT_EQ(none->GetSample(0, 0)->average, HistNoValue);
}

TEST_F(ParmHistTest, AnErrorStatusKeepsTheCacheAndLogsTheText) {
  make({pointOf(5, "t")});
  EXPECT_FALSE(trigger(0, 100));
  runtime.failWith("Device not responding");
  EXPECT_FALSE(trigger(200, 800));  // outside what is held: a full read, which fails
  EXPECT_EQ(series(pointOf(5, "t"), 0, 100).size(), 21u);
  ASSERT_TRUE(log->WaitFor("DevGetHistData error: Device not responding HistDataDev(Plant.COM1.5)"));
  EXPECT_EQ(typeOf("DevGetHistData error:"), static_cast<uint32_t>(kLogW3));
}

TEST_F(ParmHistTest, TheSeriesFollowsTheStepAndTheWindow) {
  make({pointOf(5, "t")});
  EXPECT_FALSE(trigger(0, 200));
  EXPECT_EQ(series(pointOf(5, "t"), 50, 80), (std::vector<double>{50, 55, 60, 65, 70, 75, 80}));
  std::unique_ptr<ParmHistData> data(mgr->GetParmHistData(pointOf(5, "t"), at(50), at(60), 1));
  ASSERT_EQ(data->GetSampleCount(0), 3);
  EXPECT_EQ(data->GetSample(0, 1)->average, 11.0f);  // record 11 is 55 s after the first
  EXPECT_EQ(data->GetSample(0, 1)->minimum, 11.0f);
}

// The chart asks for another window while the read of the first one is
// out: that read ends without setting the flag, which stays clear until the
// window asked last has been read; the series is then that window's.
TEST_F(ParmHistTest, AWindowAskedDuringAReadIsDoneOnlyOnceItIsRead) {
  HoldGate first, second;
  first.close();
  second.close();
  runtime.holdAt({&first, &second});
  make({pointOf(5, "t")});
  std::atomic<uint8_t> flag{7};
  mgr->TriggerScan(at(600), at(1100), &flag);
  first.waitInside();
  mgr->TriggerScan(at(0), at(400), &flag);  // before what the first read brings: a full read
  EXPECT_EQ(flag.load(), 0);
  first.open();
  second.waitInside();  // the first read is over
  EXPECT_EQ(flag.load(), 0) << "done before the window asked last was read";
  second.open();
  ASSERT_TRUE(eventually([&] { return flag.load() == 1; }));
  EXPECT_EQ(newQueries(), (Q{"5 600-1100 1", "5 0-400 1"}));
  const std::vector<double> held = series(pointOf(5, "t"), -100, 2000);
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(held.front(), 0);
  EXPECT_EQ(held.back(), 400);
}

// The chart zooms in while the read of its window is out: the zoomed window
// lies inside the one being read, at the same step, so it needs no read of
// its own, but it is done only once that read has ended, and the series is
// then the zoomed window's. Asked again with no read out, it is done at once.
TEST_F(ParmHistTest, AZoomAskedDuringTheReadOfItsWindowIsDoneWhenThatReadEnds) {
  HoldGate first;
  first.close();
  runtime.holdAt({&first});
  make({pointOf(5, "t")});
  std::atomic<uint8_t> flag{7};
  mgr->TriggerScan(at(0), at(400), &flag);  // dt 1
  first.waitInside();
  mgr->TriggerScan(at(100), at(300), &flag);  // dt 1
  EXPECT_EQ(flag.load(), 0) << "done before the read of what it shows had ended";
  first.open();
  ASSERT_TRUE(eventually([&] { return flag.load() == 1; }));
  std::vector<double> zoomed = series(pointOf(5, "t"), 100, 300);
  ASSERT_EQ(zoomed.size(), 41u);
  EXPECT_EQ(zoomed.front(), 100);
  EXPECT_EQ(zoomed.back(), 300);
  EXPECT_EQ(newQueries(), (Q{"5 0-400 1"})) << "the zoom was read apart";

  EXPECT_TRUE(trigger(100, 300)) << "with no read out, the same zoom waited";
  EXPECT_EQ(newQueries(), Q{});
}

// The chart's thread selects, triggers and reads series while the manager's
// thread reads (run under ThreadSanitizer too).
TEST_F(ParmHistTest, TheChartThreadWorksWhileTheManagerReads) {
  make({pointOf(5, "t"), pointOf(6, "p")});
  for (int round = 0; round < 20; ++round) {
    std::atomic<uint8_t> flag{0};
    mgr->TriggerScan(at(round * 10), at(600 + round * 30), &flag);
    for (int i = 0; flag.load() == 0; ++i) {
      std::unique_ptr<ParmHistData> d(mgr->GetParmHistData(pointOf(5 + i % 2, i % 2 ? "p" : "t"), at(0), at(900), 5));
      if (i % 7 == 0) mgr->Select(i % 2 ? std::vector<DefCord>{pointOf(5, "t")} : std::vector<DefCord>{pointOf(6, "p")});
      std::this_thread::yield();
    }
  }
  mgr->Select({pointOf(5, "t")});
  EXPECT_FALSE(trigger(0, 100));
  EXPECT_EQ(series(pointOf(5, "t"), 0, 100).size(), 21u);
}

// A controller that holds every history read at a gate and then fails it,
// as one that does not answer; it tells at its end how many reads it got.
class HeldHistoryRuntime : public FakeControllerRT {
 public:
  explicit HeldHistoryRuntime(std::shared_ptr<std::atomic<int>> readsAtEnd) : readsAtEnd_(std::move(readsAtEnd)) {}
  ~HeldHistoryRuntime() override { readsAtEnd_->store(reads_.load()); }
  RTStatus DevGetHistData(DefCord, uint64_t, uint64_t, int32_t, NameList*, CountedPtr<Blob>&) override {
    ++reads_;
    gate.pass();
    return RTStatus{kRtLinkFailed, "TCP Receive Timeout"};
  }
  int reads() const { return reads_.load(); }
  HoldGate gate;

 private:
  std::atomic<int> reads_{0};
  std::shared_ptr<std::atomic<int>> readsAtEnd_;
};

struct ParmHistLeaving : ::testing::Test {
  static constexpr int64_t kSecond = 10000000;
  std::shared_ptr<std::atomic<int>> readsAtEnd = std::make_shared<std::atomic<int>>(-1);
  FakeProject project;
  HeldHistoryRuntime* rt = new HeldHistoryRuntime(readsAtEnd);  // owned by the project, then by the readers
  const std::vector<DefCord> points = {pointOf(5, "t"), pointOf(6, "p")};
  const HistTime start = HistNoTime + 3600LL * kSecond;

  ParmHistLeaving() { project.addController("Plant", rt); }
  // A chart's manager over the project's runtime with its first read asked for.
  std::unique_ptr<ParmHistDataMgr> chart(std::atomic<uint8_t>* done) {
    std::unique_ptr<ParmHistDataMgr> m(
        createParmHistDataMgr(std::shared_ptr<HistDataSource>(newRTHistDataSource(projectRuntimeOf(points[0]))), points));
    m->Select(points);
    m->TriggerScan(start, start + 600 * kSecond, done);
    return m;
  }
  // The project closed and the gate opened: the readers end alone and let
  // the runtime go; the number of reads it got.
  int readsWhenAllHaveEnded() {
    theProject.release();
    rt->gate.open();
    EXPECT_TRUE(eventually([&] { return readsAtEnd->load() >= 0; })) << "a reader kept the runtime";
    return readsAtEnd->load();
  }
};

// The chart's page goes (Run Mode left, another page, the project closed)
// while a device holds the history read: the manager goes at once; the read
// ends on the thread, which reads no further device, touches neither the
// page's done flag nor the project, and then lets its source and the
// runtime go.
TEST_F(ParmHistLeaving, TheManagerGoesWhileAReadIsHeldAndItsThreadEndsAlone) {
  auto done = std::make_unique<std::atomic<uint8_t>>(7);
  rt->gate.close();
  std::unique_ptr<ParmHistDataMgr> mgr = chart(done.get());
  rt->gate.waitInside();
  {
    GateValve valve(rt->gate, std::chrono::seconds(10));
    mgr.reset();
    ASSERT_FALSE(valve.fired.load()) << "the manager waited for the held read";
  }
  EXPECT_EQ(done->load(), 0) << "the flag was set while the read was held";
  done.reset();
  EXPECT_EQ(readsWhenAllHaveEnded(), 1) << "a device was read after the manager went";
}

// Many charts on a controller that holds its reads (Run Mode toggled on
// their page): while the first one's history read is out, no other chart's
// reaches the controller, and those of charts that went meanwhile never do.
TEST_F(ParmHistLeaving, NoHistoryReadQueuesBehindAnEarlierChartsOnItsController) {
  std::atomic<uint8_t> done{0};
  rt->gate.close();
  std::unique_ptr<ParmHistDataMgr> first = chart(&done);
  rt->gate.waitInside();
  std::vector<std::unique_ptr<ParmHistDataMgr>> later;
  for (int i = 0; i < 5; ++i) later.push_back(chart(&done));
  EXPECT_FALSE(eventually([&] { return rt->reads() >= 2; }, 300)) << "a read queued behind the held one";
  {
    GateValve valve(rt->gate, std::chrono::seconds(10));
    first.reset();
    later.clear();
    EXPECT_FALSE(valve.fired.load()) << "a manager waited for the held read";
  }
  EXPECT_EQ(readsWhenAllHaveEnded(), 1);
}

}  // namespace
