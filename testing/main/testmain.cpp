// The main of every test program: GoogleTest's, with the watchdog that
// stops a test which hangs (watchdog.h).
#include <gtest/gtest.h>

#include "watchdog.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::chrono::seconds limit = qvtest::testTimeLimit();
  if (limit.count() > 0) ::testing::UnitTest::GetInstance()->listeners().Append(new qvtest::TestWatchdog(limit));
  return RUN_ALL_TESTS();
}
