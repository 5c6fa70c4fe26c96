// A value that other threads change and one reader shows (the window's OUT
// and IN lines, the server gateway's log): writers change it under a lock
// and wake the reader once until it has taken the value, so that a burst of
// changes costs one wake.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

template <class T>
class Posted {
 public:
  using Wake = std::function<void()>;
  // Runs on the writer's thread, outside the lock.
  void SetWake(Wake wake) {
    std::lock_guard<std::mutex> g(mutex_);
    wake_ = std::move(wake);
  }
  template <class F>
  void Change(F&& change) {
    Wake wake;
    {
      std::lock_guard<std::mutex> g(mutex_);
      change(value_);
      if (!posted_) wake = wake_;
      posted_ = true;
    }
    if (wake) wake();
  }
  // The reader's copy; the next change wakes the reader again.
  T Take() {
    std::lock_guard<std::mutex> g(mutex_);
    posted_ = false;
    return value_;
  }
  // The reader's own change: no wake.
  void Reset(T value = T()) {
    std::lock_guard<std::mutex> g(mutex_);
    value_ = std::move(value);
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool posted_ = false;
  Wake wake_;
};
