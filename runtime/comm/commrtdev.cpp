// The device comm: construction, the transport, the scanner cycle and the
// reconfiguration (SyncComm, SyncDev).
#include "runtime/comm/commrtdev_impl.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/commdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/toolsettings.h"
#include "runtime/larkmeshnet.h"
#include "runtime/portnet.h"

namespace {

std::atomic<int> g_hourlyClock{-1};  // -1: not read from the key store yet

bool readHourlyClockSetting() {
  char text[8];
  return std::strcmp(readToolSetting("LocalComm", "HourlyClock", "", text, sizeof text), "1") == 0;
}

}  // namespace

bool commHourlyClock() {
  int v = g_hourlyClock.load();
  if (v < 0) {
    v = readHourlyClockSetting() ? 1 : 0;
    int unread = -1;
    // Swaps only if the value is still -1, so a setCommHourlyClock that lands during the key store
    // read wins. If it stores 0 while v is 1, the exchange fails and the reload below answers 0.
    g_hourlyClock.compare_exchange_strong(unread, v);
    v = g_hourlyClock.load();
  }
  return v == 1;
}

void setCommHourlyClock(bool on) { g_hourlyClock.store(on ? 1 : 0); }

CommRTDevImpl::CommRTDevImpl(CommDef* def, RTdata* data, double recordingInterval, const CommRTDevSetup& setup)
    : MsgBase("CommRTDev", -1),
      recordingInterval_(recordingInterval),
      recorder_(setup.recorder),
      flashJob_(setup.flashWait ? new DeviceFlashMgr(setup.flashWait) : new DeviceFlashMgr()),
      autoStart_(setup.startThread) {
  def->getStamp(defId_);
  name_ = def->getName();
  Log(kLogMsg, "CommRTDev:: %s", name_.c_str());
  configLock_.reset(newMultiReaderLock("commRTconfig_MRLK", 5));
  netLock_.reset(newSmpLock());
  stopMonitor_.reset(newSyncMonitor());
  mbScanMgr_.reset(newMBScanMgr());
  mbWriteMgr_.reset(newMBWriteMgr());
  bcScanMgr_.reset(newBCScanMgr(data));
  portKind_.store(def->getPortDef() != nullptr ? def->getPortDef()->getPortKind() : -1);
  if (setup.net != nullptr) {
    setNet(setup.net);
  } else {
    createNet(def);
  }
  for (int32_t i = 0; i < def->deviceCount(); ++i) {
    CountedPtr<DevRT> rt = makeDevice(def->getDeviceAt(i));
    if (rt) devices_.push_back(rt);
  }
  // Sets the start mark so that the first BeginCycle measures from here and not from zero.
  StartWork();
  computeConfigStamp();
  // Last, because the thread may run at once and needs the devices, managers and transport in
  // place.
  if (autoStart_) StartScanner();
}

CommRTDevImpl::~CommRTDevImpl() {
  if (threadStarted_.load() && !stopped_.load()) StopScanning();
  Stop();
  DevList gone;
  {
    std::lock_guard<std::mutex> hold(listMutex_);
    // The runtimes are released outside listMutex_: a dropped device may call the parent services,
    // which take the same non-recursive mutex, and the managers those use are still alive here.
    gone.swap(devices_);
  }
  gone.clear();
}

bool CommRTDevImpl::StartScanner() {
  // The transport is tested first: a comm without one leaves threadStarted_ false, so a later
  // SyncComm that brings a transport can still start it. The exchange lets only one caller
  // through.
  if (!hasNet_.load() || threadStarted_.exchange(true)) return false;
  running_.store(true);
  return Start(GetName(), 0);
}

void CommRTDevImpl::setNet(qvNet* inner) {
  CountedPtr<qvCommNet> wrapped(inner != nullptr ? new qvCommNet(inner) : nullptr);
  SyncLockGuard line(netLock_.get());
  net_ = wrapped;
  hasNet_.store(inner != nullptr);
}

// The transport of the port kind, set up from the port definition.
void CommRTDevImpl::createNet(CommDef* def) {
  COMMPortDef* port = def->getPortDef();
  const int32_t kind = port != nullptr ? port->getPortKind() : -1;
  if (kind == PK_LARKMESH) {
    // The mesh shell sets up its line itself.
    setNet(newLarkmeshNet(port->larkmesh()->getCommPort(), port->larkmesh()->getMacAddress()));
    return;
  }
  qvNetSettings s;
  std::string idText;
  qvNet* inner = nullptr;
  if (port != nullptr && portNetSettings(port, kind, s, idText)) {
    inner = newPortNet(kind);
    inner->SetServer(s);
  } else {
    Log(kLogW1, "No transport for port kind %d", kind);
  }
  setNet(inner);
}

CountedPtr<DevRT> CommRTDevImpl::makeDevice(DeviceDef* def) {
  return CountedPtr<DevRT>(newDevRT(def, this, recordingInterval_, recorder_));
}

