#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/barriers.h"
#include "platform/filetime.h"
#include "qvtoolslib/textutil.h"
#include "tools_src/msgmgr_impl.h"

namespace {

std::atomic<bool> managerGone{false};

struct ManagerHolder {
  ~ManagerHolder() { managerGone.store(true); }
  MsgMgrImpl impl;
};

}  // namespace

MsgMgr* msgMgrInstance() {
  if (managerGone.load()) return nullptr;
  static ManagerHolder holder;
  return &holder.impl;
}

MsgMgr& theMsgMgr = *msgMgrInstance();

void MsgMgrTransportParent::EnableType(int) {}
void MsgMgrTransportParent::DisableType(int) {}
void MsgMgrTransportParent::RemoveName(const char*) {}
void MsgMgrTransportParent::AddName(const char*) {}

namespace {

// Copies a field's text a word at a time; the last word may carry bytes
// past the text's end, which its length leaves out (a field's words never
// reach past its share of the packed texts). Returns the length.
template <size_t N>
uint16_t packText(char* to, const char (&field)[N]) {
  static_assert(N % 8 == 0 && std::endian::native == std::endian::little);
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  for (size_t at = 0; at < N; at += 8) {
    uint64_t word;
    std::memcpy(&word, field + at, 8);
    std::memcpy(to + at, &word, 8);
    // The high bit of each zero byte; the lowest marks the text's end.
    const uint64_t zeros = (word - kOnes) & ~word & (kOnes << 7);
    if (zeros != 0) return static_cast<uint16_t>(at + (static_cast<size_t>(__builtin_ctzll(zeros)) >> 3));
  }
  return N;
}

template <size_t N>
const char* unpackText(char (&field)[N], const char* from, uint16_t n) {
  std::memcpy(field, from, n);
  std::memset(field + n, 0, N - n);
  return from + n;
}

}  // namespace

void PackedLogRecord::Pack(const LogRecord& record) {
  magic = record.magic;
  type = record.type;
  time = record.time;
  char* at = texts;
  at += lengths[0] = packText(at, record.source);
  at += lengths[1] = packText(at, record.objectName);
  lengths[2] = packText(at, record.text);
}

void PackedLogRecord::Unpack(LogRecord* record) const {
  record->magic = magic;
  record->type = type;
  record->time = time;
  const char* at = unpackText(record->source, texts, lengths[0]);
  at = unpackText(record->objectName, at, lengths[1]);
  unpackText(record->text, at, lengths[2]);
}

MsgQueue::MsgQueue()
    : slots_(kRing), dataEvent_(newEventFlag(false, true)), finishedEvent_(newEventFlag(false, true)) {
  platform::registerProcessWideBarriersAside();
  for (uint64_t i = 0; i < kRing; ++i) slots_[i].turn.store(i, std::memory_order_relaxed);
}

// A poster wakes the log thread only when the thread would not look again
// by itself: while records flow, the thread comes back every kPollMs and
// takes what waits, and a poster wakes it early only when half the ring
// waits. So a busy poster neither takes a lock nor trades one with the
// thread, and the thread, asleep between, leaves a shared core to the
// posters.
bool MsgQueue::Push(const LogRecord& record) {
  uint64_t claim = claims_.load(std::memory_order_relaxed);
  for (;;) {
    Slot& slot = slots_[claim % kRing];
    const uint64_t turn = slot.turn.load(std::memory_order_acquire);
    if (turn == claim) {
      if (claims_.compare_exchange_weak(claim, claim + 1)) break;
    } else if (turn < claim) {
      // The slot still holds a record a whole ring back: the ring is full.
      overflows_.fetch_add(1);
      wake();
      return false;
    } else {
      claim = claims_.load(std::memory_order_relaxed);
    }
  }
  Slot& slot = slots_[claim % kRing];
  slot.record.Pack(record);
  slot.turn.store(claim + 1, std::memory_order_release);
  // Published before the flags are read (see settle).
  platform::lightBarrier();
  ownAhead(slots_[(claim + kSlotsAhead) % kRing]);
  if (signaled_.load()) return true;
  // The thread's take count changes with every record it takes: a poster
  // reads it only every kWakeLookEvery records.
  if (!polled_.load() || (claim % kWakeLookEvery == 0 && claim + 1 - taken_.load() >= kWakeAt)) wake();
  return true;
}

