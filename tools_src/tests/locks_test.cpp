/*
 * Exercises the locking types with real threads: a recursive lock, one with a time limit, a named
 * lock for several readers or one writer, a two-way monitor and event flags. Latches and joins fix
 * the order of steps where a test depends on it, and short sleeps only give a wrong early wake-up
 * time to show. Ownership belongs to the thread, so checks of exclusion run on a second thread.
 */
#include "qvtoolslib/locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "platform/waitobjects.h"

namespace {

using std::chrono::milliseconds;

TEST(SmpLock, ReentrantAndExcludesOtherThreads) {
  CountedPtr<SmpLock> lock(newSmpLock());
  ASSERT_TRUE(lock->Lock());
  ASSERT_TRUE(lock->Lock());  // the owner may enter again
  lock->Unlock();
  lock->Unlock();

  // A plain long on purpose: increments would be lost if the guard did not exclude the other
  // threads, and 4 times 5000 must give 20000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        SyncLockGuard guard(lock.get());
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 20000);
}

TEST(SmpLockTimeOut, FailsOnlyWhenTheWaitTimesOut) {
  CountedPtr<SmpLock> lock(newSmpLockTimeOut(30));
  ASSERT_TRUE(lock->Lock());
  ASSERT_TRUE(lock->Lock());  // recursive for its owner
  bool otherGotIt = true;
  // The main thread still holds the lock twice, so this attempt waits 30 ms and fails. The join
  // ends it before the flag is read.
  std::thread([&] { otherGotIt = lock->Lock(); }).join();
  EXPECT_FALSE(otherGotIt);
  lock->Unlock();
  lock->Unlock();
  // Two Lock calls needed two Unlock calls; only now can another thread enter.
  std::thread([&] {
    otherGotIt = lock->Lock();
    lock->Unlock();
  }).join();
  EXPECT_TRUE(otherGotIt);
  lock->Unlock();  // not the owner: ignored
}

TEST(MultiReaderLock, SlotsAreTheNamedMutexes) {
  CountedPtr<MultiReaderLock> lock(newMultiReaderLock("mrl_names", 5));
  int slot = lock->LockRead();
  ASSERT_EQ(slot, 0);  // the lowest free slot
  std::shared_ptr<platform::Mutex> m0 = platform::openNamedMutex("mrl_names_0");
  std::shared_ptr<platform::Mutex> m1 = platform::openNamedMutex("mrl_names_1");
  int r0 = 0, r1 = 0;
  // Probe from another thread, because the main thread itself owns slot 0. A wait of 0 ms tells a
  // held mutex (timeout) from a free one.
  std::thread([&] {
    platform::WaitObject* o0 = m0.get();
    platform::WaitObject* o1 = m1.get();
    r0 = platform::waitForObjects(&o0, 1, false, 0);
    r1 = platform::waitForObjects(&o1, 1, false, 0);
    // A successful wait takes the mutex, so this thread must give it back before it ends.
    if (r1 == platform::kWaitObject0) m1->release();
  }).join();
  EXPECT_EQ(r0, platform::kWaitTimeout);
  EXPECT_EQ(r1, platform::kWaitObject0);
  lock->UnlockRead(slot);
}

TEST(MultiReaderLock, FiveReadersAtOnceSixthWaits) {
  CountedPtr<MultiReaderLock> lock(newMultiReaderLock("mrl_five", 5));
  // Six arrivals are the five readers plus the main thread, so nobody passes until every slot is
  // taken.
  std::latch allHeld(6);
  std::latch release(1);
  std::vector<int> slots(5, -1);
  std::vector<std::thread> readers;
  for (int i = 0; i < 5; ++i) {
    readers.emplace_back([&, i] {
      slots[static_cast<size_t>(i)] = lock->LockRead();
      allHeld.count_down();
      release.wait();
      lock->UnlockRead(slots[static_cast<size_t>(i)]);
    });
  }
  allHeld.arrive_and_wait();  // all five hold a slot at the same time
  std::set<int> distinct(slots.begin(), slots.end());
  EXPECT_EQ(distinct, (std::set<int>{0, 1, 2, 3, 4}));

  std::atomic<bool> sixthIn{false};
  std::thread sixth([&] {
    int s = lock->LockRead();
    sixthIn = true;
    lock->UnlockRead(s);
  });
  // The pause lets the sixth reader reach its wait; it must not get in while the five still hold
  // their slots.
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_FALSE(sixthIn.load());
  release.count_down();
  for (auto& t : readers) t.join();
  sixth.join();
  EXPECT_TRUE(sixthIn.load());
}

