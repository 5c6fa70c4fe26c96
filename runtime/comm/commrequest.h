// How a device operation of the local runtime finds the comm that serves
// it: the comms of the runtime with its controller stamp, the six lookups,
// and the scoped request that refuses while the runtime reconfigures and
// otherwise holds one reader slot of the runtime lock for the lookup and the
// whole comm call.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "model/controllerrt.h"
#include "model/defcord.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "runtime/commrt.h"

// The running comms. The internal comm stands apart; the others keep the
// order they were made in. Changed only under the writer lock; the stamp
// also by the recording operations, hence atomic.
struct CommSet {
  CountedPtr<CommRT> internal;
  std::vector<CountedPtr<CommRT>> comms;
  std::atomic<uint64_t> stamp[2] = {0, 0};  // the controller stamp in two halves
  std::atomic<int32_t> ownAddress{-1};      // the controller's own device

  bool StampEquals(const uint8_t stamp16[16]) const;
  void SetStamp(const uint8_t stamp16[16]);
};

// "InternalComm", compared without case.
bool isInternalCommName(const char* name);

// Each lookup answers the comm, or null with the failure in status (code 0
// "Success" when found). The caller holds a reader slot or the writer lock.
CommRT* addressLookup(const CommSet& set, int32_t address, RTStatus& status);
CommRT* deviceAddressLookup(const CommSet& set, int32_t address, RTStatus& status);
CommRT* nameLookup(const CommSet& set, const char* name, RTStatus& status);
CommRT* deviceNameLookup(const CommSet& set, const char* name, RTStatus& status);
CommRT* cordLookup(const CommSet& set, DefCord cord, RTStatus& status);
CommRT* deviceCordLookup(const CommSet& set, DefCord cord, RTStatus& status);

extern const RTStatus rtStatusReconfiguring;  // 101008 "busy reconfigering"

class CommRequest {
 public:
  using Lookup = CommRT* (*)(const CommSet&, DefCord, RTStatus&);
  // Refuses while reconfiguring (read before the slot is taken); otherwise
  // takes a reader slot and runs the lookup.
  template <class Find>
  CommRequest(const std::atomic<bool>& reconfiguring, MultiReaderLock* lock, const CommSet& set, Find find)
      : lock_(lock) {
    status = statusFound;
    if (reconfiguring.load()) {
      status = rtStatusReconfiguring;
      return;
    }
    slot_ = lock_->LockRead();
    held_ = true;
    comm = find(set, status);
  }
  ~CommRequest() {
    if (held_) lock_->UnlockRead(slot_);
  }
  CommRequest(const CommRequest&) = delete;
  CommRequest& operator=(const CommRequest&) = delete;

  bool found() const { return comm != nullptr; }
  // The comm as a device comm (device lookups only find such comms).
  CommRTDevice* device() const { return asCommRTDevice(comm); }
  // The request's status in the ControllerRT convention.
  RTStatus failure() const { return status; }

  CommRT* comm = nullptr;
  RTStatus status;

 private:
  static constexpr RTStatus statusFound{kRtSuccessInternal, ""};
  MultiReaderLock* lock_;
  bool held_ = false;
  int slot_ = 0;
};
