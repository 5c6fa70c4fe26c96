// CommRTBase: the device operations of a comm, written once. Each finds its
// device through withDevice (by cord) or withDeviceAt (by address) and hands
// the call to the device's part, or goes on the comm's line through
// withLine. A comm gives the lookups, their locks and its line, and keeps
// only its comm-level work: synchronisation, its cycle, jobs and raw
// transactions.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/commdevpart.h"
#include "runtime/commrt.h"

class qvNet;

// A call handed down by reference; it runs before the hand-over returns.
template <class Sig>
class CallRef;
template <class R, class... A>
class CallRef<R(A...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CallRef>>>
  CallRef(F&& f)  // NOLINT(google-explicit-constructor): lambdas are handed as they are
      : object_(const_cast<void*>(static_cast<const void*>(&f))), call_(&invoke<std::remove_reference_t<F>>) {}
  R operator()(A... a) const { return call_(object_, std::forward<A>(a)...); }

 private:
  template <class F>
  static R invoke(void* object, A... a) {
    return (*static_cast<F*>(object))(std::forward<A>(a)...);
  }

  void* object_;
  R (*call_)(void*, A...);
};

// What a device operation does with the device it finds.
enum class DeviceAccess {
  kFind,   // only finds it (the device comm takes no reader slot)
  kRead,   // reads it
  kWrite,  // changes it (a real device over the line)
};

// net: the comm's line, held for the call (kWrite on a comm with one).
using DeviceCall = CallRef<RTStatus(CommDevPart& device, qvNet* net)>;
using LineCall = CallRef<RTStatus(qvNet& net)>;

// The device of a list at an address, or none.
template <class Ptr>
Ptr deviceAtAddress(const std::vector<Ptr>& devices, int32_t address) {
  for (const Ptr& d : devices) {
    if (d->GetAddress() == address) return d;
  }
  return Ptr();
}

// The device a cord names with the failure in status: a cord above
// the device level, no device at its address (notFoundCode), or a device
// whose program is not the cord's (runs(device) false). find answers the
// device at an address, none when there is none.
template <class Find, class Runs>
auto deviceOfCord(DefCord& cord, RTStatus& status, int32_t notFoundCode, Find find, Runs runs) {
  decltype(find(0)) none;
  if (cord.level <= kCordComm) {
    status.Format(kRtNotFound, "Cord(%s) doesn't specifiy a Device node", cord.toTextAtLevel());
    return none;
  }
  auto d = find(cord.deviceAddress);
  if (!d) {
    status.Format(notFoundCode, "Device node(%s) not found", cord.toText(kCordDevice));
    return none;
  }
  if (!runs(*d)) {
    status.Format(kRtDeviceNotSynced, "Device node(%s) not synced", cord.toText(kCordDevice));
    return none;
  }
  status.SetOk();
  return d;
}

class CommRTBase : public CommRTDevice {
 public:
  // CommRT
  RTStatus PreConfig(int32_t address, PreConfigRecord& record) override;
  RTStatus IsDevDataReady(DefCord cord, bool& ready) override;
  RTStatus RequestTempScan(DefCord cord) override;
  RTStatus CancelTempScan(DefCord cord) override;
  RTStatus GetBlkValue(DefCord cord, float& value, uint64_t& time) override;
  RTStatus SetBlkValue(DefCord cord, float value) override;
  RTStatus WriteManOverride(DefCord cord, int32_t state) override;
  RTStatus GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) override;
  RTStatus ReadRegValue(int32_t address, int32_t reg, int16_t& value) override;
  RTStatus WriteRegValue(int32_t address, int32_t reg, int16_t value) override;
  bool HasDevice(int32_t address) override;
  RTStatus SaveNV(DefCord cord) override;
  RTStatus ClearNV(DefCord cord) override;
  RTStatus IsNVChanged(DefCord cord, bool& changed) override;

  // CommRTDevice
  RTStatus GetDevScanMode(int32_t address, int32_t& mode) override;
  RTStatus ChangeAddress(int32_t newAddress, int32_t address) override;
  RTStatus ReadDevClock(DefCord cord, SYSTEMTIME& time) override;
  RTStatus WriteDevClock(DefCord cord, SYSTEMTIME time) override;
  RTStatus ResetDevice(int32_t address) override;
  RTStatus SetDevScanMode(DefCord cord, int32_t mode) override;
  int32_t FindBlock(int32_t address, const char* name) override;

 protected:
  // The call on the device of the cord or the address, under the locks the
  // access asks for; otherwise the lookup's failure.
  virtual RTStatus withDevice(DefCord& cord, DeviceAccess access, DeviceCall call) = 0;
  virtual RTStatus withDeviceAt(int32_t address, DeviceAccess access, DeviceCall call) = 0;
  // The call on the line, held for it. Default: no line, 101007 "Not
  // Implemented Yet".
  virtual RTStatus withLine(LineCall call);
};
