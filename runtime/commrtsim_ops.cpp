// The simulated comm's operations: identity and pre-configuration answers,
// the value operations of its devices and the wire-only answers.
#include <cstring>

#include "qvtoolslib/bytes.h"
#include "runtime/commrtsim_impl.h"

namespace {

// Answers the simulated comm's operations from its device list, with nothing sent anywhere.
// Operations given a cord find their device through lookup, which also compares the cord's
// identity with the device's and supplies the failure status; those given a bare address use
// deviceAt and check no identity. Whatever touches a device holds stepLock_ from the search to the
// end of the device's call, so it runs between two device steps and the list cannot be replaced
// meanwhile. The remaining operations return fixed answers and need no lock.
RTStatus noDeviceAt(int32_t address) {
  return RTStatus().Formatted(kRtNoDevice, "Device at Address(%d) not found", address);
}

}  // namespace

RTStatus CommRTSim::IdentScan(int32_t address, DeviceIdentRecord& record) {
  SyncLockGuard hold(stepLock_.get());
  CountedPtr<DevSimRT> d = deviceAt(address);
  // Leaves before the record is cleared: for an unknown address the caller's record stays as it
  // was.
  if (!d) return noDeviceAt(address);
  // The whole record, padding included, is the answer.
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  uint8_t identity[16];
  d->GetIdentity(identity);
  record.model = d->GetModelCode();
  // The stamp is bytes 8-15 of the identity, the same half that simConfigStamp adds up.
  record.stamp = loadLE64(identity + 8);
  record.dataReady = d->IsSimulated() ? 1 : 0;
  return rtStatusOk;
}

// A simulated device has no password and answers as kind 127.
RTStatus CommRTSim::PreConfig(int32_t, PreConfigRecord& record) {
  record.model = 0;
  record.key = 0;
  record.kind = 127;
  record.password[0] = '\0';
  return rtStatusOk;
}

RTStatus CommRTSim::StartProgramUpload(int32_t, AsyncProgressMonitor* monitor, HwProgBuf*) {
  // The monitor, if there is one, is complete before this returns, and the image buffer is left
  // unfilled.
  return simCompleteAtOnce(monitor);
}

RTStatus CommRTSim::StartDeviceFlash(int32_t, AsyncProgressMonitor* monitor, const uint8_t*, int32_t) {
  return simCompleteAtOnce(monitor);
}

RTStatus CommRTSim::IsDevDataReady(DefCord cord, bool& ready) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  if (!d) return status;
  // Follows the device's simulated flag, not the thread: after SetDevScanMode with mode 2 this is
  // false until another mode is set.
  ready = d->IsSimulated();
  return rtStatusOk;
}

RTStatus CommRTSim::GetBlkValue(DefCord cord, float& value, uint64_t& time) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  // When lookup finds no device, status already holds the reason (cord too shallow, no such
  // device, or not synced), and value and time are not written.
  return d ? d->GetBlkValue(cord, value, time) : status;
}

RTStatus CommRTSim::SetBlkValue(DefCord cord, float value) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  return d ? d->SetBlkValue(cord, value) : status;
}

RTStatus CommRTSim::WriteManOverride(DefCord cord, int32_t state) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  // state is cut to its low byte: 300 would reach the device as 44.
  return d ? d->WriteManOverride(cord, static_cast<uint8_t>(state)) : status;
}

RTStatus CommRTSim::GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  return d ? d->GetAutoManStates(cord, count, states) : status;
}

// Registers are served by the device at the address, as on a real line: a
// success without a value would hand the caller whatever it held.
RTStatus CommRTSim::ReadRegValue(int32_t address, int32_t reg, int16_t& value) {
  SyncLockGuard hold(stepLock_.get());
  CountedPtr<DevSimRT> d = deviceAt(address);
  return d ? d->ReadRegValue(reg, value) : noDeviceAt(address);
}

RTStatus CommRTSim::WriteRegValue(int32_t address, int32_t reg, int16_t value) {
  SyncLockGuard hold(stepLock_.get());
  CountedPtr<DevSimRT> d = deviceAt(address);
  // With only an address there is no stamp to compare, so the write goes through whatever program
  // the caller believes the device runs.
  return d ? d->WriteRegValue(reg, value) : noDeviceAt(address);
}

bool CommRTSim::HasDevice(int32_t address) {
  SyncLockGuard hold(stepLock_.get());
  return deviceAt(address).isSet();
}

RTStatus CommRTSim::SaveNV(DefCord cord) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  // Saves the one device the cord names; the destructor, SyncComm and SyncDev save by themselves
  // before they let a device go.
  return d ? d->SaveNV() : status;
}

RTStatus CommRTSim::ClearNV(DefCord cord) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  return d ? d->ClearNV() : status;
}

RTStatus CommRTSim::IsNVChanged(DefCord cord, bool& changed) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  return d ? d->IsNVChanged(changed) : status;
}

RTStatus CommRTSim::GetDevScanMode(int32_t, int32_t& mode) {
  mode = 0;
  return rtStatusOk;
}

// Any mode but OFF (2) simulates the device from now on.
RTStatus CommRTSim::SetDevScanMode(DefCord cord, int32_t mode) {
  SyncLockGuard hold(stepLock_.get());
  RTStatus status;
  CountedPtr<DevSimRT> d = lookup(cord, status);
  if (!d) return status;
  // Mode 2 gives false, while 0, 1 or 3 give true. The device stays in the list either way and can
  // still be looked up.
  d->SetSimulated(mode != 2);
  return rtStatusOk;
}

int32_t CommRTSim::FindBlock(int32_t address, const char* name) {
  SyncLockGuard hold(stepLock_.get());
  CountedPtr<DevSimRT> d = deviceAt(address);
  // -1 stands for no device at the address, since this call has no status to report it.
  return d ? d->FindBlock(name) : -1;
}
