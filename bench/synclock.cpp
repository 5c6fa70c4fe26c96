/*
 * Times lock and unlock pairs, shared and exclusive, and the lookup of a block already mapped in
 * shared memory. The lock benchmarks' argument picks the in-process lock (0) or the named one (1).
 * All threads of a run use the same lock, so the four-thread runs include contention.
 */
#include <benchmark/benchmark.h>

#include <cstdio>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/sharedmem.h"
#include "qvtoolslib/synclock.h"

namespace {

// One lock for all benchmark threads.
SyncLock* sharedLock(bool named) {
  // Statics are initialised once even when benchmark threads arrive together; neither lock is
  // deleted here.
  static SyncLock* const inProcess = newCSSyncLock();
  static SyncLock* const byName = newMTXSyncLock("bench_SYNCLK");
  return named ? byName : inProcess;
}

void BM_SyncLockShared(benchmark::State& state) {
  SyncLock* lock = sharedLock(state.range(0) != 0);
  for (auto _ : state) {
    lock->LockShared();
    lock->UnlockShared();
  }
}
BENCHMARK(BM_SyncLockShared)->ArgName("named")->Arg(0)->Arg(1)->Threads(1)->Threads(4);

void BM_SyncLockExclusive(benchmark::State& state) {
  SyncLock* lock = sharedLock(state.range(0) != 0);
  for (auto _ : state) {
    lock->Lock();
    lock->Unlock();
  }
}
BENCHMARK(BM_SyncLockExclusive)->ArgName("named")->Arg(0)->Arg(1)->Threads(1)->Threads(4);

// Looking up a block walks the chain from the root.
void BM_SharedMemMapExisting(benchmark::State& state) {
  CountedPtr<SharedMemMgr> mgr(newSharedMemMgr("bench_SMM", 0x10000));
  char name[16];
  for (int i = 0; i < state.range(0); ++i) {
    snprintf(name, sizeof name, "blk%d", i);
    mgr->map(name, 4, nullptr, nullptr);
  }
  // name still holds the last block mapped, blk99 for an argument of 100, so the argument must be
  // at least 1.
  for (auto _ : state) benchmark::DoNotOptimize(mgr->map(name, 4, nullptr, nullptr));
}
BENCHMARK(BM_SharedMemMapExisting)->Arg(1)->Arg(100);

}  // namespace