// The sum of every device's program stamp and both halves of the comm's.
void CommRTDevImpl::computeConfigStamp() {
  uint64_t sum = 0;
  for (const CountedPtr<DevRT>& d : devices()) sum += loadLE64(d->GetIdent() + kDeviceProgramStampAt);
  std::lock_guard<std::mutex> hold(stateMutex_);
  sum += loadLE64(defId_) + loadLE64(defId_ + 8);
  configStamp_.store(sum);
}

bool CommRTDevImpl::Step() {
  const int32_t waitMs = BeginCycle();
  if (stopMonitor_->WaitOther(waitMs)) {
    running_.store(false);
    stopMonitor_->SignalOther();
    return false;
  }
  StartWork();
  while (true) {
    // Asked before each step, so a stop waits for at most the step in progress.
    if (stopRequested()) return false;
    if (!CycleStep()) return true;
  }
}

int32_t CommRTDevImpl::BeginCycle() {
  const int64_t worked = theClock().MonotonicMs() - workStartMs_.load();
  lastCycleMs_.store(static_cast<int32_t>(std::clamp<int64_t>(worked, 0, INT32_MAX)));
  // Aims at one cycle a second with a pause of at least 100 ms: 300 ms of work gives a wait of
  // 700, 950 ms gives 100. The clamp above keeps the subtraction from overflowing.
  return std::max(100, 1000 - lastCycleMs_.load());
}

void CommRTDevImpl::StartWork() { workStartMs_.store(theClock().MonotonicMs()); }

// Answers the stop request when there is one.
bool CommRTDevImpl::stopRequested() {
  if (!stopMonitor_->WaitOther(0)) return false;
  running_.store(false);
  stopMonitor_->SignalOther();
  return true;
}

// Matched by phase and not by position. The clock phase stays off the line because its
// WriteDevClock takes the line itself through withLine.
const CommRTDevImpl::PhaseStepper CommRTDevImpl::kSteppers[] = {
    {ScanPhase::kDevices, true, &CommRTDevImpl::scanDevicesPhase},
    {ScanPhase::kModbusReads, true, &CommRTDevImpl::modbusReadsPhase},
    {ScanPhase::kModbusWrites, true, &CommRTDevImpl::modbusWritesPhase},
    {ScanPhase::kBroadcasts, true, &CommRTDevImpl::broadcastsPhase},
    {ScanPhase::kUpload, true, &CommRTDevImpl::uploadPhase},
    {ScanPhase::kFlash, true, &CommRTDevImpl::flashPhase},
    {ScanPhase::kClock, false, &CommRTDevImpl::clockPhase},
};

bool CommRTDevImpl::CycleStep() {
  // One reader slot per step, not per cycle, lets SyncComm and SyncDev get the exclusive lock
  // between two steps.
  ReadSlotGuard slot(configLock_.get());
  running_.store(true);
  const ScanPhase phase = phase_.load();
  if (phase == ScanPhase::kEnd) {
    phase_.store(ScanPhase::kDevices);
    return false;
  }
  // A finished phase moves on to the next number, so the ScanPhase values must stay consecutive. A
  // phase missing from kSteppers is passed over, as runPhaseStep then answers false.
  if (!runPhaseStep(phase)) phase_.store(static_cast<ScanPhase>(static_cast<int32_t>(phase) + 1));
  return true;
}

// One step of a phase; true to stay in it.
bool CommRTDevImpl::runPhaseStep(ScanPhase phase) {
  for (const PhaseStepper& s : kSteppers) {
    if (s.phase != phase) continue;
    if (!s.onLine) return (this->*s.step)();
    // Taken after the reader slot. SyncComm also takes the configuration lock before the line, and
    // keeping that one order avoids a deadlock.
    SyncLockGuard line(netLock_.get());
    return (this->*s.step)();
  }
  return false;
}

bool CommRTDevImpl::scanDevicesPhase() {
  CountedPtr<DevRT> next = nextDevice();
  if (!next) {
    lastScanned_.store(-1);
    return false;
  }
  lastScanned_.store(next->GetAddress());
  next->Scan(net_.get());
  return true;
}

// The device after the last scanned one in list order; none at the end of
// the pass. A last scanned device that is gone restarts at the first.
CountedPtr<DevRT> CommRTDevImpl::nextDevice() {
  const DevList list = devices();
  if (list.empty()) return CountedPtr<DevRT>();
  const int32_t last = lastScanned_.load();
  if (last < 0) return list.front();
  // With addresses 3, 7 and 9: after 7 comes 9, after 9 none. If 7 was removed meanwhile, the pass
  // restarts at 3.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->GetAddress() != last) continue;
    return i + 1 < list.size() ? list[i + 1] : CountedPtr<DevRT>();
  }
  return list.front();
}

