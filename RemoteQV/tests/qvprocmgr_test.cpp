// The process manager's cycles, driven directly under a fake clock.
#include <gtest/gtest.h>

#include <memory>

#include "RemoteQV/qvprocmgr_impl.h"
#include "testing/fakes/fakeclock.h"

namespace {

constexpr uint64_t kSecond = 10000000ULL;

struct Entry : QVProcEntry {
  explicit Entry(bool* gone) : gone_(gone) {}
  ~Entry() override { *gone_ = true; }
  bool* gone_;
};

TEST(QVProcMgr, AnEntryIdleForMoreThanAnHourIsRetiredAtTheNextCycle) {
  FakeClock clock;
  QVProcMgrImpl mgr;
  bool gone[2] = {};
  const uint64_t start = clock.UtcNow();
  mgr.Add(CountedPtr<QVProcEntry>(new Entry(&gone[0])));
  mgr.Add(CountedPtr<QVProcEntry>(new Entry(&gone[1])));
  clock.SetUtc(start + 3600 * kSecond);
  mgr.RetireIdle();
  EXPECT_EQ(mgr.Count(), 2);  // exactly an hour is not more than an hour
  clock.SetUtc(start + 3601 * kSecond);
  mgr.RetireIdle();
  EXPECT_EQ(mgr.Count(), 1);  // one per cycle, the first in order
  EXPECT_TRUE(gone[0]);
  EXPECT_FALSE(gone[1]);
  mgr.RetireIdle();
  EXPECT_EQ(mgr.Count(), 0);
  EXPECT_TRUE(gone[1]);
}

TEST(QVProcMgr, TwoIdleEntriesNeedTwoCyclesAndAUsedOneStays) {
  FakeClock clock;
  QVProcMgrImpl mgr;
  bool gone[3] = {};
  CountedPtr<QVProcEntry> a(new Entry(&gone[0]));
  CountedPtr<QVProcEntry> b(new Entry(&gone[1]));
  CountedPtr<QVProcEntry> c(new Entry(&gone[2]));
  mgr.Add(a);
  mgr.Add(b);
  mgr.Add(c);
  EXPECT_EQ(a->Owner(), &mgr);
  clock.SetUtc(clock.UtcNow() + 3000 * kSecond);
  b->Touch();
  clock.SetUtc(clock.UtcNow() + 601 * kSecond);  // a and c 3601 s idle, b 601 s
  a.release();
  c.release();
  mgr.RetireIdle();
  EXPECT_TRUE(gone[0]);
  EXPECT_FALSE(gone[2]);
  EXPECT_EQ(mgr.Count(), 2);
  mgr.RetireIdle();
  EXPECT_TRUE(gone[2]);
  EXPECT_EQ(mgr.Count(), 1);
  mgr.RetireIdle();
  EXPECT_EQ(mgr.Count(), 1);
  EXPECT_FALSE(gone[1]);
}

TEST(QVProcMgr, RemoveMovesAnEntryToBeReleasedAtTheCycle) {
  FakeClock clock;
  QVProcMgrImpl mgr;
  bool gone = false;
  auto* raw = new Entry(&gone);
  mgr.Add(CountedPtr<QVProcEntry>(raw));
  mgr.Remove(raw);
  EXPECT_EQ(mgr.Count(), 0);
  EXPECT_FALSE(gone);  // still on the release list
  mgr.Remove(raw);     // no longer there: nothing happens
  mgr.RetireIdle();
  EXPECT_TRUE(gone);
}

TEST(QVProcMgr, AStartedManagerStopsWhenDestroyed) {
  bool gone = false;
  {
    std::unique_ptr<QVProcMgr> mgr(newQVProcMgr());
    mgr->Add(CountedPtr<QVProcEntry>(new Entry(&gone)));
    EXPECT_EQ(mgr->Count(), 1);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
