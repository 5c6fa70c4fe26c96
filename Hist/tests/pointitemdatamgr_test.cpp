// The value table of a live page over runtimes reached through the project.
#include "Hist/pointitemdatamgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Hist/tests/value_runtime.h"
#include "testing/eventually.h"
#include "model/project_mgr.h"
#include "testing/fakes/model/fakeproject.h"

namespace {

DefCord pointCord(const char* controller, int32_t address, int32_t block) {
  DefCord c = DefCord::forController(controller);
  c.level = 4;
  std::strncpy(c.commName, "Line1", sizeof(c.commName) - 1);
  c.deviceAddress = address;
  c.blockIndex = block;
  return c;
}

void waitDone(const std::atomic<uint8_t>& done) {
  while (done.load() == 0) std::this_thread::yield();
}

// Opens the runtime's gate after a long while unless dismissed first: a
// call that waits for a held read then returns late (fired) instead of never.
class Valve {
 public:
  explicit Valve(ValueRuntime* rt)
      : thread_([this, rt] {
          std::unique_lock<std::mutex> lk(m_);
          if (cv_.wait_for(lk, std::chrono::seconds(10), [this] { return dismissed_; })) return;
          fired.store(true);
          rt->openGate();
        }) {}
  ~Valve() { dismiss(); }
  void dismiss() {
    {
      std::lock_guard<std::mutex> lk(m_);
      dismissed_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> fired{false};

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool dismissed_ = false;
  std::thread thread_;
};

struct PointDataTest : ::testing::Test {
  FakeProject project;
  ValueRuntime* rt = new ValueRuntime;  // owned by the project
  std::atomic<uint8_t> first{0}, during{0}, last{0};
  std::unique_ptr<PointItemDataMgr> mgr{createPointItemDataMgr()};

  PointDataTest() { project.addController("Plant", rt); }
  ~PointDataTest() override {
    rt->openGate();
    mgr.reset();  // the thread ends before the project and its runtime go
  }
  // One refresh, waited for.
  void refresh() {
    last.store(0);
    mgr->Trigger(&last);
    waitDone(last);
  }
  // One point of device 5 registered, the thread started and its first
  // refresh (told through first) held inside the device's read.
  void holdTheFirstRead() {
    rt->set(5, 3, 1.0f);
    mgr->AddPoint(pointCord("Plant", 5, 3));
    mgr->Start();
    rt->closeGate();
    mgr->Trigger(&first);
    rt->waitEntered(1);
  }
};

TEST_F(PointDataTest, PointsOfOneAddressAreReadTogetherIntoTheirEntries) {
  rt->set(5, 3, 1.5f);
  rt->set(5, 9, 2.5f);
  rt->set(7, 1, 3.5f);
  EXPECT_EQ(mgr->AddPoint(pointCord("Plant", 5, 3)), 0);
  EXPECT_EQ(mgr->AddPoint(pointCord("Plant", 7, 1)), 1);
  EXPECT_EQ(mgr->AddPoint(pointCord("Plant", 5, 9)), 2);
  mgr->Start();
  mgr->Start();
  refresh();
  EXPECT_EQ(rt->reads(), (std::vector<std::string>{"5:3,9", "7:1"}));
  EXPECT_EQ(mgr->GetValue(0), 1.5f);
  EXPECT_EQ(mgr->GetValue(1), 3.5f);
  EXPECT_EQ(mgr->GetValue(2), 2.5f);
}

TEST_F(PointDataTest, ARefreshWithoutPointsOnlySetsTheDoneFlag) {
  mgr->Start();
  refresh();
  EXPECT_TRUE(rt->reads().empty());
  EXPECT_EQ(mgr->GetValue(-1), kMissingValue);
  EXPECT_EQ(mgr->GetValue(0), kMissingValue);
  mgr->AddPoint(pointCord("Plant", 5, 3));
  EXPECT_EQ(mgr->GetValue(0), kMissingValue);  // registered, not read yet
  EXPECT_EQ(mgr->GetValue(1), kMissingValue);
}

// More points on one device than the table holds: the whole group is read
// (into a buffer of its own size), the points past the table get an index
// and never a value.
TEST_F(PointDataTest, PointsPastTheTableGetAnIndexAndNoValue) {
  const int32_t n = PointItemDataMgr::kTableSize + 2;
  for (int32_t i = 0; i < n; ++i) {
    rt->set(4, i, static_cast<float>(i) + 0.25f);
    EXPECT_EQ(mgr->AddPoint(pointCord("Plant", 4, i)), i);
  }
  mgr->Start();
  refresh();
  EXPECT_EQ(mgr->GetValue(0), 0.25f);
  EXPECT_EQ(mgr->GetValue(511), 511.25f);
  EXPECT_EQ(mgr->GetValue(512), kMissingValue);
  EXPECT_EQ(mgr->GetValue(513), kMissingValue);
  mgr->SetValue(513, 9.0f);  // goes to the device, not into the table
  EXPECT_EQ(mgr->GetValue(513), kMissingValue);
  EXPECT_EQ(rt->writes().size(), 1u);
}

TEST_F(PointDataTest, ASetValueShowsAtOnceAndTheNextRefreshBringsTheDevicesValue) {
  rt->set(5, 3, 1.0f);
  mgr->AddPoint(pointCord("Plant", 5, 3));
  mgr->SetValue(0, 20.0f);  // thread not even started
  EXPECT_EQ(mgr->GetValue(0), 20.0f);
  EXPECT_EQ(rt->writes(), (std::vector<std::string>{"5:3=20.000000"}));
  mgr->SetValue(-1, 1.0f);
  mgr->SetValue(1, 1.0f);
  EXPECT_EQ(rt->writes().size(), 1u);
  mgr->Start();
  refresh();
  EXPECT_EQ(mgr->GetValue(0), 20.5f);
}

TEST_F(PointDataTest, AFailingDeviceMarksItsPointsMissingWhileOthersRefresh) {
  rt->set(5, 3, 1.0f);
  rt->set(7, 1, 2.0f);
  rt->set(7, 2, 3.0f);
  mgr->AddPoint(pointCord("Plant", 7, 1));
  mgr->AddPoint(pointCord("Plant", 5, 3));
  mgr->AddPoint(pointCord("Plant", 7, 2));
  mgr->Start();
  refresh();
  ASSERT_EQ(mgr->GetValue(0), 2.0f);
  rt->failDevice(7);
  rt->set(5, 3, 4.0f);
  refresh();
  EXPECT_EQ(mgr->GetValue(0), kMissingValue);
  EXPECT_EQ(mgr->GetValue(1), 4.0f);
  EXPECT_EQ(mgr->GetValue(2), kMissingValue);
}

// The runtime writes the values before the failing block; the group still
// counts as failed as a whole.
TEST_F(PointDataTest, ABulkReadStoppingAtAMissingBlockFailsTheWholeGroup) {
  rt->set(5, 3, 1.0f);
  rt->set(5, 4, 2.0f);
  mgr->AddPoint(pointCord("Plant", 5, 3));
  mgr->AddPoint(pointCord("Plant", 5, 8));
  mgr->AddPoint(pointCord("Plant", 5, 4));
  mgr->Start();
  refresh();
  EXPECT_EQ(mgr->GetValue(0), kMissingValue);
  EXPECT_EQ(mgr->GetValue(1), kMissingValue);
  EXPECT_EQ(mgr->GetValue(2), kMissingValue);
}

TEST_F(PointDataTest, AGroupWhoseControllerHasNoRuntimeIsSkipped) {
  project.addController("Gone", nullptr);
  rt->set(5, 3, 1.0f);
  mgr->AddPoint(pointCord("Gone", 9, 1));
  mgr->AddPoint(pointCord("Plant", 5, 3));
  mgr->SetValue(0, 7.0f);  // nothing to send to; the table still shows it
  mgr->Start();
  refresh();
  EXPECT_EQ(rt->reads(), (std::vector<std::string>{"5:3"}));
  EXPECT_EQ(mgr->GetValue(0), 7.0f);
  EXPECT_EQ(mgr->GetValue(1), 1.0f);
}

// Groups go by address alone: a second controller's device at the same
// address is read through the first point's cord.
TEST_F(PointDataTest, EquallyAddressedDevicesShareTheFirstCord) {
  ValueRuntime* other = new ValueRuntime;
  project.addController("Other", other);
  rt->set(5, 3, 1.0f);
  rt->set(5, 6, 2.0f);
  mgr->AddPoint(pointCord("Plant", 5, 3));
  mgr->AddPoint(pointCord("Other", 5, 6));
  mgr->Start();
  refresh();
  EXPECT_EQ(rt->reads(), (std::vector<std::string>{"5:3,6"}));
  EXPECT_TRUE(other->reads().empty());
  EXPECT_EQ(mgr->GetValue(1), 2.0f);
}

TEST_F(PointDataTest, TriggersDuringARefreshMakeExactlyOneMore) {
  holdTheFirstRead();
  for (int i = 0; i < 3; ++i) mgr->Trigger(&during);
  rt->allow(1);
  rt->waitEntered(2);  // the first refresh set the flag; the second waits at the gate
  during.store(0);
  rt->allow(1);
  waitDone(during);
  // One trigger after the pair is the third read, not a fourth.
  last.store(0);
  rt->allow(1);
  mgr->Trigger(&last);
  waitDone(last);
  EXPECT_EQ(first.load(), 0);  // the flag moved to the later triggers
  EXPECT_EQ(rt->bulkReads(), 3);
}

// The page thread registers, reads, sets and triggers while the manager
// refreshes (run under ThreadSanitizer too).
TEST_F(PointDataTest, ThePageThreadWorksWhileTheManagerRefreshes) {
  for (int32_t a = 1; a <= 4; ++a)
    for (int32_t b = 0; b < 4; ++b) {
      rt->set(a, b, static_cast<float>(a * 10 + b));
      mgr->AddPoint(pointCord("Plant", a, b));
    }
  mgr->Start();
  int added = 0;
  float seen = 0;
  for (int round = 0; round < 100; ++round) {
    during.store(0);
    mgr->Trigger(&during);
    mgr->Trigger(&during);
    for (int i = 0; during.load() == 0; ++i) {
      seen += mgr->GetValue(i % 40);
      mgr->SetValue(i % 16, static_cast<float>(i));
      if (added < 20 && i % 10 == 0) mgr->AddPoint(pointCord("Plant", 10 + added++ % 7, round % 3));
    }
  }
  (void)seen;
  rt->set(1, 0, 0.25f);
  refresh();
  refresh();
  EXPECT_EQ(mgr->GetValue(0), 0.25f);
}

// Each device's last answer, for the page to learn from: success, a
// device that does not answer, a block the running device lacks, and a
// failure while the runtime has lost its controller.
TEST_F(PointDataTest, TheLastAnswerOfEachDeviceIsKeptAndCounted) {
  rt->set(5, 3, 1.0f);
  rt->set(7, 1, 2.0f);
  rt->failDevice(7);
  mgr->AddPoint(pointCord("Plant", 5, 3));
  mgr->AddPoint(pointCord("Plant", 7, 1));
  mgr->AddPoint(pointCord("Plant", 9, 4));  // no such block
  std::vector<DeviceRead> reads = mgr->LastReads();
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].status.code, 0) << "not read yet";
  EXPECT_EQ(mgr->ReadCount(), 0u);
  mgr->Start();
  refresh();
  EXPECT_EQ(mgr->ReadCount(), 3u);
  reads = mgr->LastReads();
  ASSERT_EQ(reads.size(), 3u);
  const int32_t codes[] = {kRtOk, kRtDeviceComm, kRtNoDevice};
  const int32_t addresses[] = {5, 7, 9};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(reads[i].status.code, codes[i]) << i;
    EXPECT_EQ(reads[i].cord.deviceAddress, addresses[i]) << i;
    EXPECT_FALSE(reads[i].offline) << i;
  }
  EXPECT_STREQ(reads[2].status.text, "Block not found");
  rt->setOffline(true);
  refresh();
  EXPECT_EQ(mgr->ReadCount(), 6u);
  reads = mgr->LastReads();
  EXPECT_FALSE(reads[0].offline) << "a read that succeeded";
  EXPECT_TRUE(reads[1].offline);
  EXPECT_TRUE(reads[2].offline);
}