// A record's bytes go to the log thread's core, and its slot comes back
// when it is next written: that wait, which the publishing fence would
// otherwise pay, is asked for a few records ahead, for the lines that a
// usual record fills.
void MsgQueue::ownAhead(Slot& slot) {
  const char* at = reinterpret_cast<const char*>(&slot);
  for (size_t line = 0; line < kLinesAhead * 64; line += 64) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*(at + line)));
#else
    __builtin_prefetch(at + line, 1);
#endif
  }
}

void MsgQueue::wake() {
  if (!signaled_.load() && !signaled_.exchange(true)) dataEvent_->Set();
}

bool MsgQueue::isPublished(uint64_t n) const {
  return slots_[n % kRing].turn.load(std::memory_order_acquire) == n + 1;
}

bool MsgQueue::Waiting(int count) const {
  return isPublished(taken_.load(std::memory_order_relaxed) + static_cast<uint64_t>(count) - 1);
}

bool MsgQueue::published() {
  const uint64_t at = taken_.load();
  return slots_[at % kRing].turn.load() == at + 1;
}

void MsgQueue::release(uint64_t n) {
  slots_[n % kRing].turn.store(n + kRing, std::memory_order_release);
  taken_.store(n + 1, std::memory_order_release);
}

// The published records are counted first and the rest of their lines
// asked for at once, so that they come from the posters' cores together
// rather than one after the other as each is copied out.
int MsgQueue::PopSome(LogRecord* records, int most) {
  const uint64_t at = taken_.load(std::memory_order_relaxed);
  int count = 0;
  while (count < most && isPublished(at + static_cast<uint64_t>(count))) ++count;
  for (int i = 0; i < count; ++i) {
    const char* slot = reinterpret_cast<const char*>(&slots_[(at + i) % kRing]);
    for (size_t line = 64; line < kLinesAhead * 64; line += 64) __builtin_prefetch(slot + line);
  }
  for (int i = 0; i < count; ++i) {
    slots_[(at + i) % kRing].record.Unpack(&records[i]);
    release(at + i);
  }
  settle(count > 0);
  return count;
}

// At most the ring's worth that waited: posters that keep coming do not
// hold the thread here.
int MsgQueue::Clear() {
  const uint64_t at = taken_.load(std::memory_order_relaxed);
  uint64_t n = at;
  for (; n < at + kRing && isPublished(n); ++n) release(n);
  settle(true);
  return static_cast<int>(n - at);
}

// Records taken at this look or the one before: the thread looks again soon
// unasked (so that a flood that the thread outpaces is taken a poll at a
// time, not woken record by record). None twice: the next poster wakes it.
// More than it took: it comes back at once. A record still being
// written counts as none yet: its poster reads the flags after publishing
// it, and the thread reads the ring after lowering them, so one of the two
// sees the other. The data event is reset before its flag goes down, so a
// poster's wake is never undone.
// The posters' side of that handshake is a compiler barrier only; the thread
// pays for both (a barrier every thread of the process passes) when it may
// sleep without a time limit. While it polls, a poster that misses the
// lowered flag at a half-full ring costs a record at most kPollMs.
void MsgQueue::settle(bool took) {
  const bool poll = took || tookBefore_;
  tookBefore_ = took;
  // Written only when it changes: posters read it with every record.
  if (polled_.load() != poll) polled_.store(poll);
  if (!published() && signaled_.load()) {
    dataEvent_->Reset();
    signaled_.store(false);
  }
  if (!poll) platform::heavyBarrier();
  if (published()) wake();
}

void MsgQueue::Finished() {
  finished_.store(taken_.load());
  if (flushers_.load() > 0) finishedEvent_->Set();
}

int MsgQueue::TakeOverflows() {
  const int n = overflows_.exchange(0);
  return n > 0 ? n : 0;
}

// The thread sets the event each time it finished records while someone
// waits here; the count of records finished tells whether it reached the
// last one posted.
bool MsgQueue::WaitEmptied(int ms) {
  const uint64_t posted = claims_.load();
  flushers_.fetch_add(1);
  finishedEvent_->Reset();
  bool emptied = finished_.load() >= posted;
  if (!emptied) {
    EventFlag::Wait(finishedEvent_.get(), ms);
    emptied = finished_.load() >= posted;
  }
  flushers_.fetch_sub(1);
  return emptied;
}

MsgMgrImpl::MsgMgrImpl(int idleWaitMs)
    : idleWaitMs_(idleWaitMs), stateLock_(newSmpLock()), transportLock_(newSmpLock()) {}

