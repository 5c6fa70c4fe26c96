// The value table of a live page over runtimes reached through the project.
#include "Hist/pointitemdatamgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Hist/tests/value_runtime.h"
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
  rt->set(5, 3, 1.0f);
  mgr->AddPoint(pointCord("Plant", 5, 3));
  mgr->Start();
  rt->closeGate();
  mgr->Trigger(&first);
  rt->waitEntered(1);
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

}  // namespace
