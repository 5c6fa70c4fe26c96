#include <cinttypes>
#include <cstdio>
#include <new>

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

MsgQueue::MsgQueue()
    : slots_(kSlots),
      lock_(newSmpLock()),
      dataEvent_(newEventFlag(false, true)),
      emptyEvent_(newEventFlag(true, true)) {}

// A poster wakes the log thread only when the thread would not look again
// by itself: while records flow, the thread comes back every kPollMs and
// takes what waits, and a poster wakes it early only at a half-full ring.
// So a busy poster does not trade the kernel lock with the thread per record.
bool MsgQueue::Push(const LogRecord& record) {
  SyncLockGuard guard(lock_.get());
  if (empty_) {
    emptyEvent_->Reset();
    empty_ = false;
  }
  const int waiting = (writeIndex_ - readIndex_ + kSlots) % kSlots;
  if (!signaled_ && (!polled_ || waiting + 1 >= kSlots / 2)) {
    dataEvent_->Set();
    signaled_ = true;
  }
  if ((writeIndex_ + 1) % kSlots == readIndex_) {
    ++overflows_;
    return false;
  }
  slots_[static_cast<size_t>(writeIndex_)] = record;
  writeIndex_ = (writeIndex_ + 1) % kSlots;
  return true;
}

bool MsgQueue::Pop(LogRecord* record) { return PopSome(record, 1) == 1; }

int MsgQueue::PopSome(LogRecord* records, int most) {
  SyncLockGuard guard(lock_.get());
  int popped = 0;
  while (popped < most && readIndex_ != writeIndex_) {
    records[popped++] = slots_[static_cast<size_t>(readIndex_)];
    readIndex_ = (readIndex_ + 1) % kSlots;
  }
  // Records taken: the thread looks again soon unasked. None: the next
  // poster wakes it (decided under this lock, so no record is left waiting).
  // More than it took: it comes back at once.
  polled_ = popped > 0;
  const bool more = readIndex_ != writeIndex_;
  if (more != signaled_) {
    if (more) {
      dataEvent_->Set();
    } else {
      dataEvent_->Reset();
    }
    signaled_ = more;
  }
  if (!more && !empty_) {
    emptyEvent_->Set();
    empty_ = true;
  }
  return popped;
}

int MsgQueue::TakeOverflows() {
  SyncLockGuard guard(lock_.get());
  int n = overflows_ > 0 ? overflows_ : 0;
  overflows_ = 0;
  return n;
}

void MsgQueue::Clear() {
  SyncLockGuard guard(lock_.get());
  writeIndex_ = readIndex_ = overflows_ = 0;
  dataEvent_->Reset();
  emptyEvent_->Set();
  signaled_ = polled_ = false;
  empty_ = true;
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
    if (EventFlag::Wait(queue_->EmptyEvent(), kFlushSliceMs) == 0) return true;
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

bool MsgMgrImpl::sendRecord(const LogRecord& record) {
  SyncLockGuard guard(transportLock_.get());
  if (!transport_ || failed_.load()) return false;
  if (!connected_.load()) {
    if (!transport_->Init()) {
      failed_.store(true);
      return false;
    }
    connected_.store(true);
  }
  if (transport_->Send(record)) return true;
  failed_.store(true);
  return false;
}

bool MsgMgrImpl::sendOwn(uint32_t type, const char* text) {
  LogRecord record;
  logRecordMake(&record, type, "ALL", "MsgMgr", text);
  return sendRecord(record);
}

bool MsgMgrImpl::Step() {
  if (!prepared_.load()) return true;
  int which = EventFlag::WaitAny(events_, false, polling_ ? MsgQueue::kPollMs : idleWaitMs_);
  if (which == 0 || which == 2) return false;  // woken or stopped: the thread ends
  if (which < 0 && !polling_) {
    if (++idleCount_ * 10 >= 300) {
      sendOwn(kLogMessageServer, "Idle");
      idleCount_ = 0;
    }
    return true;
  }
  idleCount_ = 0;
  int overflows = queue_->TakeOverflows();
  if (overflows != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%d OVERFLOWS", overflows);
    if (!sendOwn(kLogMessageClient, text)) return false;
    queue_->Clear();
    return true;
  }
  // The waiting records in one take of the ring's lock, sent without it.
  const int n = queue_->PopSome(batch_, kBatch);
  polling_ = n > 0;
  for (int i = 0; i < n; ++i) {
    if (!sendRecord(batch_[i])) return false;
  }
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
// is not enabled returns before the record is locked.
void MsgBase::vLog(int type, const char* format, va_list args) {
  MsgMgr* mgr = msgMgrInstance();
  if (mgr == nullptr || format == nullptr || !mgr->IsEnabled(type, record_.objectName)) return;
  std::lock_guard<std::mutex> lk(recordMutex_);
  vformatToBuffer(record_.text, sizeof record_.text, format, args);
  record_.type = static_cast<uint32_t>(type);
  if (!mgr->IsEnabled(type, record_.objectName)) return;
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
