// The internal comm: the controller's own device, simulated, under the comm
// name "InternalComm".
#include <cstring>
#include <optional>

#include "model/devicedef.h"
#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"
#include "runtime/comm/commrtsim_impl.h"

namespace {

constexpr int32_t kNCDestroyWaitMs = 3000;

const SimCommBase::Traits kNCTraits{
    "CommRTNCInt",
    14,
    kNCDestroyWaitMs,
    {kAppLogError, "~CommRTNCInt()", "StopScanning Timed out waiting to stop scanner thread."},
    {kAppLogWarning, "~CommRTNCInt()", "Timed out waiting to stop CommRTNCInt scanner thread."},
};

}  // namespace

CommRTNCInt::CommRTNCInt(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval,
                         const SimCommSetup& setup)
    : SimCommBase(kNCTraits, setup),
      owner_(owner),
      dataIntf_(data),
      recordingInterval_(recordingInterval),
      configLock_(newMultiReaderLock("CommRTNCIntconfig_MRLK", 5)),
      deviceLock_(newSmpLock()) {
  DefCord cord;
  device->getCord(cord);
  std::memcpy(defId_, cord.commStamp, 16);
  adopt(device);
  startThread("CommRTNCInt");
}

// The save comes after the thread has ended: beside a step it would read
// values the step is writing, and this way it keeps the last step's.
CommRTNCInt::~CommRTNCInt() {
  endThread();
  device_->SaveNV();
  device_.reset();
}

// The device of def, simulated unless its scan mode is OFF; the caller
// holds configLock_ exclusively (or constructs).
void CommRTNCInt::adopt(DeviceDef* def) {
  device_.reset(CreateDevSimRT(def, dataIntf_, recordingInterval_));
  def->getStamp(defStamp_);
  std::memset(defName_, 0, sizeof defName_);
  copyString(defName_, def->getName(), sizeof defName_);
}

void CommRTNCInt::StepAll() {
  ReadSlotGuard slot(configLock_.get());
  SyncLockGuard hold(deviceLock_.get());
  stopwatch_.Restart();
  device_->Step(true);
  lastStepMs_.store(stopwatch_.ElapsedMs());
}

bool CommRTNCInt::StopScanning() {
  {
    ReadSlotGuard slot(configLock_.get());
    device_->SetSimulated(false);
  }
  return SimCommBase::StopScanning();
}

const uint8_t* CommRTNCInt::GetDefId() {
  thread_local uint8_t copy[16];
  std::lock_guard<std::mutex> hold(defIdMutex_);
  std::memcpy(copy, defId_, 16);
  return copy;
}

uint64_t CommRTNCInt::GetConfigStamp() {
  uint8_t id[16];
  std::memcpy(id, GetDefId(), 16);
  ReadSlotGuard slot(configLock_.get());
  return simConfigStamp({device_}, id);
}

bool CommRTNCInt::UpdateConfigStamp(uint64_t oldStamp, uint64_t newStamp) {
  std::lock_guard<std::mutex> hold(defIdMutex_);
  if (loadLE64(defId_ + 8) != oldStamp) return false;
  storeLE64(defId_ + 8, newStamp);
  return true;
}

// Exclusive, so that no read or step uses the device being replaced; its
// changed non-volatile values are saved first, since the new device starts
// from that file.
void CommRTNCInt::SyncDev(DeviceDef* def) {
  if (def == nullptr) return;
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
  std::memcpy(record.text2, defName_, sizeof record.text2);
  return rtStatusOk;
}

RTStatus CommRTNCInt::IsDevDataReady(DefCord cord, bool& ready) {
  ReadSlotGuard slot(configLock_.get());
  if (!simProgramUnknown(cord) && std::memcmp(cord.deviceStamp + 8, defStamp_ + 8, 8) != 0) {
    return RTStatus{kRtDeviceNotSynced, "NC Device not synced"};
  }
  ready = running();
  return rtStatusOk;
}

RTStatus CommRTNCInt::withDevice(DefCord&, DeviceAccess access, DeviceCall call) {
  return withDeviceAt(0, access, call);
}

RTStatus CommRTNCInt::withDeviceAt(int32_t, DeviceAccess access, DeviceCall call) {
  std::optional<ReadSlotGuard> slot;
  std::optional<WriteLockGuard> all;
  if (access == DeviceAccess::kWrite) {
    all.emplace(configLock_.get());
  } else {
    slot.emplace(configLock_.get());
  }
  SyncLockGuard one(deviceLock_.get());
  return call(*device_, nullptr);
}

CommRT* newCommRTNCIntWith(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval,
                           const SimCommSetup& setup) {
  return device != nullptr ? new CommRTNCInt(owner, device, data, recordingInterval, setup) : nullptr;
}

CommRT* newCommRTNCInt(DeviceDefParent* owner, DeviceDef* device, RTdata* data, double recordingInterval) {
  return newCommRTNCIntWith(owner, device, data, recordingInterval, SimCommSetup());
}
