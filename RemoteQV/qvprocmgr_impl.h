// The process manager's implementation, shared by its source and tests
// (which drive its cycles directly).
#pragma once

#include <vector>

#include "RemoteQV/qvprocmgr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/threads.h"

// An entry idle for longer than this is retired (100-ns units).
inline constexpr uint64_t kQVProcIdleLimit = 3600ULL * 10000000ULL;
inline constexpr int kQVProcMgrCycleMs = 12000;
inline constexpr int kQVProcMgrStopWaitMs = 1000;

class QVProcMgrImpl : public CThread, public QVProcMgr {
 public:
  QVProcMgrImpl();
  // Asks the thread to stop, waits up to 1000 ms for it to say so, and
  // frees both lists.
  ~QVProcMgrImpl() override;

  int32_t Count() override;
  void Add(const CountedPtr<QVProcEntry>& entry) override;
  void Remove(QVProcEntry* entry) override;

  // One cycle: waits up to 12000 ms for a stop request; false when one came.
  bool Step() override;
  // The work of a cycle after the wait: retires the first entry idle too
  // long, then releases the retired entries.
  void RetireIdle();

 private:
  CountedPtr<SmpLock> lock_;  // guards both lists; re-entered by the retiring thread
  CountedPtr<SyncMonitor> monitor_;
  std::vector<CountedPtr<QVProcEntry>> entries_;
  std::vector<CountedPtr<QVProcEntry>> released_;
};
