// The recorder's implementation: its device entries, the recording step and
// the queue through which it asks device runtimes to scan.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "Hist/histdataram.h"
#include "Hist/histrecorder.h"
#include "Hist/histstepcache.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/threads.h"

constexpr int32_t kHistWindowSeconds = 28800;
constexpr int64_t kHistByteLimit = 10000000;

// One registered device: its runtime, the samples gathered since the last
// record and its store.
class HistDeviceFile {
 public:
  HistDeviceFile(const CountedPtr<HistScanRequests>& runtime, const HistDeviceKey& key, const NameList& names);
  // Count 0; sums 0, minima the largest float, maxima the lowest.
  void ResetAccumulator();
  void AddSample(const float* values);
  // Adds the record of the gathered samples at t, when there are any;
  // whether it did.
  bool WriteRecord(HistTime t);
  // "Segments=%d Records=%d\n" of the store.
  const char* Summary(char* buf, int32_t size) const;
  CountedPtr<HistScanRequests> runtime;
  int32_t points = 0;
  int32_t samples = 0;
  std::vector<HistPointValue> sums;
  bool open = false;
  char keyText[256] = {};
  CountedPtr<HistFile> store;
  // The recorder's count of records at this device's last one: the device
  // that recorded last holds the newest record made, whatever its time.
  uint64_t lastRecord = 0;
  // What earlier history queries folded, for the next one to reuse.
  HistStepCache steps;
};

class HistRecorderRTImpl : public CThread, public HistRecorderRT, public MsgBase {
 public:
  // startThread false leaves the stepping to the caller (tests, benchmarks).
  explicit HistRecorderRTImpl(bool startThread = true);
  ~HistRecorderRTImpl() override;

  void AddDevice(const CountedPtr<HistScanRequests>& runtime, const HistDeviceKey& key,
                 const NameList& pointNames) override;
  void RemoveDevice(const HistDeviceKey& key) override;
  void AddData(const HistDeviceKey& key, const float* values) override;
  void CloseDevice(const HistDeviceKey& key) override;
  void Start(int32_t intervalSeconds, bool passive) override;
  void Stop() override;
  Blob* GetHistData(const HistDeviceKey& key, const HistTimeSpan& window, int32_t dt,
                    const NameList& pointNames) override;
  bool IsRecording() override { return recording_.load(); }

  // Waits up to a second for the stop request, then RecordStep.
  bool Step() override;
  // The step's work under the lock: when the interval has passed, record,
  // trim to the window and hold the size limit.
  void RecordStep();

 private:
  struct ScanCall {
    CountedPtr<HistDeviceFile> owner;
    bool add = false;
  };
  using DeviceMap = std::map<HistDeviceKey, CountedPtr<HistDeviceFile>>;

  HistDeviceFile* find(const HistDeviceKey& key);
  void stopLocked();
  void record();
  HistTimeSpan storesSpan() const;
  void trimToWindow();
  void trimAllBefore(HistTime t);
  int64_t totalSize() const;
  void holdSizeLimit();
  void failSizeLimit();
  // Under the lock: a request to make of the entry's runtime once the lock
  // is released.
  void queueScanCall(const CountedPtr<HistDeviceFile>& entry, bool add);
  // Without the lock: makes the queued calls in order. One thread at a time
  // delivers; others leave theirs to it.
  void deliverScanCalls();
  int64_t elapsedMs() const;

  CountedPtr<SmpLock> lock_;
  CountedPtr<SyncMonitor> monitor_;
  DeviceMap devices_;
  std::atomic<bool> recording_{false};
  std::atomic<bool> passive_{false};
  int32_t interval_ = 0;
  // The clock's monotonic count at the last record (or start).
  int64_t watchStartMs_ = 0;
  uint64_t records_ = 0;  // record() calls that wrote one
  std::deque<ScanCall> scanCalls_;
  bool delivering_ = false;
  bool threaded_ = false;
};
