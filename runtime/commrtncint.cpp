// The internal comm: the controller's own device, simulated, under the comm
// name "InternalComm".
#include <cstring>

#include "model/devicedef.h"
#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"
#include "runtime/commrtsim_impl.h"

namespace {

// Runs one simulated device on a thread of its own and answers the comm's operations straight from
// it. The thread's Step waits on stopMonitor_ and then lets StepAll step the device; reads and
// writes reach the same device through withDevice, which takes configLock_ first and deviceLock_
// second, as StepAll does. adopt installs the device of a definition, at construction and again in
// SyncDev, which holds configLock_ exclusively for it. Stopping is a handshake: Signal wakes the
// waiting Step, which clears running_ and answers with SignalOther, and the stopper waits for that
// answer.
constexpr int32_t kNCDestroyWaitMs = 3000;

}  // namespace

// device must not be null, which newCommRTNCIntWith checks. The comm's identity is the comm stamp
// in the device's cord, not the device's own stamp.
CommRTNCInt::CommRTNCInt(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval,
                         const SimCommSetup& setup)
    : MsgBase("CommRTNCInt", -1),
      owner_(owner),
      dataIntf_(data),
      recordingInterval_(recordingInterval),
      stopWaitMs_(setup.stopWaitMs),
      destroyWaitMs_(setup.destroyWaitMs > 0 ? setup.destroyWaitMs : kNCDestroyWaitMs),
      configLock_(newMultiReaderLock("CommRTNCIntconfig_MRLK", 5)),
      deviceLock_(newSmpLock()),
      stopMonitor_(newSyncMonitor()) {
  DefCord cord;
  device->getCord(cord);
  std::memcpy(defId_, cord.commStamp, 16);
  adopt(device);
  // Started last, because the first step already needs device_ and both locks.
  if (setup.startThread) threadStarted_ = Start("CommRTNCInt", 0);
}

// The save comes after the thread has ended: beside a step it would read
// values the step is writing, and this way it keeps the last step's.
CommRTNCInt::~CommRTNCInt() {
  // After a confirmed StopScanning running_ is false and the handshake is skipped, since no step
  // is left to answer it. After a stop that timed out running_ is still true and the thread is
  // asked again.
  if (threadStarted_ && running_.load()) {
    stopMonitor_->Signal();
    if (!stopMonitor_->Wait(destroyWaitMs_)) {
      theLogger().Log(1, "~CommRTNCInt()", "Timed out waiting to stop CommRTNCInt scanner thread.");
    }
  }
  // Waits even when the handshake above timed out, so the destructor can take longer than
  // destroyWaitMs_.
  awaitThreadEnd(*this);
  device_->SaveNV();
  device_.reset();
}

// The device of def, simulated unless its scan mode is OFF; the caller
// holds configLock_ exclusively (or constructs).
void CommRTNCInt::adopt(DeviceDef* def) {
  device_.reset(CreateDevSimRT(def, dataIntf_, recordingInterval_));
  def->getStamp(defStamp_);
  // Cleared first because IdentScan copies a fixed number of bytes, not a string: the tail of a
  // longer earlier name must not go out behind a shorter new one.
  std::memset(defName_, 0, sizeof defName_);
  copyString(defName_, def->getName(), sizeof defName_);
}

bool CommRTNCInt::Step() {
  if (stopMonitor_->WaitOther(kSimStepWaitMs)) {
    // Cleared before the answer, so that whoever SignalOther wakes already sees the thread as
    // stopped.
    running_.store(false);
    stopMonitor_->SignalOther();
    return false;
  }
  running_.store(true);
  StepAll();
  return true;
}

void CommRTNCInt::StepAll() {
  ReadSlotGuard slot(configLock_.get());
  SyncLockGuard hold(deviceLock_.get());
  // Restarted once both locks are held: GetCycleTime reports the device's step alone, without the
  // wait for the locks.
  stopwatch_.Restart();
  device_->Step(true);
  lastStepMs_.store(stopwatch_.ElapsedMs());
}

bool CommRTNCInt::StopScanning() {
  {
    ReadSlotGuard slot(configLock_.get());
    // Done before the thread is asked, so the device leaves simulation even when the stop then
    // times out.
    device_->SetSimulated(false);
  }
  stopMonitor_->Signal();
  // Without a thread no Step would answer the signal, and the wait below would run its full time
  // and fail.
  if (!threadStarted_) return true;
  if (!stopMonitor_->Wait(stopWaitMs_)) {
    theLogger().Log(0, "~CommRTNCInt()", "StopScanning Timed out waiting to stop scanner thread.");
    return false;
  }
  return true;
}

const uint8_t* CommRTNCInt::GetDefId() {
  // One buffer per thread, shared by all internal comms: the pointer holds good only until the
  // same thread's next call, on whichever comm.
  thread_local uint8_t copy[16];
  std::lock_guard<std::mutex> hold(defIdMutex_);
  std::memcpy(copy, defId_, 16);
  return copy;
}

uint64_t CommRTNCInt::GetConfigStamp() {
  uint8_t id[16];
  // Copied before the reader slot is taken, so defIdMutex_ and configLock_ are never held together
  // here. The sum is made afresh on each call: identity halves 5 and 7 and a device half of 10
  // give 22.
  std::memcpy(id, GetDefId(), 16);
  ReadSlotGuard slot(configLock_.get());
  return simConfigStamp({device_}, id);
}

