// The implementations behind the lock factories.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/waitobjects.h"
#include "qvtoolslib/locks.h"

class SmpLockImpl : public SmpLock {
 public:
  bool Lock() override {
    mutex_.lock();
    return true;
  }
  void Unlock() override { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class SmpLockTimeOutImpl : public SmpLock {
 public:
  explicit SmpLockTimeOutImpl(int ms) : ms_(ms) {}
  ~SmpLockTimeOutImpl() override { mutex_.release(); }
  // False only when the wait timed out.
  bool Lock() override;
  void Unlock() override { mutex_.release(); }

 private:
  platform::Mutex mutex_;
  int ms_;
};

class MultiReaderLockImpl : public MultiReaderLock {
 public:
  MultiReaderLockImpl(const char* name, int count);
  int LockRead() override;
  void UnlockRead(int slot) override;
  void LockWrite() override;
  void UnlockWrite() override;

 private:
  std::vector<std::shared_ptr<platform::Mutex>> slots_;
  // Writers pass one at a time: two writers taking slots in turn would
  // each end up holding some and waiting for the other's.
  std::shared_ptr<platform::Mutex> writerGate_;
};

class SyncMonitorImpl : public SyncMonitor {
 public:
  void Signal() override { a_.set(); }
  bool Wait(int ms) override;
  bool WaitOther(int ms) override;
  void SignalOther() override { b_.set(); }
  void Reset() override {
    a_.reset();
    b_.reset();
  }

 private:
  platform::Event a_{false, true};
  platform::Event b_{false, true};
};

class EventFlagImpl : public EventFlag {
 public:
  EventFlagImpl(bool initiallySet, bool manualReset) : event_(initiallySet, manualReset) {}
  void Set() override { event_.set(); }
  void Reset() override { event_.reset(); }
  platform::WaitObject* waitObject() override { return &event_; }

 private:
  platform::Event event_;
};
