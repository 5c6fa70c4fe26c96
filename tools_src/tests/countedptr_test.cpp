/*
 * Checks the intrusive rules of a counted holder by watching two things: the shared count that the
 * holders report, and a death counter that the held object raises in its destructor. A test points
 * its objects at a local counter, copies, assigns or releases holders, then compares both numbers.
 * The last two tests move holders onto other threads, where joining must come before the final
 * counts are read.
 */
#include "qvtoolslib/countedptr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The counter belongs to the test and must outlive the object, because the destructor writes
// through this pointer. The destructor is virtual so that deleting through the base type also runs
// a derived destructor.
struct Probe {
  explicit Probe(int* deaths) : deaths(deaths) {}
  virtual ~Probe() { ++*deaths; }
  int* deaths;
};

struct DerivedProbe : Probe {
  using Probe::Probe;
};

TEST(CountedPtr, NullAdoptsNothing) {
  CountedPtr<Probe> p(nullptr);
  EXPECT_TRUE(p.isEmpty());
  EXPECT_EQ(p.block(), nullptr);
}

TEST(CountedPtr, CountsHoldersAndDisposesAtLastRelease) {
  int deaths = 0;
  CountedPtr<Probe> a(new Probe(&deaths));
  // Two copies plus the original give a count of 3; each release below takes one off, and only the
  // third destroys the object.
  CountedPtr<Probe> b = a, c = a;
  EXPECT_EQ(a.useCount(), 3);
  c.release();
  EXPECT_EQ(a.useCount(), 2);
  EXPECT_EQ(deaths, 0);
  b.release();
  a.release();
  EXPECT_EQ(deaths, 1);
}

TEST(CountedPtr, AssignEmptyReleasesTarget) {
  int deaths = 0;
  CountedPtr<Probe> a(new Probe(&deaths));
  CountedPtr<Probe> empty;
  a.assign(empty);
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(deaths, 1);
}

TEST(CountedPtr, AssignSameBlockKeepsCount) {
  int deaths = 0;
  CountedPtr<Probe> a(new Probe(&deaths));
  CountedPtr<Probe> b = a;
  b.assign(a);
  // Self-assignment must not drop and retake the block, so the count stays at 2 for a and b.
  a = *&a;
  EXPECT_EQ(a.useCount(), 2);
}

TEST(CountedPtr, DetachLeavesObjectAlive) {
  int deaths = 0;
  Probe* raw = nullptr;
  {
    CountedPtr<Probe> a(new Probe(&deaths));
    // After detach the raw pointer owns the object, so the end of this scope destroys nothing and
    // the test must delete it.
    raw = a.detach();
  }
  EXPECT_EQ(deaths, 0);
  delete raw;
  EXPECT_EQ(deaths, 1);
}

TEST(CountedPtr, DerivedHolderSharesBlockWithBase) {
  int deaths = 0;
  CountedPtr<DerivedProbe> d(new DerivedProbe(&deaths));
  CountedPtr<Probe> base = d;
  EXPECT_EQ(base.block(), d.block());
  EXPECT_EQ(d.useCount(), 2);
  d.release();
  EXPECT_EQ(deaths, 0);
  base.release();
  EXPECT_EQ(deaths, 1);
}

TEST(CountedPtr, ArrayVariantAndRanges) {
  CountedArray<char> arr(new char[16]);
  // Three copies in src plus arr make 4. Filling dst adds 3 for 7, and releasing the src range
  // brings the count back to 4.
  std::vector<CountedArray<char>> src(3, arr), dst(3);
  EXPECT_EQ(arr.useCount(), 4);
  auto end = CountedArray<char>::assignRange(src.begin(), src.end(), dst.begin());
  EXPECT_EQ(end, dst.end());
  EXPECT_EQ(arr.useCount(), 7);
  CountedArray<char>::releaseRange(src.begin(), src.end());
  EXPECT_EQ(arr.useCount(), 4);
}

TEST(CountedPtr, ResetDisposesOldBeforeAdopting) {
  int deaths = 0;
  CountedPtr<Probe> a(new Probe(&deaths));
  a.reset(new Probe(&deaths));
  EXPECT_EQ(deaths, 1);
  a.reset();
  EXPECT_EQ(deaths, 2);
  EXPECT_TRUE(a.isEmpty());
}

// Threads each copy and release their own holders of one shared block: no
// reference may be lost or counted twice (a lost one disposes of the object
// while a thread still uses it; ThreadSanitizer reports the unguarded count).
TEST(CountedPtr, HoldersOfOneBlockCopiedOnManyThreads) {
  int deaths = 0;
  CountedPtr<Probe> shared(new Probe(&deaths));
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The closure holds its own reference, which is gone once its thread is joined, so the count
    // returns to 1.
    threads.emplace_back([mine = shared] {
      for (int i = 0; i < kRounds; ++i) {
        CountedPtr<Probe> copy = mine;
        CountedPtr<Probe> other;
        other.assign(copy);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.useCount(), 1);
  EXPECT_EQ(deaths, 0);
  shared.release();
  EXPECT_EQ(deaths, 1);
}

// The last holder may be released on any thread; the object is disposed of
// exactly once, after every thread's last use.
TEST(CountedPtr, LastReleaseOnAnotherThreadDisposesOnce) {
  int deaths = 0;
  for (int round = 0; round < 50; ++round) {
    CountedPtr<Probe> a(new Probe(&deaths));
    CountedPtr<Probe> b = a;
    // The released order is left to chance: either this thread or the main one may drop the last
    // reference, and the join makes the counter readable afterwards.
    std::thread t([held = std::move(b)]() mutable { held.release(); });
    a.release();
    t.join();
  }
  EXPECT_EQ(deaths, 50);
}

}  // namespace
