// The watchdog of every test program: a test that runs past its limit is
// named, the stacks of all the program's threads are printed (by gdb when it
// can attach, else the test thread's own backtrace) and the program aborts,
// so a hang shows its test and its place long before CTest's time-out.
// The limit is QV_TEST_TIMEOUT seconds (120 when unset; 0 turns it off).
#pragma once

#include <gtest/gtest.h>

#include <chrono>

namespace qvtest {

// The limit a test gets: QV_TEST_TIMEOUT seconds, or the default.
std::chrono::seconds testTimeLimit();

// Arms the watch at each test's start and disarms it at the test's end.
class TestWatchdog : public ::testing::EmptyTestEventListener {
 public:
  explicit TestWatchdog(std::chrono::seconds limit);
  ~TestWatchdog() override;
  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;

 private:
  std::chrono::seconds limit_;
};

}  // namespace qvtest
