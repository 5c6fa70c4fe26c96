// A controller runtime that serves block values from a table keyed by
// device address and block index, for the feeders of pages. A device can be
// made to fail, a block to be missing, and bulk reads can be held at a gate
// so that a test acts while a refresh is in progress. A value set through
// DevSetV settles 0.5 above what was sent, as a device that corrects it.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/fakes/model/fakecontrollerrt.h"

class ValueRuntime : public FakeControllerRT {
 public:
  void set(int32_t address, int32_t block, float value) {
    std::lock_guard<std::mutex> hold(m_);
    values_[{address, block}] = value;
  }
  void failDevice(int32_t address) {
    std::lock_guard<std::mutex> hold(m_);
    failing_.insert(address);
  }
  // As a network controller's runtime whose link is down.
  void setOffline(bool offline) { offline_.store(offline); }
  bool IsOffline() override { return offline_.load(); }
  // From here on each bulk read waits for a permit (allow); open lets all through.
  void closeGate() {
    std::lock_guard<std::mutex> hold(m_);
    permits_ = 0;
  }
  void allow(int n) {
    std::lock_guard<std::mutex> hold(m_);
    if (permits_ >= 0) permits_ += n;
    cv_.notify_all();
  }
  void openGate() {
    std::lock_guard<std::mutex> hold(m_);
    permits_ = -1;
    cv_.notify_all();
  }
  void waitEntered(int n) {
    std::unique_lock<std::mutex> hold(m_);
    cv_.wait(hold, [&] { return entered_ >= n; });
  }
  int bulkReads() {
    std::lock_guard<std::mutex> hold(m_);
    return entered_;
  }
  // The most bulk reads that were inside at one time.
  int mostInside() {
    std::lock_guard<std::mutex> hold(m_);
    return mostInside_;
  }
  // "address:block,block" per bulk read, in order.
  std::vector<std::string> reads() {
    std::lock_guard<std::mutex> hold(m_);
    return reads_;
  }
  std::vector<std::string> writes() {
    std::lock_guard<std::mutex> hold(m_);
    return writes_;
  }

  RTStatus DevGetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t& count,
                       std::vector<float>& values) override {
    std::unique_lock<std::mutex> hold(m_);
    std::string text = std::to_string(cord.deviceAddress) + ":";
    for (size_t i = 0; i < indexes.size(); ++i) text += (i ? "," : "") + std::to_string(indexes[i]);
    reads_.push_back(text);
    ++entered_;
    mostInside_ = std::max(mostInside_, ++inside_);
    cv_.notify_all();
    cv_.wait(hold, [&] { return permits_ != 0; });
    if (permits_ > 0) --permits_;
    --inside_;
    // As the local runtime: the count first, then one read per index,
    // stopping at the first failure.
    count = static_cast<int32_t>(indexes.size());
    if (values.size() < indexes.size()) values.resize(indexes.size());
    if (failing_.count(cord.deviceAddress) != 0) return RTStatus{kRtDeviceComm, "Device not responding"};
    for (size_t i = 0; i < indexes.size(); ++i) {
      auto it = values_.find({cord.deviceAddress, indexes[i]});
      if (it == values_.end()) return RTStatus{kRtNoDevice, "Block not found"};
      values[i] = it->second;
    }
    return rtStatusOk;
  }
  RTStatus DevSetV(DefCord cord, float value) override {
    std::lock_guard<std::mutex> hold(m_);
    writes_.push_back(std::to_string(cord.deviceAddress) + ":" + std::to_string(cord.blockIndex) + "=" +
                      std::to_string(value));
    values_[{cord.deviceAddress, cord.blockIndex}] = value + 0.5f;  // the device settles on its own value
    return rtStatusOk;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::map<std::pair<int32_t, int32_t>, float> values_;
  std::set<int32_t> failing_;
  std::vector<std::string> reads_;
  std::vector<std::string> writes_;
  int entered_ = 0;
  int inside_ = 0;
  int mostInside_ = 0;
  int permits_ = -1;  // -1: open
  std::atomic<bool> offline_{false};
};
