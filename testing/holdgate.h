// A gate a fake's call can be held at from another thread: the test closes
// it, waits until a call is inside, then opens it again.
#pragma once

#include <condition_variable>
#include <mutex>

class HoldGate {
 public:
  void close() {
    std::lock_guard<std::mutex> lk(m_);
    hold_ = true;
  }
  void open() {
    std::lock_guard<std::mutex> lk(m_);
    hold_ = false;
    cv_.notify_all();
  }
  // The held call: returns at once while the gate is open.
  void pass() {
    std::unique_lock<std::mutex> lk(m_);
    inside_ = true;
    cv_.notify_all();
    cv_.wait(lk, [&] { return !hold_; });
    inside_ = false;
  }
  void waitInside() {
    std::unique_lock<std::mutex> lk(m_);
    cv_.wait(lk, [&] { return inside_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool hold_ = false, inside_ = false;
};