MsgMgrImpl::~MsgMgrImpl() {
  if (prepared_.load()) {
    events_[0]->Set();
    Stop();
    SyncLockGuard guard(transportLock_.get());
    if (connected_.load() && transport_) transport_->Close();
  }
  Stop();
}

void MsgMgrImpl::prepare() {
  if (prepared_.load()) return;
  queue_.reset(new MsgQueue());
  EnableType(kLogAll);
  events_.clear();
  events_.emplace_back(newEventFlag(false, false));  // wake
  events_.push_back(queue_->DataEvent());
  events_.push_back(StopEvent());
  prepared_.store(true);
}

bool MsgMgrImpl::IsEnabled(int type, const char* objectName) {
  if (!prepared_.load() || !hasTransport_.load() || failed_.load()) return false;
  if (type < 0 || type > static_cast<int>(kLogErr)) return false;
  if ((typeMask_.load(std::memory_order_relaxed) & (1u << type)) == 0) return false;
  if (!anyMuted_.load() || objectName == nullptr) return true;
  SyncLockGuard guard(stateLock_.get());
  return muted_.find(objectName) == muted_.end();
}

bool MsgMgrImpl::SetTransport(const CountedPtr<MsgMgrTransport>& transport) {
  SyncLockGuard guard(transportLock_.get());
  prepare();
  failed_.store(false);
  connected_.store(false);
  transport_ = transport;
  hasTransport_.store(transport_.isSet());
  if (transport_) transport_->SetParent(this);
  return Start("MsgMgrImpl", 9999, 0, 1);
}

bool MsgMgrImpl::Post(const LogRecord& record) {
  if (!IsEnabled(static_cast<int>(record.type), record.objectName)) return false;
  return queue_->Push(record);
}

// A failed transport ends the log thread, and nothing empties the queue
// after it: the wait looks at the failure between short slices.
bool MsgMgrImpl::Flush() {
  if (!prepared_.load()) return true;
  for (int waited = 0; waited < kFlushMs; waited += kFlushSliceMs) {
    if (queue_->WaitEmptied(kFlushSliceMs)) return true;
    if (failed_.load()) return false;
  }
  return false;
}

void MsgMgrImpl::setTypes(int type, bool on) {
  constexpr uint32_t kAllTypes = (1u << (static_cast<int>(kLogErr) + 1)) - 1;
  uint32_t bits = 0;
  if (type >= 0 && type <= static_cast<int>(kLogErr)) {
    bits = 1u << type;
  } else if (type == static_cast<int>(kLogAll)) {
    bits = kAllTypes;
  }
  if (on) {
    typeMask_.fetch_or(bits);
  } else {
    typeMask_.fetch_and(~bits);
  }
}

void MsgMgrImpl::EnableType(int type) { setTypes(type, true); }

void MsgMgrImpl::DisableType(int type) { setTypes(type, false); }

void MsgMgrImpl::AddName(const char* name) {
  if (name == nullptr) return;
  SyncLockGuard guard(stateLock_.get());
  muted_.insert(name);
  anyMuted_.store(true);
}

void MsgMgrImpl::RemoveName(const char* name) {
  if (name == nullptr) return;
  SyncLockGuard guard(stateLock_.get());
  if (strcasecmp(name, "all") == 0) {
    muted_.clear();
  } else {
    auto it = muted_.find(name);
    if (it != muted_.end()) muted_.erase(it);
  }
  anyMuted_.store(!muted_.empty());
}

// A take of records under one hold of the transport's lock.
bool MsgMgrImpl::sendRecords(const LogRecord* records, int n) {
  SyncLockGuard guard(transportLock_.get());
  if (!transport_ || failed_.load()) return fail();
  if (!connected_.load()) {
    if (!transport_->Init()) return fail();
    connected_.store(true);
  }
  for (int i = 0; i < n; ++i) {
    if (!transport_->Send(records[i])) return fail();
  }
  return true;
}

bool MsgMgrImpl::fail() {
  failed_.store(true);
  return false;
}

bool MsgMgrImpl::sendOwn(uint32_t type, const char* text) {
  LogRecord record;
  logRecordMake(&record, type, "ALL", "MsgMgr", text);
  return sendRecords(&record, 1);
}

