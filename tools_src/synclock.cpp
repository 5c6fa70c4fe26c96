#include <cstring>
#include <new>
#include <string>

#include "qvtoolslib/sharedmem.h"
#include "tools_src/synclock_impl.h"

namespace {

constexpr size_t kMaxLockName = 253;

void waitFor(platform::WaitObject* o) { platform::waitForObjects(&o, 1, false, platform::kInfinite); }

}  // namespace

void CSSyncLock::LockShared() {
  std::lock_guard<std::recursive_mutex> lk(guard_);
  if (count_ == 0) waitFor(&gate_);
  ++count_;
}

void CSSyncLock::UnlockShared() {
  std::lock_guard<std::recursive_mutex> lk(guard_);
  // An unlock without a lock would let later readers past a writer.
  if (count_ <= 0) return;
  if (--count_ == 0) gate_.set();
}

void CSSyncLock::Lock() { waitFor(&gate_); }

MTXSyncLock::MTXSyncLock(const char* name, char* errorText) {
  const std::string base = std::string(name != nullptr ? name : "").substr(0, kMaxLockName);
  // The maker of the guard holds it until the gate and the count are set up.
  bool guardNew = false;
  guard_ = platform::openNamedMutex(base + "_R", true, &guardNew);
  bool gateNew = false;
  gate_ = platform::openNamedSemaphore(base + "_W", 0, 1, &gateNew);
  // A block made now comes zero-filled from the allocator, under its mutex:
  // the count starts at 0 without a write that could race a lock of the same
  // name already counting readers.
  count_ = static_cast<uint8_t*>(sharedMemMap(base.c_str(), 4, nullptr, errorText));
  if (guardNew) guard_->release();
  if (gateNew) gate_->release();
}

void MTXSyncLock::takeGuard() { waitFor(guard_.get()); }

int32_t MTXSyncLock::readCount() const {
  int32_t v;
  std::memcpy(&v, count_, sizeof v);
  return v;
}

void MTXSyncLock::writeCount(int32_t v) { std::memcpy(count_, &v, sizeof v); }

void MTXSyncLock::LockShared() {
  takeGuard();
  int32_t n = readCount();
  if (n == 0) waitFor(gate_.get());
  writeCount(n + 1);
  guard_->release();
}

void MTXSyncLock::UnlockShared() {
  takeGuard();
  // An unlock without a lock would let later readers past a writer.
  int32_t n = readCount();
  if (n > 0) {
    writeCount(n - 1);
    if (n == 1) gate_->release();
  }
  guard_->release();
}

void MTXSyncLock::Lock() { waitFor(gate_.get()); }

SyncLock* newCSSyncLock() { return new (std::nothrow) CSSyncLock(); }

SyncLock* newMTXSyncLock(const char* name, char* errorText) {
  auto* lock = new (std::nothrow) MTXSyncLock(name, errorText);
  if (lock != nullptr && !lock->ok()) {
    delete lock;
    return nullptr;
  }
  return lock;
}

struct NamedMutexGuard::Box {
  std::shared_ptr<platform::Mutex> mutex;
};

NamedMutexGuard::NamedMutexGuard(const char* name, int number) : box_(new (std::nothrow) Box) {
  if (box_ == nullptr) return;
  std::string full = "lk_";
  if (name != nullptr) full += name;
  if (number != -1) {
    full += '_';
    full += std::to_string(number);
  }
  box_->mutex = platform::openNamedMutex(full);
  waitFor(box_->mutex.get());
}

NamedMutexGuard::~NamedMutexGuard() {
  if (box_ != nullptr) box_->mutex->release();
  delete box_;
}