bool CommRTNCInt::UpdateConfigStamp(uint64_t oldStamp, uint64_t newStamp) {
  std::lock_guard<std::mutex> hold(defIdMutex_);
  // Replaces the second half only if it is still what the caller last saw; the first half never
  // changes here.
  if (loadLE64(defId_ + 8) != oldStamp) return false;
  storeLE64(defId_ + 8, newStamp);
  return true;
}

// Exclusive, so that no read or step uses the device being replaced; its
// changed non-volatile values are saved first, since the new device starts
// from that file.
void CommRTNCInt::SyncDev(DeviceDef* def) {
  if (def == nullptr) return;
  // Declared before the guard and so destroyed after it: the replaced device is let go once
  // configLock_ is free again.
  CountedPtr<DevSimRT> old;
  WriteLockGuard all(configLock_.get());
  if (owner_ != nullptr) def->setParent(owner_);
  old = device_;
  old->SaveNV();
  adopt(def);
}

void CommRTNCInt::CollectPoints(std::vector<DefCord>& list) {
  ReadSlotGuard slot(configLock_.get());
  SyncLockGuard hold(deviceLock_.get());
  device_->CollectPoints(list);
}

// Only the stamp and the second text are the answer; the caller's other
// bytes stay.
RTStatus CommRTNCInt::IdentScan(int32_t, DeviceIdentRecord& record) {
  ReadSlotGuard slot(configLock_.get());
  record.stamp = loadLE64(defStamp_ + 8);
  // text2 must not be longer than the 16 bytes of defName_, or this reads past it.
  std::memcpy(record.text2, defName_, sizeof record.text2);
  return rtStatusOk;
}

RTStatus CommRTNCInt::PreConfig(int32_t, PreConfigRecord& record) {
  record.model = 14;
  record.key = 0;
  record.kind = 127;
  record.password[0] = '\0';
  return rtStatusOk;
}

RTStatus CommRTNCInt::StartProgramUpload(int32_t, AsyncProgressMonitor* monitor, HwProgBuf*) {
  return simCompleteAtOnce(monitor);
}

RTStatus CommRTNCInt::StartDeviceFlash(int32_t, AsyncProgressMonitor* monitor, const uint8_t*, int32_t) {
  return simCompleteAtOnce(monitor);
}

RTStatus CommRTNCInt::IsDevDataReady(DefCord cord, bool& ready) {
  ReadSlotGuard slot(configLock_.get());
  // Only bytes 8-15 are compared, and a cord with 0xFF in all of them passes for any device. On a
  // mismatch ready keeps the caller's value.
  if (!simProgramUnknown(cord) && std::memcmp(cord.deviceStamp + 8, defStamp_ + 8, 8) != 0) {
    return RTStatus{kRtDeviceNotSynced, "NC Device not synced"};
  }
  ready = running_.load();
  return rtStatusOk;
}

// The device's calls go one at a time (deviceLock_) whatever hold of
// configLock_ they take.
template <class Guard, class Call>
RTStatus CommRTNCInt::withDevice(Call call) {
  Guard hold(configLock_.get());
  SyncLockGuard one(deviceLock_.get());
  return call(*device_);
}

RTStatus CommRTNCInt::GetBlkValue(DefCord cord, float& value, uint64_t& time) {
  return withDevice<ReadSlotGuard>([&](DevSimRT& d) { return d.GetBlkValue(cord, value, time); });
}

RTStatus CommRTNCInt::SetBlkValue(DefCord cord, float value) {
  // Exclusive, so it waits until the steps and reads holding reader slots have finished.
  return withDevice<WriteLockGuard>([&](DevSimRT& d) { return d.SetBlkValue(cord, value); });
}

RTStatus CommRTNCInt::WriteManOverride(DefCord cord, int32_t state) {
  // Only the low byte of state reaches the device: 256 arrives as 0.
  return withDevice<WriteLockGuard>(
      [&](DevSimRT& d) { return d.WriteManOverride(cord, static_cast<uint8_t>(state)); });
}

RTStatus CommRTNCInt::GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) {
  return withDevice<ReadSlotGuard>([&](DevSimRT& d) { return d.GetAutoManStates(cord, count, states); });
}

// The one device answers whatever the address.
RTStatus CommRTNCInt::ReadRegValue(int32_t, int32_t reg, int16_t& value) {
  return withDevice<ReadSlotGuard>([&](DevSimRT& d) { return d.ReadRegValue(reg, value); });
}

RTStatus CommRTNCInt::WriteRegValue(int32_t, int32_t reg, int16_t value) {
  return withDevice<WriteLockGuard>([&](DevSimRT& d) { return d.WriteRegValue(reg, value); });
}

RTStatus CommRTNCInt::SaveNV(DefCord) {
  // A reader slot is enough, since device_ itself is not replaced; deviceLock_ keeps the step from
  // changing values during the save.
  return withDevice<ReadSlotGuard>([](DevSimRT& d) { return d.SaveNV(); });
}

RTStatus CommRTNCInt::ClearNV(DefCord) {
  return withDevice<ReadSlotGuard>([](DevSimRT& d) { return d.ClearNV(); });
}

RTStatus CommRTNCInt::IsNVChanged(DefCord, bool& changed) {
  return withDevice<ReadSlotGuard>([&](DevSimRT& d) { return d.IsNVChanged(changed); });
}

CommRT* newCommRTNCIntWith(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval,
                           const SimCommSetup& setup) {
  return device != nullptr ? new CommRTNCInt(owner, device, data, recordingInterval, setup) : nullptr;
}

CommRT* newCommRTNCInt(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval) {
  return newCommRTNCIntWith(owner, device, data, recordingInterval, SimCommSetup());
}
