// What the simulated comm and the internal comm share, and the simulated
// comm: construction, the device lookup and the re-synchronisation; its
// operations are in commrtsim_ops.cpp.
#include <cstring>

#include "model/asyncprogress.h"
#include "model/commdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/bytes.h"
#include "runtime/comm/commrtsim_impl.h"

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

SimCommBase::SimCommBase(const Traits& traits, const SimCommSetup& setup)
    : MsgBase(traits.className, -1),
      traits_(traits),
      stopWaitMs_(setup.stopWaitMs),
      destroyWaitMs_(setup.destroyWaitMs > 0 ? setup.destroyWaitMs : traits.destroyWaitMs),
      autoStart_(setup.startThread),
      stopMonitor_(newSyncMonitor()) {}

void SimCommBase::startThread(const char* name) {
  if (autoStart_) threadStarted_ = Start(name, 0);
}

bool SimCommBase::Step() {
  running_.store(true);
  if (stopMonitor_->WaitOther(kSimStepWaitMs)) {
    running_.store(false);
    stopMonitor_->SignalOther();
    return false;
  }
  StepAll();
  return true;
}

bool SimCommBase::StopScanning() {
  stopMonitor_->Signal();
  if (!threadStarted_) return true;
  if (!stopMonitor_->Wait(stopWaitMs_)) {
    const TimeOutLine& line = traits_.stopTimedOut;
    theLogger().Log(line.level, line.where, "%s", line.text);
    return false;
  }
  return true;
}

void SimCommBase::endThread() {
  if (threadStarted_ && running_.load()) {
    stopMonitor_->Signal();
    if (!stopMonitor_->Wait(destroyWaitMs_)) {
      const TimeOutLine& line = traits_.destroyTimedOut;
      theLogger().Log(line.level, line.where, "%s", line.text);
    }
  }
  awaitThreadEnd(*this);
}

RTStatus SimCommBase::PreConfig(int32_t, PreConfigRecord& record) {
  record.model = traits_.preConfigModel;
  record.key = 0;
  record.kind = 127;
  record.password[0] = '\0';
  return rtStatusOk;
}

RTStatus SimCommBase::GetDevScanMode(int32_t, int32_t& mode) {
  mode = 0;
  return rtStatusOk;
}

namespace {

const SimCommBase::Traits kSimTraits{
    "CommRTSim",
    0,
    kSimDestroyWaitMs,
    {kAppLogError, "~CommRTSim()", "Timed out waiting to stop scanner thread."},
    {kAppLogError, "~CommRTSim()", "Timed out waiting to stop scanner thread."},
};

}  // namespace

CommRTSim::CommRTSim(CommDef* def, RTdata* data, double recordingInterval, const SimCommSetup& setup)
    : SimCommBase(kSimTraits, setup),
      name_(def->getName()),
      dataIntf_(data),
      recordingInterval_(recordingInterval),
      stepLock_(newSmpLock()) {
  def->getStamp(defId_);
  for (int32_t i = 0; i < def->deviceCount(); ++i) {
    CountedPtr<DevSimRT> d = makeDevice(def->getDeviceAt(i));
    if (d) devices_.push_back(d);
  }
  computeConfigStamp();
  startThread(name_.c_str());
}

// A step that outlived the wait finishes before the devices are saved: a
// save beside a step would read values the step is writing.
CommRTSim::~CommRTSim() {
  endThread();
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

CountedPtr<DevSimRT> CommRTSim::deviceAt(int32_t address) { return deviceAtAddress(devices_, address); }

// The whole stamp is compared unless bytes 8-15 are all 0xFF.
CountedPtr<DevSimRT> CommRTSim::lookup(DefCord& cord, RTStatus& status) {
  return deviceOfCord(
      cord, status, kRtNoDevice, [&](int32_t address) { return deviceAt(address); },
      [&](DevSimRT& d) {
        if (simProgramUnknown(cord)) return true;
        uint8_t identity[16];
        d.GetIdentity(identity);
        return std::memcmp(cord.deviceStamp, identity, 16) == 0;
      });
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

// Every comm of kind 1 or 2 is made here.
SimCommSteps* simCommSteps(CommRT* comm) {
  if (comm == nullptr) return nullptr;
  const int32_t kind = comm->GetKind();
  return kind == kCommKindInternal || kind == kCommKindSimulated ? static_cast<SimCommBase*>(comm) : nullptr;
}
