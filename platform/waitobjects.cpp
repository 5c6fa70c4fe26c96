/*
 * Tests and changes the state of shared objects under one lock, so a wait sees a consistent
 * picture of all its objects. A wait loops: it tries to take what it needs, sleeps on a condition
 * variable of its own when it can't, and tries again after a state change wakes it. Named objects
 * come from registries with separate locks that hold weak references, so the callers' handles
 * alone decide how long an object lives.
 */
#include "platform/waitobjects.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

namespace platform {

namespace {

// Never destroyed: objects with static lifetime still set events and stop
// threads while the process ends.
std::mutex& kernelLock() {
  static auto* m = new std::mutex;
  return *m;
}

}  // namespace

void WaitObject::wakeWaiters() {
  // A wake-up grants nothing: each woken thread tries again under the lock, and those that find
  // nothing to take go back to sleep.
  for (std::condition_variable* cv : waiters_) cv->notify_all();
}

void Event::set() {
  std::lock_guard<std::mutex> lk(kernelLock());
  set_ = true;
  wakeWaiters();
}

void Event::reset() {
  std::lock_guard<std::mutex> lk(kernelLock());
  set_ = false;
}

Mutex::Mutex(bool initiallyOwned) {
  if (initiallyOwned) {
    owner_ = std::this_thread::get_id();
    count_ = 1;
  }
}

bool Mutex::release() {
  std::lock_guard<std::mutex> lk(kernelLock());
  if (count_ == 0 || owner_ != std::this_thread::get_id()) return false;
  // After two takes the first release leaves the count at 1 and the thread still owner; only the
  // second frees the mutex and wakes waiters.
  if (--count_ == 0) {
    owner_ = std::thread::id();
    wakeWaiters();
  }
  return true;
}

// The maximum is at least 1 and the count is clamped into range: (5, 0) gives maximum 1 and count
// 1.
Semaphore::Semaphore(int initialCount, int maximumCount)
    : maximum_(std::max(maximumCount, 1)), count_(std::clamp(initialCount, 0, std::max(maximumCount, 1))) {}

bool Semaphore::release(int count) {
  std::lock_guard<std::mutex> lk(kernelLock());
  // Comparing with the room left avoids overflowing a sum. With maximum 5 and count 3, releasing 3
  // is refused whole since only 2 fit.
  if (count <= 0 || count > maximum_ - count_) return false;
  count_ += count;
  wakeWaiters();
  return true;
}

// Under the kernel lock: the index taken, or -1 when the wait goes on.
int WaitObject::tryTake(WaitObject* const* objects, int count, bool waitAll) {
  const std::thread::id me = std::this_thread::get_id();
  if (!waitAll) {
    for (int i = 0; i < count; ++i) {
      if (objects[i]->isSignaledFor(me)) {
        objects[i]->acquire(me);
        return i;
      }
    }
    return -1;
  }
  // Test all before taking any, so a failed attempt holds nothing while the thread sleeps.
  for (int i = 0; i < count; ++i) {
    if (!objects[i]->isSignaledFor(me)) return -1;
  }
  for (int i = 0; i < count; ++i) objects[i]->acquire(me);
  return 0;
}

int waitForObjects(WaitObject* const* objects, int count, bool waitAll, int ms) {
  if (objects == nullptr || count <= 0 || count > kMaximumWaitObjects) return kWaitFailed;
  for (int i = 0; i < count; ++i) {
    if (objects[i] == nullptr) return kWaitFailed;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  std::condition_variable cv;
  bool registered = false;
  std::unique_lock<std::mutex> lk(kernelLock());
  int result = kWaitTimeout;
  for (;;) {
    int taken = WaitObject::tryTake(objects, count, waitAll);
    if (taken >= 0) {
      result = kWaitObject0 + taken;
      break;
    }
    // Checked after the attempt, so ms 0 still tries once.
    if (ms >= 0 && std::chrono::steady_clock::now() >= deadline) break;
    if (!registered) {
      // The lock is held from the failed attempt until the wait releases it, so no state change in
      // between is missed.
      for (int i = 0; i < count; ++i) objects[i]->waiters_.push_back(&cv);
      registered = true;
    }
    if (ms < 0) {
      cv.wait(lk);
    } else {
      cv.wait_until(lk, deadline);
    }
  }
  // The condition variable lives on this stack, so its pointers must go before returning. One is
  // erased per index, which also covers an object listed twice.
  if (registered) {
    for (int i = 0; i < count; ++i) {
      auto& w = objects[i]->waiters_;
      auto it = std::find(w.begin(), w.end(), &cv);
      if (it != w.end()) w.erase(it);
    }
  }
  return result;
}

namespace {

// One registry per kind of named object: an object lives while anybody
// holds it, and every open of its name meanwhile gives the same object.
template <typename T>
class NamedRegistry {
 public:
  template <typename Make>
  std::shared_ptr<T> open(const std::string& name, bool* created, Make make) {
    std::lock_guard<std::mutex> lk(lock_);
    if (created != nullptr) *created = false;
    auto it = map_.find(name);
    if (it != map_.end()) {
      if (auto held = it->second.lock()) return held;
    }
    // Drop names nobody holds any more before adding one.
    std::erase_if(map_, [](const auto& entry) { return entry.second.expired(); });
    // Runs in the opening thread, which an initially owned mutex therefore records as its owner.
    std::shared_ptr<T> made = make();
    map_[name] = made;
    if (created != nullptr) *created = true;
    return made;
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::weak_ptr<T>> map_;
};

// Never destroyed, like the kernel lock.
template <typename T>
NamedRegistry<T>& registryOf() {
  static auto* r = new NamedRegistry<T>;
  return *r;
}

}  // namespace

std::shared_ptr<Mutex> openNamedMutex(const std::string& name) { return openNamedMutex(name, false, nullptr); }

std::shared_ptr<Mutex> openNamedMutex(const std::string& name, bool initiallyOwned, bool* created) {
  return registryOf<Mutex>().open(name, created, [&] { return std::make_shared<Mutex>(initiallyOwned); });
}

std::shared_ptr<Semaphore> openNamedSemaphore(const std::string& name, int initialCount, int maximumCount,
                                              bool* created) {
  return registryOf<Semaphore>().open(name, created,
                                      [&] { return std::make_shared<Semaphore>(initialCount, maximumCount); });
}

}  // namespace platform
