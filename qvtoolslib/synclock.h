// The readers/writer lock SyncLock, in-process (CSSyncLock) and named
// (MTXSyncLock, its reader count in a block of the default SharedMemMgr),
// and the guard of a named mutex.
#pragma once

class SyncLock {
 public:
  virtual ~SyncLock() = default;
  virtual void LockShared() = 0;
  virtual void UnlockShared() = 0;
  // Exclusive.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

SyncLock* newCSSyncLock();
// All MTXSyncLocks of one name form one lock. Null when the reader count
// cannot be mapped; errorText (kSharedMemErrorSize characters, may be null)
// then holds the allocator's text. The name is cut to 253 characters, and
// its count block needs a name of at most 55.
SyncLock* newMTXSyncLock(const char* name, char* errorText = nullptr);

// Holds the process-wide mutex "lk_<name>" ("lk_<name>_<number>" when number
// is not -1) for its life. Made and destroyed on one thread: the mutex
// belongs to the thread that took it.
class NamedMutexGuard {
 public:
  explicit NamedMutexGuard(const char* name, int number = -1);
  ~NamedMutexGuard();
  NamedMutexGuard(const NamedMutexGuard&) = delete;
  NamedMutexGuard& operator=(const NamedMutexGuard&) = delete;

 private:
  struct Box;
  Box* box_;
};
