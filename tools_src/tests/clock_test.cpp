// The program's clock: the time helpers read whatever clock is installed.
#include <gtest/gtest.h>

#include "qvtoolslib/clock.h"
#include "qvtoolslib/timeutil.h"
#include "testing/fakes/fakeclock.h"

TEST(Clock, TimeHelpersReadTheInstalledClock) {
  {
    FakeClock clock(FakeClock::kDefaultUtc, 3600);
    EXPECT_EQ(getUtcFileTime(), FakeClock::kDefaultUtc);
    EXPECT_EQ(getLocalFileTime(), FakeClock::kDefaultUtc + 3600ULL * kFileTimeUnitsPerSecond);
    SYSTEMTIME st;
    getLocalSystemTime(&st);
    EXPECT_EQ(st.wYear, 2020);
    EXPECT_EQ(st.wHour, 1);
    const int64_t start = theClock().MonotonicMs();
    clock.AdvanceMs(1500);
    EXPECT_EQ(theClock().MonotonicMs(), start + 1500);
    EXPECT_EQ(getUtcFileTime(), FakeClock::kDefaultUtc + 15000000ULL);
  }
  // Gone again: the real clock serves.
  EXPECT_GT(getUtcFileTime(), FakeClock::kDefaultUtc);
  const int64_t a = theClock().MonotonicMs();
  EXPECT_GE(theClock().MonotonicMs(), a);
}
