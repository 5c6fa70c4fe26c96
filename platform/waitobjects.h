// Waitable objects: events, owner-recursive mutexes and semaphores that one
// thread can wait on together (any one, or all at once), with a time-out.
//
// All objects share one kernel lock; a waiting thread registers a condition
// variable with each object it waits on and is woken when one changes state.
// Named mutexes and semaphores live in process-wide registries: every open
// of a name gives the same object while anybody holds it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Results of a wait, as the callers of the tools library expect them.
constexpr int kWaitObject0 = 0;
constexpr int kWaitAbandoned0 = 0x80;
constexpr int kWaitTimeout = 258;
constexpr int kWaitFailed = -1;
constexpr int kInfinite = -1;
// One wait takes at most this many objects.
constexpr int kMaximumWaitObjects = 64;

class WaitObject {
 public:
  WaitObject() = default;
  WaitObject(const WaitObject&) = delete;
  WaitObject& operator=(const WaitObject&) = delete;
  virtual ~WaitObject() = default;

 protected:
  // Both run under the kernel lock.
  virtual bool isSignaledFor(std::thread::id me) const = 0;
  virtual void acquire(std::thread::id me) = 0;
  // Wakes every thread that waits on this object; under the kernel lock.
  void wakeWaiters();

 private:
  friend int waitForObjects(WaitObject* const* objects, int count, bool waitAll, int ms);
  static int tryTake(WaitObject* const* objects, int count, bool waitAll);
  std::vector<std::condition_variable*> waiters_;
};

class Event : public WaitObject {
 public:
  Event(bool initiallySet, bool manualReset) : manual_(manualReset), set_(initiallySet) {}
  void set();
  void reset();

 protected:
  bool isSignaledFor(std::thread::id) const override { return set_; }
  void acquire(std::thread::id) override {
    if (!manual_) set_ = false;
  }

 private:
  const bool manual_;
  bool set_;
};

// A mutex that its owning thread may take again; each take needs a release.
class Mutex : public WaitObject {
 public:
  // initiallyOwned: the creating thread holds it once.
  explicit Mutex(bool initiallyOwned = false);
  // False when the calling thread does not own the mutex.
  bool release();

 protected:
  bool isSignaledFor(std::thread::id me) const override { return count_ == 0 || owner_ == me; }
  void acquire(std::thread::id me) override {
    owner_ = me;
    ++count_;
  }

 private:
  std::thread::id owner_;
  int count_ = 0;
};

// A counting semaphore that any thread may release.
class Semaphore : public WaitObject {
 public:
  Semaphore(int initialCount, int maximumCount);
  // False (and no change) when the count would pass the maximum.
  bool release(int count = 1);

 protected:
  bool isSignaledFor(std::thread::id) const override { return count_ > 0; }
  void acquire(std::thread::id) override { --count_; }

 private:
  const int maximum_;
  int count_;
};

// Waits until one of the objects is signaled (waitAll: all of them at once)
// and takes it. Returns kWaitObject0 + the lowest such index (0 for waitAll),
// kWaitTimeout, or kWaitFailed when count is 0 or past kMaximumWaitObjects.
// ms < 0 waits without time-out.
int waitForObjects(WaitObject* const* objects, int count, bool waitAll, int ms);

// The process-wide mutex of that name, made on first open.
std::shared_ptr<Mutex> openNamedMutex(const std::string& name);
// As above; a mutex made by this call is owned by the calling thread when
// initiallyOwned (an existing one is only opened). created tells which.
std::shared_ptr<Mutex> openNamedMutex(const std::string& name, bool initiallyOwned, bool* created);
// The process-wide semaphore of that name; the counts apply when this call
// makes it.
std::shared_ptr<Semaphore> openNamedSemaphore(const std::string& name, int initialCount, int maximumCount,
                                              bool* created);

}  // namespace platform
