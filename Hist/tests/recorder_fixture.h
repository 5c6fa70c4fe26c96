// A recorder stepped by the test under a fake clock and a capturing log, and
// a fake device runtime that records the scan requests made of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Hist/histblob.h"
#include "Hist/histrecorder_impl.h"
#include "Hist/tests/hist_helpers.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/logcapture.h"

// Like a device runtime: a value lock under which its scanner hands values
// over, and a scan-request list that, when it empties, switches scanning
// off and closes the device's history (still holding the value lock).
class FakeDevRT : public HistScanRequests {
 public:
  FakeDevRT(HistRecorderRT* recorder, const HistDeviceKey& key) : recorder_(recorder), key_(key) {}
  void AddScanRequest(const void* owner, int32_t flag) override {
    std::lock_guard<std::mutex> hold(valueLock);
    calls_.push_back("add " + std::to_string(flag));
    if (std::find(owners_.begin(), owners_.end(), owner) == owners_.end()) owners_.push_back(owner);
  }
  void RemoveScanRequest(const void* owner) override {
    std::lock_guard<std::mutex> hold(valueLock);
    calls_.push_back("remove");
    const auto before = owners_.size();
    owners_.erase(std::remove(owners_.begin(), owners_.end(), owner), owners_.end());
    if (before != 0 && owners_.empty()) recorder_->CloseDevice(key_);
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(valueLock);
    return calls_;
  }
  std::vector<const void*> Owners() {
    std::lock_guard<std::mutex> hold(valueLock);
    return owners_;
  }
  // A scan: the values go to the recorder under the value lock.
  void Scan(const float* values) {
    std::lock_guard<std::mutex> hold(valueLock);
    recorder_->AddData(key_, values);
  }
  void Lost() {
    std::lock_guard<std::mutex> hold(valueLock);
    recorder_->CloseDevice(key_);
  }

  std::mutex valueLock;

 private:
  HistRecorderRT* recorder_;
  HistDeviceKey key_;
  std::vector<std::string> calls_;
  std::vector<const void*> owners_;
};

inline HistDeviceKey keyOf(int32_t address) {
  HistDeviceKey key;
  return makeHistDeviceKey(key, "Plant", "COM1", address);
}

inline std::string keyText(int32_t address) { return "Plant.COM1." + std::to_string(address); }

class RecorderTest : public ::testing::Test {
 protected:
  static constexpr int64_t kSecond = 10000000;

  // Lines an earlier test logged may still be on their way to the sinks:
  // they arrive now and are dropped, so a count sees only this test's.
  void SetUp() override {
    drainLog();
    log->Clear();
  }

  // The whole history of a device at the recording interval, read back
  // from the blob the recorder answers with.
  CountedPtr<HistData> history(int32_t address, int32_t dt = 5) {
    const HistDeviceKey key = keyOf(address);
    CountedPtr<Blob> blob(recorder.GetHistData(key, everything(), dt, *allNames(address)));
    return CountedPtr<HistData>(openHistDataBlob(blob));
  }
  static HistTimeSpan everything() { return HistTimeSpan{HistNoTime + 1, HistNoTime + 1000000 * kSecond * 3600}; }

  void add(int32_t address, const std::vector<std::string>& names,
           const CountedPtr<HistScanRequests>& runtime = CountedPtr<HistScanRequests>()) {
    CountedPtr<NameList> list(namesOf(names));
    recorder.AddDevice(runtime, keyOf(address), *list);
    names_[address] = names;
  }
  CountedPtr<NameList> allNames(int32_t address) { return CountedPtr<NameList>(namesOf(names_[address])); }

  void data(int32_t address, std::vector<float> values) { recorder.AddData(keyOf(address), values.data()); }

  // Moves the clock by ms and steps once.
  void stepAfter(int64_t ms) {
    clock.AdvanceMs(ms);
    recorder.RecordStep();
  }

  // Every line logged before this call has reached the capture (or was
  // dropped with an overflow of the log queue, which drops the marker too:
  // then a new marker goes out).
  void drainLog() {
    static MsgBase marker("RecorderTestMarker", -1);
    for (int attempt = 0; attempt < 20; ++attempt) {
      marker.LogMsg("--mark %d--", ++marks_);
      if (log->WaitFor("--mark " + std::to_string(marks_) + "--", 1, 500)) return;
    }
    FAIL() << "the log marker never arrived";
  }
  int countLines(const std::string& text) {
    int n = 0;
    for (const auto& l : log->Lines()) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  uint32_t typeOf(const std::string& text) {
    for (const auto& r : log->Records()) {
      if (std::string(r.text).find(text) != std::string::npos) return r.type;
    }
    return 0;
  }

  FakeClock clock;
  LogCapture log;
  HistRecorderRTImpl recorder{false};
  std::map<int32_t, std::vector<std::string>> names_;
  static inline int marks_ = 0;  // across tests: an earlier test's marker never matches
};
