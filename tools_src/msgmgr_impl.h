// The message manager behind theMsgMgr and its ring of records.
#pragma once

#include <strings.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"

// A record as it waits in the ring: the fixed fields, then each text's
// characters up to its end, one text after the other. A short record so
// fills only the first cache lines of its slot, and only those change hands
// between the posting core and the log thread's. Unpacked, each field holds
// its text and zero bytes after it.
struct PackedLogRecord {
  uint32_t magic = 0;
  uint32_t type = 0;
  uint64_t time = 0;
  uint16_t lengths[3] = {};  // source, objectName, text
  char texts[sizeof LogRecord::source + sizeof LogRecord::objectName + sizeof LogRecord::text];
  void Pack(const LogRecord& record);
  void Unpack(LogRecord* record) const;
};

// A fixed ring of 100 records: at most 99 wait. Posting threads claim a
// slot with one atomic step and publish the record in it without a lock;
// the log thread takes records in the order their slots were claimed. A
// poster touches an event only to wake the thread, which a busy poster
// seldom must: the thread comes back by itself while records flow.
class MsgQueue {
 public:
  static constexpr int kSlots = 100;
  // While the thread takes records it looks again within this time unasked.
  static constexpr int kPollMs = 2;
  MsgQueue();
  // False, and one more overflow, when the ring is full.
  bool Push(const LogRecord& record);
  // Up to most records, oldest first, into records; returns how many.
  // One thread at a time takes records (and clears).
  int PopSome(LogRecord* records, int most);
  // The overflow count, which starts again at 0.
  int TakeOverflows();
  // Drops the records that wait; as after a take, the thread looks again
  // within kPollMs unasked.
  void Clear();
  // The thread handed on the records it took: a flush waits for this, not
  // for the take, so that a record is out of the thread's hands too.
  void Finished();
  // Whether at least count records (at most kSlots / 2) wait published. It
  // reads the slot of the last of them, which a poster writes only later,
  // and so does not hold up the posters the way a look at the oldest slot
  // or at the claim count would.
  bool Waiting(int count) const;
  const CountedPtr<EventFlag>& DataEvent() const { return dataEvent_; }
  // Waits up to ms until every record posted before the call was handed
  // on (or dropped); false when some still wait.
  bool WaitEmptied(int ms);

 private:
  static constexpr uint64_t kRing = kSlots - 1;
  // Each in lines of its own, so that a slot changes hands whole.
  struct alignas(64) Slot {
    // The claim count at which the slot is next free (a multiple of the
    // ring's turns), or that count + 1 once its record is published.
    std::atomic<uint64_t> turn{0};
    PackedLogRecord record;
  };
  // Whether the record of claim n (counted from the first) is published.
  bool isPublished(uint64_t n) const;
  // The slot of the oldest record when one is published there; else null.
  Slot* ready();
  // Whether the oldest slot holds a published record (a full fence on both
  // sides, unlike ready).
  bool published();
  void release(Slot* slot);
  static void ownAhead(Slot& slot);
  static constexpr uint64_t kSlotsAhead = 4;
  // The lines asked for ahead: those of a record with up to ~100 characters.
  static constexpr size_t kLinesAhead = 2;
  void wake();
  // Once the thread has taken: the events that say what remains, looked
  // at again after the flags are down, so that a poster that read the
  // flags still up is never missed.
  void settle(bool took);

  std::vector<Slot> slots_;
  // Each in a cache line of its own: the posters' claims, the overflow
  // count (which the thread takes at every step), the thread's takes, and
  // the flags every poster reads, which change seldom.
  alignas(64) std::atomic<uint64_t> claims_{0};  // slots ever claimed
  alignas(64) std::atomic<int> overflows_{0};
  alignas(64) std::atomic<uint64_t> taken_{0};  // records ever taken or dropped
  std::atomic<uint64_t> finished_{0};           // of those, the ones handed on
  std::atomic<int> flushers_{0};                // threads in WaitEmptied
  alignas(64) std::atomic<bool> signaled_{false};  // the data event is (about to be) set
  std::atomic<bool> polled_{false};  // the thread took records last time: it comes back unasked
  CountedPtr<EventFlag> dataEvent_;    // wakes the thread for waiting records
  CountedPtr<EventFlag> finishedEvent_;  // set when the thread finished records, while someone flushes
};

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

class MsgMgrImpl : public CThread, public MsgMgrTransportParent, public MsgMgr {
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
  int idleCount_ = 0;  // worker thread only
  static constexpr int kBatch = 50;
  // A take of at least kRun records is a flood: the thread then looks for
  // the next run of kRun itself, pausing between looks, up to kRunLooks
  // times before it sleeps; the poster need not wake it while it floods.
  // Each look, and each take, reads lines that the poster writes next and
  // so costs it their return: the looks are far apart and the runs nearly
  // half the ring, a little short of the half at which a poster wakes the
  // thread, so that a flood is taken before its posters would.
  static constexpr int kRun = MsgQueue::kSlots / 2 - 2;
  static constexpr int kRunLooks = 13;
  static constexpr int kPausesPerLook = 128;
  bool awaitRun();
  LogRecord batch_[kBatch];  // worker thread only
  bool polling_ = false;      // worker thread only: records came at the last look
  bool flooded_ = false;      // worker thread only: the last take was a run
  // [0] wake, [1] data, [2] the thread's stop event
  std::vector<CountedPtr<EventFlag>> events_;
  CountedPtr<MsgQueue> queue_;
};
