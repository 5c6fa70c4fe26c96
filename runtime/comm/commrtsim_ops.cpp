// The simulated comm's operations: its identity answer and how the base
// reaches its devices.
#include <cstring>

#include "qvtoolslib/bytes.h"
#include "runtime/comm/commrtsim_impl.h"

namespace {

RTStatus noDeviceAt(int32_t address) {
  return RTStatus().Formatted(kRtNoDevice, "Device at Address(%d) not found", address);
}

}  // namespace

RTStatus CommRTSim::IdentScan(int32_t address, DeviceIdentRecord& record) {
  SyncLockGuard hold(stepLock_.get());
  CountedPtr<DevSimRT> d = deviceAt(address);
  if (!d) return noDeviceAt(address);
  // The whole record, padding included, is the answer.
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  uint8_t identity[16];
  d->GetIdentity(identity);
  record.model = d->GetModelCode();
  record.stamp = loadLE64(identity + 8);
  record.dataReady = d->IsSimulated() ? 1 : 0;
  return rtStatusOk;
}

RTStatus CommRTSim::withDevice(DefCord& cord, DeviceAccess, DeviceCall call) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  return d ? call(*d, nullptr) : status;
}

// Registers are served by the device at the address, as on a real line: a
// success without a value would hand the caller whatever it held.
RTStatus CommRTSim::withDeviceAt(int32_t address, DeviceAccess, DeviceCall call) {
  SyncLockGuard hold(stepLock_.get());
  CountedPtr<DevSimRT> d = deviceAt(address);
  return d ? call(*d, nullptr) : noDeviceAt(address);
}
