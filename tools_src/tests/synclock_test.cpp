/*
 * Tests shared/exclusive locks by running real threads against them, plus a guard that holds a
 * named mutex for its scope. The parameterised tests put both lock kinds through the same rules:
 * readers share, a writer is alone, and a writer waits until the last reader leaves. The
 * MTXSyncLock tests then look behind the lock, at the reader count in shared memory and the
 * semaphore that serves as its gate. Threads report through atomics and latches. A check that
 * somebody is still blocked sleeps for kSettle first, so a slow machine can hide a fault there but
 * cannot cause a false failure.
 */
#include "qvtoolslib/synclock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <latch>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/waitobjects.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/sharedmem.h"

namespace {

using std::chrono::milliseconds;

// Long enough for a thread that is not blocked to get in.
constexpr milliseconds kSettle{30};

struct Kind {
  const char* label;
  // Each call with the same key gives a lock of the same name (MTXSyncLock)
  // or a new in-process lock (CSSyncLock).
  std::function<SyncLock*(const std::string& key)> make;
};

const Kind kKinds[] = {
    {"CSSyncLock", [](const std::string&) { return newCSSyncLock(); }},
    {"MTXSyncLock", [](const std::string& key) { return newMTXSyncLock(("sl_" + key).c_str()); }},
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.label; }

class SyncLockKinds : public ::testing::TestWithParam<Kind> {
 protected:
  // The label is part of the name, so each kind gets its own: "share" becomes "share_MTXSyncLock",
  // and the factory puts "sl_" in front.
  SyncLock* make(const char* key) {
    const std::string name = std::string(key) + "_" + GetParam().label;
    return GetParam().make(name);
  }
};

INSTANTIATE_TEST_SUITE_P(Both, SyncLockKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(SyncLockKinds, ReadersShare) {
  CountedPtr<SyncLock> lock(make("share"));
  ASSERT_NE(lock.get(), nullptr);
  constexpr int kReaders = 6;
  // If readers shut each other out, the first would wait here for ever, so a broken lock shows as
  // a hang and not as a failed check.
  std::latch allIn(kReaders);
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&] {
      lock->LockShared();
      allIn.arrive_and_wait();  // returns only when every reader holds the lock
      lock->UnlockShared();
    });
  }
  for (auto& t : readers) t.join();
  lock->Lock();  // everything was given back
  lock->Unlock();
}

TEST_P(SyncLockKinds, WriterExcludesReadersAndWriters) {
  CountedPtr<SyncLock> lock(make("writer"));
  ASSERT_NE(lock.get(), nullptr);
  lock->Lock();
  std::atomic<bool> readerIn{false}, writerIn{false};
  std::thread reader([&] {
    lock->LockShared();
    readerIn = true;
    lock->UnlockShared();
  });
  std::thread writer([&] {
    lock->Lock();
    writerIn = true;
    lock->Unlock();
  });
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(readerIn.load());
  EXPECT_FALSE(writerIn.load());
  lock->Unlock();
  reader.join();
  writer.join();
  EXPECT_TRUE(readerIn.load());
  EXPECT_TRUE(writerIn.load());
}

// The writer waits for the last reader, and that reader opens the gate even
// though another thread's reader closed it.
TEST_P(SyncLockKinds, WriterWaitsForTheLastReader) {
  CountedPtr<SyncLock> lock(make("last"));
  ASSERT_NE(lock.get(), nullptr);
  lock->LockShared();
  std::latch secondIn(1), secondMayGo(1);
  std::atomic<bool> secondOut{false}, writerIn{false};
  std::thread second([&] {
    lock->LockShared();
    secondIn.count_down();
    secondMayGo.wait();
    secondOut = true;
    lock->UnlockShared();
  });
  secondIn.wait();
  std::thread writer([&] {
    lock->Lock();
    writerIn = true;
    // The second reader sets secondOut before it unlocks, so a writer that gets in after the last
    // reader must see true.
    EXPECT_TRUE(secondOut.load());
    lock->Unlock();
  });
  lock->UnlockShared();  // the reader that closed the gate leaves first
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(writerIn.load());
  secondMayGo.count_down();
  second.join();
  writer.join();
  EXPECT_TRUE(writerIn.load());
}

