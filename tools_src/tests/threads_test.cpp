#include "qvtoolslib/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <latch>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Counts its steps and ends after a given number; tells when it is deleted.
class CountingThread : public CThread {
 public:
  CountingThread(int steps, EventFlag* deleted = nullptr) : limit_(steps), deleted_(deleted) {}
  ~CountingThread() override {
    Stop();
    if (deleted_ != nullptr) deleted_->Set();
  }
  bool Step() override {
    stamps_.push_back(Clock::now());
    return ++steps_ < limit_;
  }
  int steps() const { return steps_.load(); }
  std::vector<Clock::time_point> stamps_;

 private:
  std::atomic<int> steps_{0};
  int limit_;
  EventFlag* deleted_;
};

TEST(CThread, StopOnANeverStartedThreadReturnsAtOnce) {
  CountingThread t(1);
  EXPECT_EQ(t.Stop(), kThreadEnded);
  EXPECT_FALSE(t.IsRunning());
}

TEST(CThread, AFalseStepEndsTheThread) {
  CountedPtr<EventFlag> deleted(newEventFlag(false, true));
  auto* t = new CountingThread(3, deleted.get());
  ASSERT_TRUE(t->Start("Counting", 9999, 0, 1));
  t->Release();  // the thread keeps the object until it ends, then deletes it
  EXPECT_EQ(EventFlag::Wait(deleted, 10000), 0);
}

TEST(CThread, StopAfterTheThreadEndedReturnsZero) {
  CountingThread t(2);
  ASSERT_TRUE(t.Start("Counting", 0));
  while (t.IsRunning()) std::this_thread::yield();
  EXPECT_EQ(t.steps(), 2);
  EXPECT_EQ(t.Stop(), kThreadEnded);
  // A stopped thread can be started again.
  ASSERT_TRUE(t.Start("Counting", 0));
  EXPECT_EQ(t.Stop(), kThreadEnded);
}

TEST(CThread, StepsKeepTheirPeriod) {
  const int period = 20;
  CountingThread t(6);
  auto before = Clock::now();
  ASSERT_TRUE(t.Start("Periodic", 0, period, 1));
  // Start returns only after the first period.
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(period));
  while (t.IsRunning()) std::this_thread::yield();
  t.Stop();
  ASSERT_EQ(t.stamps_.size(), 6u);
  // Step starts are never closer than one period apart.
  for (size_t i = 1; i < t.stamps_.size(); ++i) {
    EXPECT_GE(t.stamps_[i] - t.stamps_[i - 1], std::chrono::milliseconds(period) - std::chrono::microseconds(500));
  }
}

// A step that blocks on the stop event returns as soon as Stop sets it.
class BlockingThread : public CThread {
 public:
  ~BlockingThread() override { Stop(); }
  bool Step() override {
    entered.Set();
    EventFlag::Wait(StopEvent(), 60000);
    return true;
  }
  void setPeriodTimeout(int ms) { SetStopTimeOut(ms); }
  CountedPtr<EventFlag> enteredFlag{newEventFlag(false, true)};
  EventFlag& entered = *enteredFlag;
};

TEST(CThread, StopWakesAStepWaitingOnTheStopEvent) {
  BlockingThread t;
  ASSERT_TRUE(t.Start("Blocking", 0));
  ASSERT_EQ(EventFlag::Wait(t.enteredFlag, 10000), 0);
  EXPECT_EQ(t.Stop(), kThreadEnded);
  EXPECT_FALSE(t.IsRunning());
}

TEST(CThread, StartOnARunningThreadOnlyChangesThePeriod) {
  BlockingThread t;
  ASSERT_TRUE(t.Start("Blocking", 0));
  ASSERT_EQ(EventFlag::Wait(t.enteredFlag, 10000), 0);
  int32_t id = t.ThreadId();
  EXPECT_TRUE(t.Start("Blocking", 50));
  EXPECT_EQ(t.ThreadId(), id);
  EXPECT_EQ(t.Stop(), kThreadEnded);
}

// Each step tells that it began, waits for the test's go and gives the
// answer the test set for it.
class GatedThread : public CThread {
 public:
  ~GatedThread() override {
    SetStopTimeOut(10000);
    go->Set();
    Stop();
  }
  bool Step() override {
    ++steps;
    entered->Set();
    EventFlag::Wait(go, 60000);
    return answer.load();
  }
  CountedPtr<EventFlag> entered{newEventFlag(false, false)};
  CountedPtr<EventFlag> go{newEventFlag(false, false)};
  std::atomic<bool> answer{true};
  std::atomic<int> steps{0};
};

