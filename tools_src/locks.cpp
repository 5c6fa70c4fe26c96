/*
 * Implements locks and events on top of platform::waitForObjects, with factories that return null
 * when the object cannot be allocated. The reader and writer lock is a row of mutexes: a reader
 * holds one slot and a writer all of them, so no more readers run at once than there are slots.
 * The index LockRead returns must go back to UnlockRead.
 */
#include <algorithm>
#include <cstdio>
#include <new>

#include "tools_src/locks_impl.h"

bool SmpLockTimeOutImpl::Lock() {
  platform::WaitObject* o = &mutex_;
  return platform::waitForObjects(&o, 1, false, ms_) != platform::kWaitTimeout;
}

MultiReaderLockImpl::MultiReaderLockImpl(const char* name, int count) {
  std::string base = name != nullptr ? name : "";
  // UnlockRead's clamp needs at least one slot, and the fixed lists in LockRead and LockWrite hold
  // no more than the maximum. Users of one name should pass the same count, as a writer shuts out
  // only readers on slots it opened itself.
  count = std::clamp(count, 1, platform::kMaximumWaitObjects);
  slots_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    slots_.push_back(platform::openNamedMutex(base + "_" + std::to_string(i)));
  }
  writerGate_ = platform::openNamedMutex(base + "_writer");
}

int MultiReaderLockImpl::LockRead() {
  platform::WaitObject* list[platform::kMaximumWaitObjects];
  int n = static_cast<int>(slots_.size());
  for (int i = 0; i < n; ++i) list[i] = slots_[static_cast<size_t>(i)].get();
  int r = platform::waitForObjects(list, n, false, platform::kInfinite);
  return (r >= 0 && r < n) ? r : 0;
}

void MultiReaderLockImpl::UnlockRead(int slot) {
  int n = static_cast<int>(slots_.size());
  slot = std::clamp(slot, 0, n - 1);
  slots_[static_cast<size_t>(slot)]->release();
}

void MultiReaderLockImpl::LockWrite() {
  platform::WaitObject* gate = writerGate_.get();
  platform::waitForObjects(&gate, 1, false, platform::kInfinite);
  // Take the slots one by one as each comes free.
  platform::WaitObject* list[platform::kMaximumWaitObjects];
  int n = static_cast<int>(slots_.size());
  for (int i = 0; i < n; ++i) list[i] = slots_[static_cast<size_t>(i)].get();
  while (n > 0) {
    int r = platform::waitForObjects(list, n, false, platform::kInfinite);
    if (r < 0 || r >= n) r = 0;
    // Closes the gap so that the next wait covers only the slots still missing: with 4 left and r
    // = 1, entries 2 and 3 move to 1 and 2.
    std::copy(list + r + 1, list + n, list + r);
    --n;
  }
}

void MultiReaderLockImpl::UnlockWrite() {
  for (auto& m : slots_) m->release();
  // Released last, so the next writer starts its round only after the slots have been given back.
  writerGate_->release();
}

// Waits for SignalOther, while WaitOther waits for Signal. Both events are manual-reset, so a
// signal stays on until Reset.
bool SyncMonitorImpl::Wait(int ms) {
  platform::WaitObject* o = &b_;
  return platform::waitForObjects(&o, 1, false, ms) == platform::kWaitObject0;
}

bool SyncMonitorImpl::WaitOther(int ms) {
  platform::WaitObject* o = &a_;
  return platform::waitForObjects(&o, 1, false, ms) == platform::kWaitObject0;
}

int EventFlag::Wait(EventFlag* flag, int ms) {
  // A null flag returns at once with the same 0 as a flag that was set.
  if (flag == nullptr) return 0;
  platform::WaitObject* o = flag->waitObject();
  return platform::waitForObjects(&o, 1, false, ms) == platform::kWaitTimeout ? -1 : 0;
}

int EventFlag::WaitAny(std::vector<CountedPtr<EventFlag>> flags, bool waitAll, int ms) {
  platform::WaitObject* list[platform::kMaximumWaitObjects];
  int n = static_cast<int>(std::min<size_t>(flags.size(), platform::kMaximumWaitObjects));
  for (int i = 0; i < n; ++i) {
    EventFlag* f = flags[static_cast<size_t>(i)].get();
    // A null flag keeps its place, so positions in the list match the caller's vector.
    list[i] = f != nullptr ? f->waitObject() : nullptr;
  }
  int r = platform::waitForObjects(list, n, waitAll, ms);
  return r == platform::kWaitTimeout ? -1 : r;
}

SmpLock* newSmpLock() { return new (std::nothrow) SmpLockImpl(); }

SmpLock* newSmpLockTimeOut(int ms) { return new (std::nothrow) SmpLockTimeOutImpl(ms); }

MultiReaderLock* newMultiReaderLock(const char* name, int count) {
  return new (std::nothrow) MultiReaderLockImpl(name, count);
}

SyncMonitor* newSyncMonitor() { return new (std::nothrow) SyncMonitorImpl(); }

EventFlag* newEventFlag(bool initiallySet, bool manualReset) {
  return new (std::nothrow) EventFlagImpl(initiallySet, manualReset);
}
