// The scan-request store of one device: whether the device is scanned at
// all. Scanning is on when the store is registered, the mode is not OFF and
// the mode is ON, someone asked for it, or the temporary window (opened by
// every value read) is still open. The store tells its owner when the
// decision flips.
//
// It has its own mutex: the scanner and callers' threads use it at once.
// The owner is told outside that mutex, one flip at a time and in the order
// decided, so an owner may call back into this store or into another
// device's store while it handles a flip.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class ScanReqDBParent {
 public:
  virtual ~ScanReqDBParent() = default;
  virtual void OnScanOn() = 0;
  virtual void OnScanOff() = 0;
};

// A copy of a store: what GetScanStatus hands out and CopyScanRequests takes.
struct ScanReqStatus {
  int32_t mode = 0;  // 0 auto, 1 on, 2 off
  std::vector<const void*> requests;
  bool windowActive = false;
  int64_t windowStartMs = 0;  // the clock's monotonic count
  int32_t windowSeconds = 0;
  bool on = false;
};

constexpr int32_t kTempScanSeconds = 10;

class ScanReqDB {
 public:
  explicit ScanReqDB(int32_t mode) { state_.mode = mode; }
  ScanReqDB(const ScanReqDB&) = delete;
  ScanReqDB& operator=(const ScanReqDB&) = delete;

  // From now on decisions are made and told to the owner; the first is
  // made at once.
  void Register(ScanReqDBParent* owner);
  // Scanning off for good (the owner hears OnScanOff when it was on); waits
  // for a flip another thread is telling, and tells the owner nothing
  // afterwards.
  void Shutdown();

  void SetMode(int32_t mode);
  // Adds the owner unless present.
  void Add(const void* owner);
  // Removes the owner's entries; true when the list changed.
  bool Remove(const void* owner);
  // Adds the requests of another store that this one lacks.
  void CopyRequests(const ScanReqStatus& from);
  // Opens the window, or extends it to at least 10 s from now; answers the
  // decision (and the mode, when asked) as Check does.
  bool RequestTemp(int32_t* mode = nullptr);
  // Closes the window; the decision follows at the next check.
  void CancelTemp();
  // Expires the window when its time is up and answers the decision (and
  // the mode, when asked).
  bool Check(int32_t* mode = nullptr);
  // A copy, after the same expiry.
  ScanReqStatus Status();

 private:
  // Under mutex_: the window's expiry, then the decision.
  void evaluateLocked();
  // Under mutex_: a flip that no thread is telling yet.
  bool mustTellLocked() const;
  // Without mutex_: tells the owner every flip not yet told.
  void deliver();

  std::mutex mutex_;
  std::condition_variable idle_;
  ScanReqStatus state_;
  bool registered_ = false;
  ScanReqDBParent* owner_ = nullptr;
  bool told_ = false;  // the decision the owner last heard
  bool delivering_ = false;
};
