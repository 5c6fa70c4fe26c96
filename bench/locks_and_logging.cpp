/*
 * Measures what the locks, the event flag and a log call cost by themselves: each benchmark makes
 * its object before the timed loop and then repeats one acquire and release, one set and wait, or
 * one log call.
 */
#include <benchmark/benchmark.h>

#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"

static void BM_SmpLockUncontended(benchmark::State& state) {
  CountedPtr<SmpLock> lock(newSmpLock());
  for (auto _ : state) {
    // The guard goes out of scope at the end of each pass, so one pass is a full acquire and
    // release.
    SyncLockGuard guard(lock.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SmpLockUncontended);

static void BM_MultiReaderLockRead(benchmark::State& state) {
  CountedPtr<MultiReaderLock> lock(newMultiReaderLock("bench_MRLK", 5));
  for (auto _ : state) {
    // The slot returned here must go back to UnlockRead. With Threads(4), each thread runs this
    // whole function and makes its own lock object under the same name.
    int slot = lock->LockRead();
    lock->UnlockRead(slot);
  }
}
BENCHMARK(BM_MultiReaderLockRead)->Threads(1)->Threads(4);

static void BM_EventFlagSetWait(benchmark::State& state) {
  CountedPtr<EventFlag> flag(newEventFlag(false, false));
  for (auto _ : state) {
    // Setting the flag first, on the same thread, keeps any hand-over between threads out of the
    // figure.
    flag->Set();
    benchmark::DoNotOptimize(EventFlag::Wait(flag, 0));
  }
}
BENCHMARK(BM_EventFlagSetWait);

// A log call whose type is not enabled costs one check.
static void BM_LogWithoutTransport(benchmark::State& state) {
  class Quiet : public MsgBase {
   public:
    Quiet() : MsgBase("Bench", -1) {}
  } quiet;
  for (auto _ : state) benchmark::DoNotOptimize(quiet.Log(kLogMsg, "value %d", 1));
}
BENCHMARK(BM_LogWithoutTransport);
