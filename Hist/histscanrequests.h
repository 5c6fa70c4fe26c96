// What the history recorder asks of a device runtime: to keep the device
// scanned while the recorder records it, and to stop when it no longer does.
// Device runtimes implement it; the history library never sees them
// otherwise.
#pragma once

#include <cstdint>

class HistScanRequests {
 public:
  virtual ~HistScanRequests() = default;
  // The owner keeps the device scanned until it withdraws its request;
  // an owner already present is not added twice. The recorder passes 0.
  virtual void AddScanRequest(const void* owner, int32_t flag) = 0;
  // Withdraws every request of the owner. A runtime whose list empties may
  // call the recorder back (CloseDevice) from inside this call.
  virtual void RemoveScanRequest(const void* owner) = 0;
};