// The page registers points (a rebuild after a resize) while a device
// holds a read: the registration does not wait for it.
TEST_F(PointDataTest, RegisteringAPointNeverWaitsForAHeldRead) {
  holdTheFirstRead();
  Valve valve(rt);
  EXPECT_EQ(mgr->AddPoint(pointCord("Plant", 6, 1)), 1);
  EXPECT_EQ(mgr->GetValue(0), kMissingValue);
  valve.dismiss();
  EXPECT_FALSE(valve.fired.load()) << "the registration waited for the held read";
  rt->openGate();
  waitDone(first);
}

// A runtime that tells, as it goes, how many reads it served.
class CountedRuntime : public ValueRuntime {
 public:
  explicit CountedRuntime(std::shared_ptr<std::atomic<int>> readsAtEnd) : readsAtEnd_(std::move(readsAtEnd)) {}
  ~CountedRuntime() override { readsAtEnd_->store(bulkReads()); }

 private:
  std::shared_ptr<std::atomic<int>> readsAtEnd_;
};

// The page goes (Run Mode left, another page, the project closed) while a
// device holds a read: the manager goes at once; the read ends on the
// thread, which reads no further device and touches neither the page's
// done flag nor the project, and then lets the runtime go.
TEST(PointDataLeaving, TheManagerGoesWhileAReadIsHeldAndItsThreadEndsAlone) {
  auto readsAtEnd = std::make_shared<std::atomic<int>>(-1);
  FakeProject project;
  auto* rt = new CountedRuntime(readsAtEnd);  // owned by the project, then by the held read
  project.addController("Plant", rt);
  rt->set(5, 3, 1.0f);
  rt->set(7, 1, 2.0f);
  auto done = std::make_unique<std::atomic<uint8_t>>(0);
  std::unique_ptr<PointItemDataMgr> mgr(createPointItemDataMgr());
  mgr->AddPoint(pointCord("Plant", 5, 3));
  mgr->AddPoint(pointCord("Plant", 7, 1));
  mgr->Start();
  rt->closeGate();
  mgr->Trigger(done.get());
  rt->waitEntered(1);
  {
    Valve valve(rt);
    mgr.reset();
    valve.dismiss();
    ASSERT_FALSE(valve.fired.load()) << "the manager waited for the held read";
  }
  done.reset();
  theProject.release();
  rt->openGate();
  ASSERT_TRUE(eventually([&] { return readsAtEnd->load() >= 0; })) << "the thread kept the runtime";
  EXPECT_EQ(readsAtEnd->load(), 1) << "a device read after the manager went";
}

