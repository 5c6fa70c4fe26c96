/*
 * Decides whether scanning is wanted, from a mode, a set of requesters and a temporary time
 * window, and tells the registered owner when the decision flips. State changes under the mutex,
 * evaluateLocked recomputes the decision, and deliver then calls the owner with the mutex
 * released. One thread at a time does the telling, and told_ holds what the owner last heard.
 * Nothing here runs on a timer, so an expired window is noticed only when a later call evaluates.
 */
#include "runtime/scanreqdb.h"

#include <algorithm>
#include <cmath>

#include "qvtoolslib/clock.h"

namespace {

constexpr int32_t kScanModeOn = 1;
constexpr int32_t kScanModeOff = 2;

bool contains(const std::vector<const void*>& list, const void* owner) {
  return std::find(list.begin(), list.end(), owner) != list.end();
}

}  // namespace

void ScanReqDB::Register(ScanReqDBParent* owner) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    owner_ = owner;
    registered_ = true;
    evaluateLocked();
  }
  deliver();
}

// Once this returns the owner gets no more calls unless it registers again, so it must live until
// then. Do not call it from OnScanOn or OnScanOff: it waits for the telling to end, and that
// telling would be waiting for it.
void ScanReqDB::Shutdown() {
  std::unique_lock<std::mutex> hold(mutex_);
  registered_ = false;
  evaluateLocked();
  // The flip to off is told by this thread once no other is telling.
  idle_.wait(hold, [this] { return !delivering_; });
  ScanReqDBParent* owner = owner_;
  owner_ = nullptr;
  // If a telling thread already passed on the flip to off, told_ is false here and the owner does
  // not hear it twice.
  const bool wasOn = told_;
  told_ = false;
  hold.unlock();
  if (wasOn && owner != nullptr) owner->OnScanOff();
}

void ScanReqDB::SetMode(int32_t mode) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    state_.mode = mode;
    evaluateLocked();
  }
  deliver();
}

void ScanReqDB::Add(const void* owner) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // An owner is listed once however often it asks, so a single Remove withdraws it.
    if (!contains(state_.requests, owner)) state_.requests.push_back(owner);
    evaluateLocked();
  }
  deliver();
}

bool ScanReqDB::Remove(const void* owner) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    const size_t before = state_.requests.size();
    state_.requests.erase(std::remove(state_.requests.begin(), state_.requests.end(), owner),
                          state_.requests.end());
    changed = state_.requests.size() != before;
    if (changed) evaluateLocked();
  }
  if (changed) deliver();
  return changed;
}

void ScanReqDB::CopyRequests(const ScanReqStatus& from) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const void* owner : from.requests) {
      if (!contains(state_.requests, owner)) state_.requests.push_back(owner);
    }
    evaluateLocked();
  }
  deliver();
}

bool ScanReqDB::RequestTemp(int32_t* mode) {
  bool on = false;
  bool tell = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    const int64_t now = theClock().MonotonicMs();
    int32_t remaining = 0;
    if (state_.windowActive) {
      // A window of 30 seconds started 12.4 seconds ago has 30 - 12 = 18 left. The larger of this
      // and kTempScanSeconds counts from now, so a new request does not shorten a running window.
      const double elapsed = static_cast<double>(now - state_.windowStartMs) / 1000.0;
      remaining = std::max(0, state_.windowSeconds - static_cast<int32_t>(std::lround(elapsed)));
    }
    state_.windowActive = true;
    state_.windowStartMs = now;
    state_.windowSeconds = std::max(kTempScanSeconds, remaining);
    evaluateLocked();
    on = state_.on;
    if (mode != nullptr) *mode = state_.mode;
    tell = mustTellLocked();
  }
  if (tell) deliver();
  return on;
}

void ScanReqDB::CancelTemp() {
  std::lock_guard<std::mutex> hold(mutex_);
  // The decision is not recomputed here; a flip to off follows with the next call that evaluates,
  // such as Check.
  state_.windowActive = false;
}

bool ScanReqDB::Check(int32_t* mode) {
  bool on = false;
  bool tell = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    evaluateLocked();
    on = state_.on;
    if (mode != nullptr) *mode = state_.mode;
    tell = mustTellLocked();
  }
  if (tell) deliver();
  return on;
}

ScanReqStatus ScanReqDB::Status() {
  ScanReqStatus copy;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    evaluateLocked();
    copy = state_;
  }
  deliver();
  return copy;
}

void ScanReqDB::evaluateLocked() {
  if (state_.windowActive) {
    const int64_t elapsedMs = theClock().MonotonicMs() - state_.windowStartMs;
    // A window of 30 seconds is still active at exactly 30000 ms and ends after that.
    if (elapsedMs > static_cast<int64_t>(state_.windowSeconds) * 1000) state_.windowActive = false;
  }
  // Without a registration or with the mode off, nothing else counts. Mode on needs no request;
  // with other modes one requester or an active window is enough.
  state_.on = registered_ && state_.mode != kScanModeOff &&
              (state_.mode == kScanModeOn || !state_.requests.empty() || state_.windowActive);
}

bool ScanReqDB::mustTellLocked() const {
  // A thread telling already re-reads the decision before it stops.
  return owner_ != nullptr && !delivering_ && told_ != state_.on;
}

void ScanReqDB::deliver() {
  std::unique_lock<std::mutex> hold(mutex_);
  // A thread already telling (this one further up, or another) tells this
  // flip too.
  if (delivering_) return;
  delivering_ = true;
  while (owner_ != nullptr && told_ != state_.on) {
    const bool on = state_.on;
    // Noted before the mutex is released, so the loop compares later changes with what the owner
    // is being told now. A flip to off and back during the call cancels out and is not told.
    told_ = on;
    ScanReqDBParent* owner = owner_;
    // The owner may call back into this object from its handler; such a call returns early from
    // its own deliver, and this loop picks up the change.
    hold.unlock();
    if (on) {
      owner->OnScanOn();
    } else {
      owner->OnScanOff();
    }
    hold.lock();
  }
  delivering_ = false;
  hold.unlock();
  idle_.notify_all();
}
