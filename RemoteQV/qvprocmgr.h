// The process manager of a server: it keeps the client processes it is
// given and retires one that has been idle for more than an hour per cycle
// of its thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "qvtoolslib/countedptr.h"

class QVProcMgr;

// One process under the manager: its owner and the time of its last use.
class QVProcEntry {
 public:
  QVProcEntry();
  virtual ~QVProcEntry() = default;
  QVProcEntry(const QVProcEntry&) = delete;
  QVProcEntry& operator=(const QVProcEntry&) = delete;

  QVProcMgr* Owner() const { return owner_.load(); }
  void SetOwner(QVProcMgr* owner) { owner_.store(owner); }
  // FILETIME (UTC) of the last use; creation counts as a use.
  uint64_t LastUse() const { return lastUse_.load(); }
  // Marks a use now, by the program's clock.
  void Touch();

 private:
  std::atomic<QVProcMgr*> owner_{nullptr};
  std::atomic<uint64_t> lastUse_{0};
};

class QVProcMgr {
 public:
  virtual ~QVProcMgr() = default;
  virtual int32_t Count() = 0;
  // Takes the entry and becomes its owner.
  virtual void Add(const CountedPtr<QVProcEntry>& entry) = 0;
  // Moves the entry, when present, to the list released at the end of the
  // next cycle.
  virtual void Remove(QVProcEntry* entry) = 0;
};

// A started manager.
QVProcMgr* newQVProcMgr();
