// Locks, monitors and events that the tools library's threads synchronise
// with: the re-entrant SmpLock and its scoped guard, the named many-readers /
// one-writer MultiReaderLock, the two-event SyncMonitor handshake and the
// EventFlag with waits over one or many flags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qvtoolslib/countedptr.h"

namespace platform {
class WaitObject;
}

class SmpLock {
 public:
  virtual ~SmpLock() = default;
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;
};

// Takes the lock for the life of the guard.
class SyncLockGuard {
 public:
  explicit SyncLockGuard(SmpLock* lock) : lock_(lock) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~SyncLockGuard() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  SyncLockGuard(const SyncLockGuard&) = delete;
  SyncLockGuard& operator=(const SyncLockGuard&) = delete;

 private:
  SmpLock* lock_;
};

class MultiReaderLock {
 public:
  virtual ~MultiReaderLock() = default;
  // Takes one free reader slot (or one the calling thread holds already)
  // and returns its index.
  virtual int LockRead() = 0;
  virtual void UnlockRead(int slot) = 0;
  // Takes every slot; a thread holding a read slot may call it (upgrade).
  virtual void LockWrite() = 0;
  virtual void UnlockWrite() = 0;
};

// Holds one reader slot of the lock for the life of the guard.
class ReadSlotGuard {
 public:
  explicit ReadSlotGuard(MultiReaderLock* lock) : lock_(lock), slot_(lock->LockRead()) {}
  ~ReadSlotGuard() { lock_->UnlockRead(slot_); }
  ReadSlotGuard(const ReadSlotGuard&) = delete;
  ReadSlotGuard& operator=(const ReadSlotGuard&) = delete;

 private:
  MultiReaderLock* lock_;
  int slot_;
};

// Holds every slot of the lock for the life of the guard.
class WriteLockGuard {
 public:
  explicit WriteLockGuard(MultiReaderLock* lock) : lock_(lock) { lock_->LockWrite(); }
  ~WriteLockGuard() { lock_->UnlockWrite(); }
  WriteLockGuard(const WriteLockGuard&) = delete;
  WriteLockGuard& operator=(const WriteLockGuard&) = delete;

 private:
  MultiReaderLock* lock_;
};

class SyncMonitor {
 public:
  virtual ~SyncMonitor() = default;
  virtual void Signal() = 0;
  virtual bool Wait(int ms) = 0;
  virtual bool WaitOther(int ms) = 0;
  virtual void SignalOther() = 0;
  virtual void Reset() = 0;
};

class EventFlag {
 public:
  virtual ~EventFlag() = default;
  virtual void Set() = 0;
  virtual void Reset() = 0;
  // The object the waits below wait on.
  virtual platform::WaitObject* waitObject() = 0;

  // 0 when the flag was set within ms (also when the wait failed), -1 on
  // time-out. ms < 0 waits without time-out.
  static int Wait(EventFlag* flag, int ms);
  static int Wait(const CountedPtr<EventFlag>& flag, int ms) { return Wait(flag.get(), ms); }
  // -1 on time-out; otherwise the index of the flag that was set (the lowest
  // when several are; 0 when waiting for all), or -1 when the wait failed (an
  // empty vector). Only the first 64 flags take part.
  static int WaitAny(std::vector<CountedPtr<EventFlag>> flags, bool waitAll, int ms);
};

SmpLock* newSmpLock();
SmpLock* newSmpLockTimeOut(int ms);
// count reader slots (1 to 64) over the process-wide mutexes "<name>_<i>".
MultiReaderLock* newMultiReaderLock(const char* name, int count);
SyncMonitor* newSyncMonitor();
EventFlag* newEventFlag(bool initiallySet, bool manualReset);
