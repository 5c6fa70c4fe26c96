// The message manager's queue of log records, between the posting threads
// and the log thread (tools_src/msgmgr.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "qvtoolslib/locks.h"
#include "qvtoolslib/logrecord.h"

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

// A fixed ring of 100 slots: at most 99 records wait. A post never waits:
// at a full ring the record is dropped and counted, and the log thread
// reports the count. Posting threads claim a slot with one atomic step and
// publish the record in it without a lock; the log thread takes records in
// the order their slots were claimed. A poster touches the data event only
// to wake the thread, which a busy poster seldom must: while records flow
// the thread comes back by itself every kPollMs.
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
  // Drops the records that wait; returns how many. The overflow count
  // stays: records dropped while the thread sent the last count are told
  // with the next.
  int Clear();
  // The thread handed on the records it took: a flush waits for this, not
  // for the take, so that a record is out of the thread's hands too.
  void Finished();
  const CountedPtr<EventFlag>& DataEvent() const { return dataEvent_; }
  // Whether, after its last take, the thread looks again within kPollMs
  // unasked (posters then wake it only when half the ring waits).
  bool Polling() const { return polled_.load(); }
  // Whether at least count records (1 ... 99) wait published. It reads the
  // slot of the last of them, which a poster writes only later, and so
  // does not hold up the posters the way a look at the oldest slot would.
  bool Waiting(int count) const;
  // Waits up to ms until every record posted before the call was handed
  // on (or dropped); false when some still wait.
  bool WaitEmptied(int ms);

 private:
  static constexpr uint64_t kRing = kSlots - 1;
  // The waiting records at which a poster wakes a thread that polls; a
  // poster counts them only every kWakeLookEvery records.
  static constexpr uint64_t kWakeAt = kSlots / 2;
  static constexpr uint64_t kWakeLookEvery = 16;
  // Each in lines of its own, so that a slot changes hands whole.
  struct alignas(64) Slot {
    // The claim count at which the slot is next free (a multiple of the
    // ring's turns), or that count + 1 once its record is published.
    std::atomic<uint64_t> turn{0};
    PackedLogRecord record;
  };
  // Whether the record of claim n (counted from the first) is published.
  bool isPublished(uint64_t n) const;
  // Whether the oldest slot holds a published record (a full fence on both
  // sides).
  bool published();
  // Frees the slot of claim n, the oldest, for claim n + kRing.
  void release(uint64_t n);
  static void ownAhead(Slot& slot);
  static constexpr uint64_t kSlotsAhead = 4;
  // The lines asked for ahead: those of a record with up to ~100 characters.
  static constexpr size_t kLinesAhead = 2;
  void wake();
  // Once the thread has taken (or cleared): the events that say what
  // remains, looked at again after the flags are down, so that a poster
  // that read the flags still up is never missed.
  void settle(bool took);

  std::vector<Slot> slots_;
  // Each in a cache line of its own: the posters' claims, the overflow
  // count (which the thread takes at every step), the thread's takes, and
  // the flags every poster reads, which change seldom.
  alignas(64) std::atomic<uint64_t> claims_{0};  // slots ever claimed
  alignas(64) std::atomic<int> overflows_{0};
  alignas(64) std::atomic<uint64_t> taken_{0};  // records ever taken or dropped
  bool tookBefore_ = false;                     // the thread's own: its last look took records
  std::atomic<uint64_t> finished_{0};           // of those, the ones handed on
  std::atomic<int> flushers_{0};                // threads in WaitEmptied
  alignas(64) std::atomic<bool> signaled_{false};  // the data event is (about to be) set
  std::atomic<bool> polled_{false};  // the thread comes back unasked within kPollMs
  CountedPtr<EventFlag> dataEvent_;      // wakes the thread for waiting records
  CountedPtr<EventFlag> finishedEvent_;  // set when the thread finished records, while someone flushes
};