TEST_P(SyncLockKinds, UnlockSharedWithoutLockChangesNothing) {
  CountedPtr<SyncLock> lock(make("unmatched"));
  ASSERT_NE(lock.get(), nullptr);
  // If this took the reader count to -1, the next LockShared would bring it back to 0 and a writer
  // could get in beside that reader.
  lock->UnlockShared();
  lock->LockShared();
  std::atomic<bool> writerIn{false};
  std::thread writer([&] {
    lock->Lock();
    writerIn = true;
    lock->Unlock();
  });
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(writerIn.load());  // the reader still keeps the writer out
  lock->UnlockShared();
  writer.join();
}

TEST_P(SyncLockKinds, ReadersAndWritersUnderContention) {
  // Two objects; for MTXSyncLock they are one lock by name.
  CountedPtr<SyncLock> a(make("stress"));
  // For CSSyncLock b stays null, because a second call would make an unrelated lock that does not
  // exclude the holders of a.
  CountedPtr<SyncLock> b(GetParam().label == std::string("MTXSyncLock") ? make("stress") : nullptr);
  ASSERT_NE(a.get(), nullptr);
  std::atomic<int> readers{0}, writers{0}, faults{0};
  // Deliberately not atomic: the lock alone protects it, so writers that overlap can lose an
  // increment and spoil the final total.
  long guarded = 0;  // changed by writers only, read by readers
  auto work = [&](SyncLock* lock, int id) {
    for (int i = 0; i < 400; ++i) {
      // One turn in five writes. The 400 consecutive values of i + id hold 80 multiples of 5 for
      // any id, so 8 threads write 640 times. The id staggers the threads' writing turns.
      if ((i + id) % 5 == 0) {
        lock->Lock();
        // fetch_add returns the value before the addition, so anything but 0 means another writer
        // is inside.
        if (writers.fetch_add(1) != 0 || readers.load() != 0) ++faults;
        ++guarded;
        writers.fetch_sub(1);
        lock->Unlock();
      } else {
        lock->LockShared();
        readers.fetch_add(1);
        if (writers.load() != 0 || guarded < 0) ++faults;
        std::this_thread::yield();
        readers.fetch_sub(1);
        lock->UnlockShared();
      }
    }
  };
  std::vector<std::thread> threads;
  // Odd threads take b when there is one, so four threads work through each object and exclusion
  // has to hold across both.
  for (int t = 0; t < 8; ++t) threads.emplace_back(work, (t % 2 && b.get() != nullptr) ? b.get() : a.get(), t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(guarded, 8 * 400 / 5);
}

TEST(MTXSyncLock, LocksOfOneNameAreOneLock) {
  CountedPtr<SyncLock> a(newMTXSyncLock("mtx_one"));
  CountedPtr<SyncLock> b(newMTXSyncLock("mtx_one"));
  ASSERT_TRUE(a.get() && b.get());
  a->LockShared();
  b->LockShared();
  // The count lives in the default region's block named after the lock.
  bool created = true;
  // Maps the block the locks already made, hence created must come back false. Its 4 bytes hold
  // the number of readers, 2 here, one through each object.
  void* count = sharedMemMap("mtx_one", 4, &created);
  ASSERT_NE(count, nullptr);
  EXPECT_FALSE(created);
  int32_t n = 0;
  std::memcpy(&n, count, 4);
  EXPECT_EQ(n, 2);

  std::atomic<bool> writerIn{false};
  std::thread writer([&] {
    b->Lock();
    writerIn = true;
    a->Unlock();  // the gate is one semaphore: either object opens it
  });
  // The count drops from 2 to 1, so the writer stays out until b gives back the other share.
  a->UnlockShared();
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(writerIn.load());
  b->UnlockShared();
  writer.join();
  std::memcpy(&n, count, 4);
  EXPECT_EQ(n, 0);
}

// Making a lock never waits for the guard that a waiting reader holds.
TEST(MTXSyncLock, MadeWhileAReaderWaitsForTheWriter) {
  CountedPtr<SyncLock> a(newMTXSyncLock("mtx_busy"));
  ASSERT_NE(a.get(), nullptr);
  a->Lock();
  std::atomic<bool> readerIn{false};
  std::thread reader([&] {
    a->LockShared();
    readerIn = true;
    a->UnlockShared();
  });
  std::this_thread::sleep_for(kSettle);
  CountedPtr<SyncLock> b(newMTXSyncLock("mtx_busy"));
  EXPECT_NE(b.get(), nullptr);
  EXPECT_FALSE(readerIn.load());
  // Ends the write lock that was taken through a, which lets the waiting reader in.
  b->Unlock();
  reader.join();
  EXPECT_TRUE(readerIn.load());
}

TEST(MTXSyncLock, GateIsTheNamedSemaphore) {
  CountedPtr<SyncLock> lock(newMTXSyncLock("mtx_gate"));
  ASSERT_NE(lock.get(), nullptr);
  bool created = true;
  // The semaphore exists already, so the initial count of 0 given here does not apply and the gate
  // stays open.
  auto gate = platform::openNamedSemaphore("mtx_gate_W", 0, 1, &created);
  EXPECT_FALSE(created);
  lock->Lock();
  platform::WaitObject* o = gate.get();
  // A zero timeout makes this a try: Lock has taken the single count, so the wait times out at
  // once.
  EXPECT_EQ(platform::waitForObjects(&o, 1, false, 0), platform::kWaitTimeout);
  lock->Unlock();
  EXPECT_FALSE(gate->release());  // open already: the maximum is 1
  EXPECT_EQ(platform::waitForObjects(&o, 1, false, 0), platform::kWaitObject0);
  // The successful wait above took the count, so it is given back and the gate is left open.
  gate->release();
}

TEST(MTXSyncLock, NameTooLongForItsCountBlock) {
  char err[kSharedMemErrorSize] = "";
  const std::string name(56, 'm');
  EXPECT_EQ(newMTXSyncLock(name.c_str(), err), nullptr);
  EXPECT_STREQ(err, "SharedMemMgr::map(): name too long (56 characters, at most 55).");
  CountedPtr<SyncLock> ok(newMTXSyncLock(std::string(55, 'm').c_str(), err));
  EXPECT_NE(ok.get(), nullptr);
}

TEST(NamedMutexGuard, HoldsTheNamedMutex) {
  struct Case {
    const char* name;
    int number;
    const char* mutexName;
  };
  // The mutex name is "lk_" and the name, followed by "_" and the number unless that is -1. Zero
  // counts as a number and gives "lk_nmg_0".
  const Case cases[] = {{"nmg", -1, "lk_nmg"}, {"nmg", 3, "lk_nmg_3"}, {"nmg", 0, "lk_nmg_0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mutexName);
    auto m = platform::openNamedMutex(c.mutexName);
    platform::WaitObject* o = m.get();
    int whileHeld = 0, afterwards = 0;
    {
      NamedMutexGuard guard(c.name, c.number);
      // Tried from another thread, since a wait by the thread that holds the guard would not show
      // that others are kept out.
      std::thread([&] { whileHeld = platform::waitForObjects(&o, 1, false, 0); }).join();
    }
    std::thread([&] {
      afterwards = platform::waitForObjects(&o, 1, false, 0);
      // Released in the thread that acquired it, before that thread ends, as a mutex belongs to
      // its owning thread.
      if (afterwards == platform::kWaitObject0) m->release();
    }).join();
    EXPECT_EQ(whileHeld, platform::kWaitTimeout);
    EXPECT_EQ(afterwards, platform::kWaitObject0);
  }
}

TEST(NamedMutexGuard, GuardsOfOneNameExclude) {
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // A new guard for each step makes the threads compete 2000 times (4 * 500). The counter is
        // a plain long, so overlapping guards could lose increments.
        NamedMutexGuard guard("nmg_count", 7);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 2000);
}

}  // namespace