// Readers and writers in a loop: a writer never sees a reader or another
// writer, readers never see a writer. Two objects of one name are one lock.
TEST(MultiReaderLock, WriterExcludesReadersAndWritersUnderContention) {
  CountedPtr<MultiReaderLock> a(newMultiReaderLock("mrl_stress", 5));
  CountedPtr<MultiReaderLock> b(newMultiReaderLock("mrl_stress", 5));
  std::atomic<int> readers{0}, writers{0}, maxReaders{0};
  std::atomic<int> faults{0};
  // The counters are changed only while the lock is held, up on entry and down before the unlock,
  // so any overlap shows in them. Faults are counted and checked once after the joins.
  auto work = [&](MultiReaderLock* lock, int id) {
    for (int i = 0; i < 300; ++i) {
      // About one pass in seven writes, and the thread id shifts the turn so that threads write at
      // different passes.
      if ((i + id) % 7 == 0) {
        lock->LockWrite();
        if (writers.fetch_add(1) != 0 || readers.load() != 0) ++faults;
        writers.fetch_sub(1);
        lock->UnlockWrite();
      } else {
        int s = lock->LockRead();
        int now = readers.fetch_add(1) + 1;
        int seen = maxReaders.load();
        // Raises the maximum without a mutex: a failed exchange reloads seen, and the loop ends
        // once the stored value is at least now.
        while (now > seen && !maxReaders.compare_exchange_weak(seen, now)) {
        }
        if (writers.load() != 0 || now > 5) ++faults;
        // Yielding while the slot is held makes overlap with other threads more likely.
        std::this_thread::yield();
        readers.fetch_sub(1);
        lock->UnlockRead(s);
      }
    }
  };
  std::vector<std::thread> threads;
  // Odd threads use one object and even threads the other, so exclusion has to work across both
  // through the shared name.
  for (int t = 0; t < 8; ++t) threads.emplace_back(work, t % 2 ? a.get() : b.get(), t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_LE(maxReaders.load(), 5);
}

TEST(MultiReaderLock, ReentryAndUpgradeByTheReader) {
  CountedPtr<MultiReaderLock> lock(newMultiReaderLock("mrl_upgrade", 5));
  int first = lock->LockRead();
  int second = lock->LockRead();  // re-entry never blocks
  std::latch otherHolds(1);
  std::latch otherMayGo(1);
  std::atomic<bool> otherReleased{false};
  // The flag is set before the slot is given back, so a writer that gets in afterwards must see it
  // as true.
  std::thread other([&] {
    int s = lock->LockRead();
    otherHolds.count_down();
    otherMayGo.wait();
    otherReleased = true;
    lock->UnlockRead(s);
  });
  // Without this wait the upgrade could run before the other reader holds a slot, and would prove
  // nothing.
  otherHolds.wait();
  std::thread releaser([&] {
    std::this_thread::sleep_for(milliseconds(20));
    otherMayGo.count_down();
  });
  // This thread still holds two read slots; the delayed releaser frees the other reader while the
  // upgrade is waiting.
  lock->LockWrite();  // upgrade: waits only for the other reader
  EXPECT_TRUE(otherReleased.load());
  lock->UnlockWrite();
  // Leaving the write lock does not give back the reads, so both slots are unlocked separately.
  lock->UnlockRead(second);
  lock->UnlockRead(first);
  other.join();
  releaser.join();

  // Everything was given back: a writer on another thread gets in.
  std::thread([&] {
    lock->LockWrite();
    lock->UnlockWrite();
  }).join();
}

TEST(MultiReaderLock, UnlockReadPastTheEndReleasesTheLastSlot) {
  CountedPtr<MultiReaderLock> lock(newMultiReaderLock("mrl_past", 2));
  // Take slot 0 and 1, then give back "slot 9", which is slot 1.
  EXPECT_EQ(lock->LockRead(), 0);
  std::thread([&] {
    int s = lock->LockRead();
    EXPECT_EQ(s, 1);
    lock->UnlockRead(9);
  }).join();
  // A fresh thread gets slot 1 again while the main thread keeps slot 0, which shows that the
  // index 9 was taken as the last slot.
  std::thread([&] {
    int s = lock->LockRead();
    EXPECT_EQ(s, 1);
    lock->UnlockRead(s);
  }).join();
  lock->UnlockRead(0);
}

TEST(SyncMonitor, HandshakeOverTwoManualEvents) {
  CountedPtr<SyncMonitor> mon(newSyncMonitor());
  EXPECT_FALSE(mon->Wait(20));
  EXPECT_FALSE(mon->WaitOther(0));
  // Signal wakes WaitOther, and SignalOther wakes Wait, so the worker answers the main thread. A
  // time of -1 waits without limit.
  std::thread worker([&] {
    if (mon->WaitOther(-1)) mon->SignalOther();
  });
  mon->Signal();
  EXPECT_TRUE(mon->Wait(10000));
  worker.join();
  EXPECT_TRUE(mon->Wait(0));  // stays set until Reset
  EXPECT_TRUE(mon->WaitOther(0));
  mon->Reset();
  EXPECT_FALSE(mon->Wait(0));
  EXPECT_FALSE(mon->WaitOther(0));
}

TEST(EventFlag, ManualAndAutoReset) {
  // The first argument is the starting state, the second selects manual reset. A manual flag stays
  // set through waits until Reset; an automatic one is cleared by the wait that it lets through.
  CountedPtr<EventFlag> manual(newEventFlag(true, true));
  CountedPtr<EventFlag> automatic(newEventFlag(true, false));
  EXPECT_EQ(EventFlag::Wait(manual, 0), 0);
  EXPECT_EQ(EventFlag::Wait(manual, 0), 0);
  EXPECT_EQ(EventFlag::Wait(automatic, 0), 0);
  EXPECT_EQ(EventFlag::Wait(automatic, 0), -1);  // consumed by the first wait
  manual->Reset();
  EXPECT_EQ(EventFlag::Wait(manual, 10), -1);

  std::thread setter([&] { automatic->Set(); });
  EXPECT_EQ(EventFlag::Wait(automatic, -1), 0);
  setter.join();
}

TEST(EventFlag, WaitAnyResults) {
  EXPECT_EQ(EventFlag::WaitAny({}, false, 0), -1);
  std::vector<CountedPtr<EventFlag>> flags;
  // 70 manual flags go past the limit of 64, so setting index 65 alone leaves the wait to time out
  // with -1.
  for (int i = 0; i < 70; ++i) flags.emplace_back(newEventFlag(false, true));
  flags[65]->Set();
  EXPECT_EQ(EventFlag::WaitAny(flags, false, 0), -1);  // only the first 64 count
  flags[10]->Set();
  flags[3]->Set();
  EXPECT_EQ(EventFlag::WaitAny(flags, false, 0), 3);  // the lowest index
  std::vector<CountedPtr<EventFlag>> two{flags[3], flags[4]};
  // With true the call needs both flags: index 3 is still set from before, but 4 is not. Once both
  // are set the result is 0.
  EXPECT_EQ(EventFlag::WaitAny(two, true, 0), -1);
  flags[4]->Set();
  EXPECT_EQ(EventFlag::WaitAny(two, true, 0), 0);

  CountedPtr<EventFlag> late(newEventFlag(false, false));
  std::vector<CountedPtr<EventFlag>> waitOn{flags[0], late};
  std::thread setter([&] { late->Set(); });
  // Index 0 is never set, so the result 1 can come only from the late flag.
  EXPECT_EQ(EventFlag::WaitAny(waitOn, false, -1), 1);
  setter.join();
  EXPECT_EQ(EventFlag::Wait(late, 0), -1);  // the auto-reset flag was taken
}

}  // namespace
