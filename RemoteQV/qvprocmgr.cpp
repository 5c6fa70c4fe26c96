/*
 * Keeps a list of client processes and retires idle ones on its own thread. Each cycle waits for a
 * stop request; if none comes, the first entry over the limit is moved by its owner to the release
 * list, which is then emptied. One lock guards both lists, but retired entries are let go outside
 * it, so their destructors do not hold up other callers.
 */
#include "RemoteQV/qvprocmgr_impl.h"

#include <algorithm>
#include <new>

#include "qvtoolslib/clock.h"

QVProcEntry::QVProcEntry() { Touch(); }

void QVProcEntry::Touch() { lastUse_.store(theClock().UtcNow()); }

QVProcMgrImpl::QVProcMgrImpl() : lock_(newSmpLock()), monitor_(newSyncMonitor()) {}

QVProcMgrImpl::~QVProcMgrImpl() {
  // Wakes the thread out of its wait in Step, which signals back before it returns false.
  monitor_->SignalOther();
  if (IsRunning()) monitor_->WaitOther(kQVProcMgrStopWaitMs);
  // Ends the thread for certain before the lists go.
  CThread::Stop();
  SyncLockGuard g(lock_.get());
  entries_.clear();
  released_.clear();
}

int32_t QVProcMgrImpl::Count() {
  SyncLockGuard g(lock_.get());
  return static_cast<int32_t>(entries_.size());
}

void QVProcMgrImpl::Add(const CountedPtr<QVProcEntry>& entry) {
  if (!entry) return;
  entry->SetOwner(this);
  SyncLockGuard g(lock_.get());
  entries_.push_back(entry);
}

void QVProcMgrImpl::Remove(QVProcEntry* entry) {
  SyncLockGuard g(lock_.get());
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [entry](const CountedPtr<QVProcEntry>& e) { return e.get() == entry; });
  if (it == entries_.end()) return;
  // Copied before the erase, so the list's reference is not the last one and the entry is not
  // destroyed under the lock.
  released_.push_back(*it);
  entries_.erase(it);
}

bool QVProcMgrImpl::Step() {
  if (monitor_->Wait(kQVProcMgrCycleMs)) {
    monitor_->Signal();
    return false;
  }
  RetireIdle();
  return true;
}

void QVProcMgrImpl::RetireIdle() {
  const uint64_t now = theClock().UtcNow();
  std::vector<CountedPtr<QVProcEntry>> gone;
  {
    SyncLockGuard g(lock_.get());
    for (const CountedPtr<QVProcEntry>& e : entries_) {
      const uint64_t last = e->LastUse();
      // The first test keeps the unsigned difference from wrapping when an entry is touched after
      // now was read. Idle for exactly an hour is not yet too long.
      if (now > last && now - last > kQVProcIdleLimit) {
        // The owner moves it to the release list; one per cycle.
        QVProcEntry* idle = e.get();
        QVProcMgr* owner = idle->Owner();
        if (owner != nullptr) owner->Remove(idle);
        // The loop has to end here, as Remove has changed the list it walks.
        break;
      }
    }
    gone.swap(released_);
  }
  // The entries' destructors run outside the lock.
}

QVProcMgr* newQVProcMgr() {
  auto* mgr = new (std::nothrow) QVProcMgrImpl();
  if (mgr != nullptr) mgr->Start("QVProcMgrImpl", 0);
  return mgr;
}
