// What a test hands to a program upload or a firmware flash: a progress
// monitor that records every call (from any thread, with a wait for the
// job's end) and a program image of given bytes and stamp.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "model/asyncprogress.h"
#include "model/hwprogbuf.h"

class RecordingMonitor : public AsyncProgressMonitor {
 public:
  using Pair = std::pair<int32_t, int32_t>;

  void progress(int32_t done, int32_t total) override {
    std::lock_guard<std::mutex> hold(mutex_);
    progressed_.emplace_back(done, total);
  }
  void error(const char* text, int32_t page, int32_t pages) override {
    std::lock_guard<std::mutex> hold(mutex_);
    errors_.emplace_back(text != nullptr ? text : "");
    errorAt_.emplace_back(page, pages);
    ended_.notify_all();
  }
  void complete() override {
    std::lock_guard<std::mutex> hold(mutex_);
    ++completes_;
    ended_.notify_all();
  }

  std::vector<Pair> Progressed() {
    std::lock_guard<std::mutex> hold(mutex_);
    return progressed_;
  }
  std::vector<std::string> Errors() {
    std::lock_guard<std::mutex> hold(mutex_);
    return errors_;
  }
  std::vector<Pair> ErrorAt() {
    std::lock_guard<std::mutex> hold(mutex_);
    return errorAt_;
  }
  int Completes() {
    std::lock_guard<std::mutex> hold(mutex_);
    return completes_;
  }
  void Reset() {
    std::lock_guard<std::mutex> hold(mutex_);
    progressed_.clear();
    errors_.clear();
    errorAt_.clear();
    completes_ = 0;
  }
  // Waits until the job has ended (complete or error); false on time-out.
  bool WaitEnd(int ms = 20000) {
    std::unique_lock<std::mutex> hold(mutex_);
    return ended_.wait_for(hold, std::chrono::milliseconds(ms),
                           [this] { return completes_ > 0 || !errors_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<Pair> progressed_;
  std::vector<std::string> errors_;
  std::vector<Pair> errorAt_;
  int completes_ = 0;
};

struct FakeProgram : HwProgBuf {
  std::vector<uint8_t> bytes;
  uint64_t stamp = 0x1122334455667788ULL;

  const uint8_t* data() override { return bytes.data(); }
  int32_t size() override { return static_cast<int32_t>(bytes.size()); }
  int32_t deviceType() override { return 1; }
  int32_t formatNumber() override { return 17; }
  uint64_t getStamp() override { return stamp; }
  const char* password() override { return ""; }
};
