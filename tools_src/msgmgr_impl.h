// The message manager behind theMsgMgr.
#pragma once

#include <strings.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"
#include "tools_src/msgqueue.h"

// Orders names without regard to case; looks up plain texts without making
// a string of them.
struct CaseLess {
  using is_transparent = void;
  static const char* text(const std::string& s) { return s.c_str(); }
  static const char* text(const char* s) { return s; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return strcasecmp(text(a), text(b)) < 0;
  }
};

class alignas(64) MsgMgrImpl : public CThread, public MsgMgrTransportParent, public MsgMgr {
 public:
  // idleWaitMs: how long one step waits for records; 30 empty waits make
  // one "Idle" record.
  explicit MsgMgrImpl(int idleWaitMs = 10000);
  ~MsgMgrImpl() override;

  bool IsEnabled(int type, const char* objectName) override;
  bool SetTransport(const CountedPtr<MsgMgrTransport>& transport) override;
  bool Post(const LogRecord& record) override;
  bool Flush() override;

  void EnableType(int type) override;
  void DisableType(int type) override;
  void RemoveName(const char* name) override;
  void AddName(const char* name) override;

  bool Step() override;

 private:
  void prepare();
  void setTypes(int type, bool on);
  bool sendRecords(const LogRecord* records, int n);
  bool sendOwn(uint32_t type, const char* text);
  // Marks the manager failed; returns false.
  bool fail();
  // Whether the next run of a flood came while the thread looked for it.
  bool awaitRun();

  const int idleWaitMs_;
  static constexpr int kFlushMs = 5000;      // the longest Flush waits
  static constexpr int kFlushSliceMs = 50;   // how often it looks for a failed transport
  // The type flags (bit n: type n) change on the transport's receive
  // thread while posting threads read them: a disabled call costs one
  // atomic read and takes no lock.
  std::atomic<uint32_t> typeMask_{0};
  // Guards the muted names; the flag tells without the lock that there are
  // none.
  CountedPtr<SmpLock> stateLock_;
  std::set<std::string, CaseLess> muted_;
  std::atomic<bool> anyMuted_{false};
  // Guards the transport holder and every call into the transport.
  CountedPtr<SmpLock> transportLock_;
  CountedPtr<MsgMgrTransport> transport_;
  std::atomic<bool> hasTransport_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> prepared_{false};
  // [0] wake, [1] data, [2] the thread's stop event
  std::vector<CountedPtr<EventFlag>> events_;
  CountedPtr<MsgQueue> queue_;
  // The worker thread's own, which it writes at every look, in lines apart
  // from the fields above that every posting thread reads with each record
  // (the object is aligned to a line, so nothing after it shares the last).
  alignas(64) int idleCount_ = 0;
  bool polling_ = false;  // the queue's Polling after the last look
  // A take of at least kRun records is a flood: the thread then looks for
  // the next run of kRun itself, pausing between looks, up to kRunLooks
  // times before it sleeps, so its posters need not wake it while records
  // flood in. A run is a little short of the half ring at which a poster
  // wakes the thread, so that the thread takes a flood before its posters
  // would wake it.
  bool flooded_ = false;
  static constexpr int kRun = MsgQueue::kSlots / 2 - 2;
  static constexpr int kRunLooks = 13;
  static constexpr int kPausesPerLook = 128;
  static constexpr int kBatch = 50;
  LogRecord batch_[kBatch];
};
