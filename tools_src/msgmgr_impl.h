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
  static constexpr int kBatch = 50;
  LogRecord batch_[kBatch];
};