// Once an hour (when turned on): the PC's local time to every device.
bool CommRTDevImpl::clockPhase() {
  if (!commHourlyClock()) return false;
  SYSTEMTIME now{};
  getLocalSystemTime(&now);
  // lastClockHour_ starts at -1, so the first pass with the setting on writes at once. The hour is
  // stored whatever the write answers, so the next write waits for the hour to change.
  if (static_cast<int32_t>(now.wHour) == lastClockHour_.load()) return false;
  DefCord everyone;
  everyone.deviceAddress = 0;
  WriteDevClock(everyone, now);
  lastClockHour_.store(now.wHour);
  return false;
}

bool CommRTDevImpl::StopScanning() {
  stopMonitor_->Signal();
  // On a timeout stopped_ stays false and the scan modes stay as they are; without a started
  // thread there is nothing to wait for.
  if (threadStarted_.load() && !stopMonitor_->Wait(stopWaitMs_.load())) {
    theLogger().Log(kAppLogWarning, "~CommRTDev()", "Timed out waiting to stop scanner thread.");
    return false;
  }
  // Also keeps SyncComm from starting the scanner again.
  stopped_.store(true);
  for (const CountedPtr<DevRT>& d : devices()) d->SetScanMode(2);
  return true;
}

void CommRTDevImpl::SyncComm(CommDef* def) {
  configLock_->LockWrite();
  Log(kLogMsg, "CommRTDev::SyncComm()");
  uint8_t stamp[16];
  def->getStamp(stamp);
  {
    std::lock_guard<std::mutex> hold(stateMutex_);
    name_ = def->getName();
  }
  // Only the first 8 of the 16 stamp bytes decide whether the transport is rebuilt, and they are
  // compared before defId_ takes the new stamp below.
  if (std::memcmp(stamp, GetDefId(), 8) != 0) {
    portKind_.store(def->getPortDef() != nullptr ? def->getPortDef()->getPortKind() : -1);
    createNet(def);
  }
  DevList gone;
  {
    std::lock_guard<std::mutex> hold(listMutex_);
    DevList kept;
    // gone keeps a reference to each removed runtime, so none is destroyed while listMutex_ is
    // held; that is left to the clear() below.
    for (CountedPtr<DevRT>& d : devices_) (def->indexOfAddress(d->GetAddress()) >= 0 ? kept : gone).push_back(d);
    devices_.swap(kept);
  }
  gone.clear();
  // SyncDev takes the exclusive lock again, so this relies on that lock nesting for its holder.
  for (int32_t i = 0; i < def->deviceCount(); ++i) SyncDev(def->getDeviceAt(i));
  {
    std::lock_guard<std::mutex> hold(stateMutex_);
    std::memcpy(defId_, stamp, 16);
  }
  configLock_->UnlockWrite();
  // A comm that gained a transport starts scanning now.
  if (autoStart_ && !stopped_.load()) StartScanner();
}

void CommRTDevImpl::SyncDev(DeviceDef* def) {
  configLock_->LockWrite();
  Log(kLogMsg, "CommRTDev::SyncDev()");
  uint8_t stamp[16];
  def->getStamp(stamp);
  const int32_t address = def->getAddress();
  CountedPtr<DevRT> old = findDevice(address);
  // Equal in all 16 bytes: the runtime stays and only the scan mode is taken over.
  if (old && std::memcmp(old->GetIdent(), stamp, 16) == 0) {
    old->SetScanMode(def->getScanMode());
  } else {
    CountedPtr<DevRT> rt = makeDevice(def);
    if (old) {
      std::lock_guard<std::mutex> hold(listMutex_);
      devices_.erase(std::remove(devices_.begin(), devices_.end(), old), devices_.end());
    }
    if (rt) {
      // A replacement inherits the old runtime's scan requests; a device new to the list gets its
      // scan mode from the definition instead.
      if (old) rt->CopyScanRequests(old->GetScanStatus());
      {
        std::lock_guard<std::mutex> hold(listMutex_);
        devices_.push_back(rt);
      }
      if (!old) rt->SetScanMode(def->getScanMode());
    }
  }
  // The old runtime goes outside the list's mutex.
  old.reset();
  configLock_->UnlockWrite();
}

CommRTDevice* newCommRTDevWith(CommDef* def, RTdata* data, double recordingInterval, const CommRTDevSetup& setup) {
  return new CommRTDevImpl(def, data, recordingInterval, setup);
}

CommRTDevice* newCommRTDev(CommDef* def, RTdata* data, double recordingInterval) {
  return newCommRTDevWith(def, data, recordingInterval, CommRTDevSetup());
}

// Every comm of kind 0 is made here.
CommRTDevCycle* commRTDevCycle(CommRTDevice* comm) {
  // The kind is tested before the cast, since static_cast checks nothing; the result then converts
  // to its CommRTDevCycle base.
  return comm != nullptr && comm->GetKind() == kCommKindDevice ? static_cast<CommRTDevImpl*>(comm) : nullptr;
}
