// The implementations behind the SyncLock factories.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/waitobjects.h"
#include "qvtoolslib/synclock.h"

// Readers count under a guard; the first reader in closes the writer gate
// and the last one out opens it, whichever thread closed it.
class CSSyncLock : public SyncLock {
 public:
  void LockShared() override;
  void UnlockShared() override;
  void Lock() override;
  void Unlock() override { gate_.set(); }

 private:
  std::recursive_mutex guard_;
  platform::Event gate_{true, false};  // set: open
  int32_t count_ = 0;
};

// As CSSyncLock over named objects: the guard mutex "<name>_R", the writer
// gate semaphore "<name>_W" (maximum 1) and the reader count in the
// default SharedMemMgr's block "<name>".
class MTXSyncLock : public SyncLock {
 public:
  // Use newMTXSyncLock: construction may fail (ok() false).
  MTXSyncLock(const char* name, char* errorText);
  bool ok() const { return count_ != nullptr; }
  void LockShared() override;
  void UnlockShared() override;
  void Lock() override;
  void Unlock() override { gate_->release(); }

 private:
  void takeGuard();
  int32_t readCount() const;
  void writeCount(int32_t v);

  std::shared_ptr<platform::Mutex> guard_;
  std::shared_ptr<platform::Semaphore> gate_;
  uint8_t* count_ = nullptr;  // 4 bytes, host order, only under the guard
};
