// The message manager's ring of log records, between the posting threads
// and the log thread (tools_src/msgmgr.cpp).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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

// A fixed ring of 1024 slots: at most 1023 records wait, so that a log
// thread that falls behind its posters for a while (a wake-up late by a
// time slice on a busy machine) seldom makes them wait. Posting threads
// claim a slot with one atomic step and publish the record in it without a
// lock; the log thread takes records in the order their slots were
// claimed. A poster touches an event only to wake the thread, which a busy
// poster seldom must: the thread comes back by itself while records flow.
// A poster that finds the ring full waits until the thread frees a slot,
// so that a writer slower than its callers loses no record; only a record
// that cannot wait is dropped and counted.
class MsgQueue {
 public:
  static constexpr int kSlots = 1024;
  // While the thread takes records it looks again within this time unasked.
  static constexpr int kPollMs = 2;
  // The longest a poster waits for a slot while the thread frees none.
  static constexpr int kStallMs = 5000;
  explicit MsgQueue(int stallMs = kStallMs);
  // Puts the record in the ring. When the ring is full, a poster that may
  // wait (the manager says which) waits for a slot. False,
  // and one more overflow, when the record was dropped: the ring was full and
  // the poster could not wait, the queue is closed, or the thread freed no
  // slot for the stall time (from then on a full ring drops at once, until
  // the thread takes records again).
  bool Push(const LogRecord& record, bool mayWait = true);
  // Up to most records, oldest first, into records; returns how many.
  // One thread at a time takes records.
  int PopSome(LogRecord* records, int most);
  // The overflow count, which starts again at 0.
  int TakeOverflows();
  // No thread takes records (it failed or ends): waiting posters give up
  // and later ones do not wait. Open undoes it.
  void Close();
  void Open();
  // The posters waiting for a slot.
  int PostersWaiting() const { return roomWaiters_.load(); }
  // The thread handed on the records it took: a flush waits for this, not
  // for the take, so that a record is out of the thread's hands too.
  void Finished();
  const CountedPtr<EventFlag>& DataEvent() const { return dataEvent_; }
  // Whether, after its last take, the thread looks again within kPollMs
  // unasked (posters then wake it only when a quarter of the ring waits).
  bool Polling() const { return polled_.load(); }
  // Waits up to ms until every record posted before the call was handed
  // on (or dropped); false when some still wait.
  bool WaitEmptied(int ms);

 private:
  static constexpr uint64_t kRing = kSlots - 1;
  // The waiting records at which a poster wakes a thread that polls.
  static constexpr uint64_t kWakeAt = kSlots / 4;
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
  static constexpr int kEmptyPolls = 1;
  // The ring is full at claim: waits until the thread frees claim's slot;
  // false when the record is to be dropped instead.
  bool awaitRoom(uint64_t claim);
  // Whether the thread frees claim's slot while the poster looks for a
  // short while.
  bool freedSoon(const Slot& slot, uint64_t claim);
  static constexpr int kLookForRoomUs = 20;
  static constexpr int kPausesPerLook = 64;
  // The thread freed slots: posters waiting for one go on.
  void roomFreed();

  std::vector<Slot> slots_;
  // Each in a cache line of its own: the posters' claims, the overflow
  // count (which the thread takes at every step), the thread's takes, and
  // the flags every poster reads, which change seldom.
  alignas(64) std::atomic<uint64_t> claims_{0};  // slots ever claimed
  alignas(64) std::atomic<int> overflows_{0};
  alignas(64) std::atomic<uint64_t> taken_{0};  // records ever taken
  // The empty looks since the last take (the thread's only); it polls on
  // after kEmptyPolls of them. Kept in the thread's line: posters read
  // slots_ beside it at every record.
  int emptyLooks_ = 0;
  std::atomic<uint64_t> finished_{0};           // of those, the ones handed on
  std::atomic<int> flushers_{0};                // threads in WaitEmptied
  std::atomic<int> roomWaiters_{0};             // posters in awaitRoom
  std::atomic<bool> stalled_{false};            // a wait for room timed out
  alignas(64) std::atomic<bool> signaled_{false};  // the data event is (about to be) set
  std::atomic<bool> polled_{false};  // the thread comes back unasked within kPollMs
  std::atomic<bool> closed_{false};
  const int stallMs_;
  CountedPtr<EventFlag> dataEvent_;    // wakes the thread for waiting records
  CountedPtr<EventFlag> finishedEvent_;  // set when the thread finished records, while someone flushes
  std::mutex roomMutex_;                 // with roomFreed_: posters waiting for a slot
  std::condition_variable roomFreed_;
};
