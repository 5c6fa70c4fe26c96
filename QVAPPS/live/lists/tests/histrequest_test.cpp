// The refetch rule of live trend charts over a table of windows.
#include <gtest/gtest.h>

#include "QVAPPS/live/lists/histrequest.h"

namespace {

constexpr uint64_t kT0 = 132223104000000000ULL;  // 2020-01-01 UTC
constexpr uint64_t kSec = 10000000;

HistRequestSpan span(int64_t startSec, int64_t endSec) {
  return {kT0 + static_cast<uint64_t>(startSec) * kSec, kT0 + static_cast<uint64_t>(endSec) * kSec};
}

struct RefetchCase {
  const char* what;
  HistRequestSpan next;
  bool needed;
};

TEST(HistRequest, AWindowThatMovedLessThanAHundredthOfItsSpanIsNotFetchedAgain) {
  const HistRequestSpan last = span(0, 10100);  // 10100 s
  const RefetchCase cases[] = {
      {"the same window", span(0, 10100), false},
      {"span 1 % shorter (10000 s, 100 s less)", span(100, 10100), false},
      {"span one second more than 1 % shorter", span(101, 10100), true},
      {"start before the last start", span(-1, 10100), true},
      {"end 100 s later, span within 1 %", span(100, 10200), false},
      {"end 102 s later", span(102, 10202), true},
      {"span 1 % longer at the same start", span(0, 10202), false},
      {"span longer by one second more", span(0, 10204), true},
  };
  for (const RefetchCase& c : cases) EXPECT_EQ(histRequestNeeded(false, last, c.next), c.needed) << c.what;
  EXPECT_TRUE(histRequestNeeded(true, last, last)) << "the first request always goes out";
}

TEST(HistRequest, AFixedWindowReachingIntoTheFutureAsksUpToNow) {
  HistTimeWindow fixed;
  fixed.Set(0, kT0, 3600);  // centred on kT0
  const uint64_t now = kT0 + 60 * kSec;
  const HistRequestSpan s = histRequestSpan(fixed, now);
  EXPECT_EQ(s.start, fixed.GetStart());
  EXPECT_EQ(s.end, now);
  // Wholly in the past: the window as it stands.
  const HistRequestSpan past = histRequestSpan(fixed, fixed.GetEnd() + kSec);
  EXPECT_EQ(past.end, fixed.GetEnd());
  // A live window ends at its reference, whatever the time.
  HistTimeWindow live;
  live.Set(1, kT0, 600);
  EXPECT_EQ(histRequestSpan(live, kT0 - kSec).end, kT0);
}

}  // namespace
