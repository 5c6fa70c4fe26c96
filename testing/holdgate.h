// A gate a fake's call can be held at from another thread: the test closes
// it, waits until a call is inside, then opens it again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// Opens the gate after a long while unless dismissed first: a test whose
// code under test waits for a held call then fails (fired) instead of
// hanging.
class GateValve {
 public:
  explicit GateValve(HoldGate& gate, std::chrono::seconds after = std::chrono::seconds(20))
      : thread_([this, &gate, after] {
          std::unique_lock<std::mutex> lk(m_);
          if (cv_.wait_for(lk, after, [this] { return done_; })) return;
          fired.store(true);
          gate.open();
        }) {}
  ~GateValve() {
    {
      std::lock_guard<std::mutex> lk(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  GateValve(const GateValve&) = delete;
  GateValve& operator=(const GateValve&) = delete;
  std::atomic<bool> fired{false};

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};
