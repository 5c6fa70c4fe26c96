// The simulated comm: construction, the thread, the device lookup, the
// re-synchronisation and stopping; its operations are in commrtsim_ops.cpp.
#include <cstring>

#include "model/asyncprogress.h"
#include "model/commdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/bytes.h"
#include "runtime/commrtsim_impl.h"

namespace {

constexpr int32_t kSimDestroyWaitMs = 15000;

}  // namespace

bool simProgramUnknown(const DefCord& cord) {
  for (int i = 8; i < 16; ++i) {
    if (cord.deviceStamp[i] != 0xFF) return false;
  }
  return true;
}

RTStatus simCompleteAtOnce(AsyncProgressMonitor* monitor) {
  if (monitor != nullptr) monitor->complete();
  return rtStatusOk;
}

uint64_t simConfigStamp(const std::vector<CountedPtr<DevSimRT>>& devices, const uint8_t defId[16]) {
  uint64_t sum = loadLE64(defId) + loadLE64(defId + 8);
  for (const CountedPtr<DevSimRT>& d : devices) {
    uint8_t identity[16];
    d->GetIdentity(identity);
    sum += loadLE64(identity + 8);
  }
  return sum;
}

void awaitThreadEnd(CThread& thread) {
  // A timed-out Stop leaves the thread running; the next one waits again.
  while (thread.Stop() == kThreadStopTimedOut) {
  }
}

CommRTSim::CommRTSim(CommDef* def, RTdata* data, double recordingInterval, const SimCommSetup& setup)
    : MsgBase("CommRTSim", -1),
      name_(def->getName()),
      dataIntf_(data),
      recordingInterval_(recordingInterval),
      stopWaitMs_(setup.stopWaitMs),
      destroyWaitMs_(setup.destroyWaitMs > 0 ? setup.destroyWaitMs : kSimDestroyWaitMs),
      stepLock_(newSmpLock()),
      stopMonitor_(newSyncMonitor()) {
  def->getStamp(defId_);
  for (int32_t i = 0; i < def->deviceCount(); ++i) {
    CountedPtr<DevSimRT> d = makeDevice(def->getDeviceAt(i));
    if (d) devices_.push_back(d);
  }
  computeConfigStamp();
  if (setup.startThread) threadStarted_ = Start(name_.c_str(), 0);
}

CommRTSim::~CommRTSim() {
  if (threadStarted_ && running_.load()) {
    stopMonitor_->Signal();
    if (!stopMonitor_->Wait(destroyWaitMs_)) {
      theLogger().Log(0, "~CommRTSim()", "Timed out waiting to stop scanner thread.");
    }
  }
  // A step that outlived the wait finishes before the devices are saved:
  // a save beside a step would read values the step is writing.
  awaitThreadEnd(*this);
  DevList gone;
  {
    SyncLockGuard hold(stepLock_.get());
    for (const CountedPtr<DevSimRT>& d : devices_) d->SaveNV();
    gone.swap(devices_);
  }
}

// A device the definition does not describe (none) is left out.
CountedPtr<DevSimRT> CommRTSim::makeDevice(DeviceDef* def) {
  return CountedPtr<DevSimRT>(CreateDevSimRT(def, dataIntf_, recordingInterval_));
}

bool CommRTSim::Step() {
  running_.store(true);
  if (stopMonitor_->WaitOther(kSimStepWaitMs)) {
    running_.store(false);
    stopMonitor_->SignalOther();
    return false;
  }
  StepAll();
  return true;
}

// Each device step holds the lock on its own, so that operations run
// between two devices' steps.
void CommRTSim::StepAll() {
  while (true) {
    SyncLockGuard hold(stepLock_.get());
    if (cursor_ >= devices_.size()) {
      cursor_ = 0;
      return;
    }
    devices_[cursor_++]->Step(true);
  }
}