// During a flood the next run comes within microseconds: looking for it
// costs this thread some pauses, where sleeping would cost the poster a
// wake-up for every half ring.
bool MsgMgrImpl::awaitRun() {
  for (int look = 0; look < kRunLooks; ++look) {
    if (queue_->Waiting(kRun)) return true;
    for (int i = 0; i < kPausesPerLook; ++i) platform::cpuRelax();
  }
  return false;
}

bool MsgMgrImpl::Step() {
  if (!prepared_.load()) return true;
  const bool run = flooded_ && awaitRun();
  // While records come the thread sleeps a poll's time at most; a poster
  // wakes it early when half the ring waits, and a take that left records
  // behind brings it back at once.
  const int waitMs = run ? 0 : polling_ ? MsgQueue::kPollMs : idleWaitMs_;
  int which = EventFlag::WaitAny(events_, false, waitMs);
  if (which == 0 || which == 2) return false;  // woken or stopped: the thread ends
  if (which < 0 && !polling_) {
    if (++idleCount_ * 10 >= 300) {
      sendOwn(kLogMessageServer, "Idle");
      idleCount_ = 0;
    }
    return true;
  }
  idleCount_ = 0;
  // Records were dropped at a full ring: the records that waited are
  // dropped too, and the count that goes out holds both, so that what the
  // viewer receives and the count it reads add up to every record posted.
  const int overflows = queue_->TakeOverflows();
  if (overflows != 0) {
    const int lost = overflows + queue_->Clear();
    char text[64];
    std::snprintf(text, sizeof text, "%d OVERFLOWS", lost);
    if (!sendOwn(kLogMessageClient, text)) return false;
    queue_->Finished();  // a flush returns once the count is out
    polling_ = flooded_ = true;  // records flood in: the next run comes soon
    return true;
  }
  // The waiting records, oldest first.
  const int n = queue_->PopSome(batch_, kBatch);
  polling_ = queue_->Polling();
  flooded_ = n >= kRun;
  if (n == 0) return true;
  if (!sendRecords(batch_, n)) return false;
  queue_->Finished();
  return true;
}

MsgBase::MsgBase(const char* name, int instance) {
  if (name == nullptr) name = "";
  if (instance != -1) {
    formatToBuffer(record_.objectName, sizeof record_.objectName, "%s%d", name, instance);
  } else {
    copyString(record_.objectName, name, sizeof record_.objectName);
  }
  logRecordInit(&record_);
  std::snprintf(record_.text, sizeof record_.text, "(%" PRIx64 ")",
                static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)));
  announce(kLogCreate);
}

MsgBase::~MsgBase() { announce(kLogDestroy); }

void MsgBase::announce(uint32_t type) {
  std::lock_guard<std::mutex> lk(recordMutex_);
  record_.type = type;
  MsgMgr* mgr = msgMgrInstance();
  if (mgr != nullptr && mgr->IsEnabled(static_cast<int>(type), record_.objectName)) {
    record_.time = platform::nowFileTime();
    mgr->Post(record_);
  }
}

int MsgBase::Log(int type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vLog(type, format, args);
  va_end(args);
  return 1;
}

int MsgBase::LogMsg(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vLog(kLogMsg, format, args);
  va_end(args);
  return 1;
}

// The object's name never changes after construction, so a call whose type
// is not enabled returns before the record is locked; Post asks again.
void MsgBase::vLog(int type, const char* format, va_list args) {
  MsgMgr* mgr = msgMgrInstance();
  if (mgr == nullptr || format == nullptr || !mgr->IsEnabled(type, record_.objectName)) return;
  std::lock_guard<std::mutex> lk(recordMutex_);
  vformatToBuffer(record_.text, sizeof record_.text, format, args);
  record_.type = static_cast<uint32_t>(type);
  record_.time = platform::nowFileTime();
  mgr->Post(record_);
}

void MsgBase::Repost() {
  MsgMgr* mgr = msgMgrInstance();
  if (mgr == nullptr) return;
  std::lock_guard<std::mutex> lk(recordMutex_);
  if (!mgr->IsEnabled(static_cast<int>(record_.type), record_.objectName)) return;
  record_.time = platform::nowFileTime();
  mgr->Post(record_);
}

char* formatTaggedText(char* out512, const char* tag, const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  vformatToBuffer(message, sizeof message, format, args);
  va_end(args);
  formatToBuffer(out512, 512, "(%s) %s", tag != nullptr ? tag : "", message);
  return out512;
}