TEST(CThread, AStartDuringAStepThatEndsTheThreadKeepsItRunning) {
  GatedThread t;
  t.answer = false;
  ASSERT_TRUE(t.Start("Gated", 0));
  ASSERT_EQ(EventFlag::Wait(t.entered, 10000), 0);
  // The caller is told the thread runs: the failing step must not end it.
  EXPECT_TRUE(t.Start("Gated", 0));
  t.go->Set();
  ASSERT_EQ(EventFlag::Wait(t.entered, 10000), 0) << "a next step runs";
  EXPECT_TRUE(t.IsRunning());
  t.go->Set();
  while (t.IsRunning()) std::this_thread::yield();
  EXPECT_EQ(t.steps.load(), 2) << "with no Start during it, the next false step ends it";
}

TEST(CThread, AStartDuringAnEarlierStepDoesNotKeepALaterFalseStepRunning) {
  GatedThread t;
  ASSERT_TRUE(t.Start("Gated", 0));
  ASSERT_EQ(EventFlag::Wait(t.entered, 10000), 0);
  EXPECT_TRUE(t.Start("Gated", 0));
  t.go->Set();
  ASSERT_EQ(EventFlag::Wait(t.entered, 10000), 0);
  t.answer = false;
  t.go->Set();
  while (t.IsRunning()) std::this_thread::yield();
  EXPECT_EQ(t.steps.load(), 2);
}

// A step that ignores the stop request until the test lets it go.
class StubbornThread : public CThread {
 public:
  StubbornThread(EventFlag* release, EventFlag* deleted) : release_(release), deleted_(deleted) {
    SetStopTimeOut(30);
  }
  ~StubbornThread() override {
    Stop();
    deleted_->Set();
  }
  bool Step() override {
    entered->Set();
    EventFlag::Wait(release_, 60000);
    return true;
  }
  CountedPtr<EventFlag> entered{newEventFlag(false, true)};

 private:
  EventFlag* release_;
  EventFlag* deleted_;
};

TEST(CThread, AThreadThatDoesNotStopInTimeIsLeftRunningAndDeletesItself) {
  CountedPtr<EventFlag> release(newEventFlag(false, true));
  CountedPtr<EventFlag> deleted(newEventFlag(false, true));
  auto* t = new StubbornThread(release.get(), deleted.get());
  ASSERT_TRUE(t->Start("Stubborn", 0));
  ASSERT_EQ(EventFlag::Wait(t->entered, 10000), 0);
  EXPECT_EQ(t->Stop(), kThreadStopTimedOut);
  EXPECT_FALSE(t->Start("Stubborn", 0));  // the old thread still runs its step
  t->Release();                           // the thread's own reference keeps it
  EXPECT_EQ(EventFlag::Wait(deleted, 0), -1);
  release->Set();
  EXPECT_EQ(EventFlag::Wait(deleted, 10000), 0);
}

TEST(CThread, DeletingAfterATimedOutStopWaitsForTheStep) {
  CountedPtr<EventFlag> release(newEventFlag(false, true));
  CountedPtr<EventFlag> deleted(newEventFlag(false, true));
  auto* t = new StubbornThread(release.get(), deleted.get());
  ASSERT_TRUE(t->Start("Stubborn", 0));
  ASSERT_EQ(EventFlag::Wait(t->entered, 10000), 0);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    release->Set();
  });
  delete t;  // times out once, then waits for the step to come back
  EXPECT_EQ(EventFlag::Wait(deleted, 0), 0);
  releaser.join();
}

class NoCounterWatch : public StopWatch {
 public:
  NoCounterWatch() : StopWatch(0) {}
};

TEST(StopWatch, ElapsedOperations) {
  NoCounterWatch none;
  EXPECT_EQ(none.ElapsedTicks(), 0);
  EXPECT_EQ(none.ElapsedMs(true), 0);
  EXPECT_EQ(none.ElapsedUs(), 0);
  EXPECT_EQ(none.ElapsedSec(), 0.0);
  EXPECT_EQ(none.ElapsedWholeSec(), 0);
  EXPECT_EQ(none.ElapsedMin(), 0);

  StopWatch w;
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  int64_t ticks = w.ElapsedTicks(true);
  EXPECT_GE(ticks, 3000000);  // nanosecond ticks
  EXPECT_GE(w.TicksToSec(ticks), 0.003);
  EXPECT_LT(w.ElapsedTicks(), ticks + 1000000000);
  EXPECT_GE(w.ElapsedMs(), 0);
}

TEST(LocalTimeStamp, Shape) {
  const char* s = LocalTimeStamp();
  ASSERT_EQ(std::strlen(s), 12u);
  EXPECT_EQ(s[2], ':');
  EXPECT_EQ(s[5], ':');
  EXPECT_EQ(s[8], '.');
}

}  // namespace