bool CommRTSim::StopScanning() {
  stopMonitor_->Signal();
  if (!threadStarted_) return true;
  if (!stopMonitor_->Wait(stopWaitMs_)) {
    theLogger().Log(0, "~CommRTSim()", "Timed out waiting to stop scanner thread.");
    return false;
  }
  return true;
}

CountedPtr<DevSimRT> CommRTSim::deviceAt(int32_t address) {
  for (const CountedPtr<DevSimRT>& d : devices_) {
    if (d->GetAddress() == address) return d;
  }
  return CountedPtr<DevSimRT>();
}

CountedPtr<DevSimRT> CommRTSim::lookup(DefCord& cord, RTStatus& status) {
  if (cord.level <= 2) {
    status.Format(kRtNotFound, "Cord(%s) doesn't specifiy a Device node", cord.toTextAtLevel());
    return CountedPtr<DevSimRT>();
  }
  CountedPtr<DevSimRT> d = deviceAt(cord.deviceAddress);
  if (!d) {
    status.Format(kRtNoDevice, "Device node(%s) not found", cord.toText(3));
    return d;
  }
  if (!simProgramUnknown(cord)) {
    uint8_t identity[16];
    d->GetIdentity(identity);
    if (std::memcmp(cord.deviceStamp, identity, 16) != 0) {
      status.Format(kRtDeviceNotSynced, "Device node(%s) not synced", cord.toText(3));
      return CountedPtr<DevSimRT>();
    }
  }
  status.SetOk();
  return d;
}

void CommRTSim::computeConfigStamp() {
  SyncLockGuard hold(stepLock_.get());
  configStamp_.store(simConfigStamp(devices_, defId_));
}

const uint8_t* CommRTSim::GetDefId() {
  // A copy for the calling thread, valid until its next call: SyncComm may
  // change the stamp meanwhile.
  thread_local uint8_t copy[16];
  SyncLockGuard hold(stepLock_.get());
  std::memcpy(copy, defId_, 16);
  return copy;
}

bool CommRTSim::UpdateConfigStamp(uint64_t oldStamp, uint64_t newStamp) {
  SyncLockGuard hold(stepLock_.get());
  if (loadLE64(defId_ + 8) != oldStamp) return false;
  storeLE64(defId_ + 8, newStamp);
  computeConfigStamp();
  return true;
}

// The stored configuration stamp stays as it was until UpdateConfigStamp.
// Each released device first saves its changed non-volatile values: the
// new one starts from that file.
void CommRTSim::SyncComm(CommDef* def) {
  DevList gone;
  {
    SyncLockGuard hold(stepLock_.get());
    for (const CountedPtr<DevSimRT>& d : devices_) d->SaveNV();
    gone.swap(devices_);
    for (int32_t i = 0; i < def->deviceCount(); ++i) {
      CountedPtr<DevSimRT> d = makeDevice(def->getDeviceAt(i));
      if (d) devices_.push_back(d);
    }
    def->getStamp(defId_);
  }
}

// The re-created device goes to the end of the list. A pass under way
// keeps its place, so that no other device misses a step.
void CommRTSim::SyncDev(DeviceDef* def) {
  CountedPtr<DevSimRT> old;
  SyncLockGuard hold(stepLock_.get());
  const int32_t address = def->getAddress();
  for (size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i]->GetAddress() != address) continue;
    old = devices_[i];
    old->SaveNV();
    devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < cursor_) --cursor_;
    break;
  }
  CountedPtr<DevSimRT> d = makeDevice(def);
  if (d) devices_.push_back(d);
}

CommRTDevice* newCommRTSimWith(CommDef* def, RTdata* data, double recordingInterval, const SimCommSetup& setup) {
  return new CommRTSim(def, data, recordingInterval, setup);
}

CommRTDevice* newCommRTSim(CommDef* def, RTdata* data, double recordingInterval) {
  return newCommRTSimWith(def, data, recordingInterval, SimCommSetup());
}

SimCommSteps* simCommSteps(CommRT* comm) { return dynamic_cast<SimCommSteps*>(comm); }