// Run Mode left and entered again, many times, on a controller that holds
// its reads: the shown page's reader starts no read there while the first
// left page's read is still out, and the readers of the pages left in
// between never read at all; nothing queues on the controller.
TEST(PointDataLeaving, NoReadStartsOnAControllerWhileALeftPagesReadIsOut) {
  FakeProject project;
  auto* rt = new ValueRuntime;  // owned by the project
  project.addController("Plant", rt);
  rt->set(5, 3, 1.0f);
  const auto page = [] {
    std::unique_ptr<PointItemDataMgr> m(createPointItemDataMgr());
    m->AddPoint(pointCord("Plant", 5, 3));
    m->Start();
    return m;
  };
  std::atomic<uint8_t> leftDone{0}, shownDone{0};
  rt->closeGate();
  std::unique_ptr<PointItemDataMgr> first = page();
  first->Trigger(&leftDone);
  rt->waitEntered(1);
  first.reset();
  for (int i = 0; i < 5; ++i) page()->Trigger(&leftDone);  // each goes at the end of its line
  std::unique_ptr<PointItemDataMgr> shown = page();
  shown->Trigger(&shownDone);
  EXPECT_FALSE(eventually([&] { return rt->bulkReads() >= 2; }, 300)) << "a read queued behind the held one";
  rt->openGate();
  waitDone(shownDone);
  EXPECT_EQ(shown->GetValue(0), 1.0f);
  EXPECT_EQ(rt->bulkReads(), 2);
  EXPECT_EQ(rt->mostInside(), 1);
  shown.reset();
}

}  // namespace
