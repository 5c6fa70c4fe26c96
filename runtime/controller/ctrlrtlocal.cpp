// The local controller runtime: construction and every reconfiguration.
// A reconfiguration stops the scanners it concerns before it takes the lock
// as writer (a scanner step holds a reader slot), and releases the comms it
// replaced only after giving the lock back, so that a scanner still waiting
// for its slot can see its stop and end.
#include <algorithm>
#include <cstring>
#include <thread>

#include "model/asyncprogress.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/textutil.h"
#include "runtime/commrtdev.h"
#include "runtime/commrtsim.h"
#include "runtime/controller/ctrlrtlocal_impl.h"

namespace {

// A copy of the running comms taken under a reader slot, so that scanners
// are stopped without holding the lock.
struct CommSnapshot {
  // Counted references keep each comm alive while it is being stopped, even if another thread
  // drops it from the set meanwhile. Unset when there is no internal comm.
  CountedPtr<CommRT> internal;
  std::vector<CountedPtr<CommRT>> comms;
};

CommSnapshot snapshot(MultiReaderLock* lock, const CommSet& set) {
  ReadSlotGuard slot(lock);
  return CommSnapshot{set.internal, set.comms};
}

int32_t ownDeviceAddress(ControllerDef* def) {
  // The controller's own device is taken to be the first device of the first comm; without either
  // the address is -1.
  CommDef* first = def->commCount() > 0 ? def->getCommAt(0) : nullptr;
  DeviceDef* own = first != nullptr && first->deviceCount() > 0 ? first->getDeviceAt(0) : nullptr;
  return own != nullptr ? own->getAddress() : -1;
}

CommDef* internalCommDef(ControllerDef* def) {
  // def may be null here, as CommSyncDef passes whatever def_ holds; the result is then null too.
  const int32_t i = def != nullptr ? def->findComm("InternalComm") : -1;
  return i >= 0 ? def->getCommAt(i) : nullptr;
}

void reportDone(AsyncProgressMonitor* monitor) {
  if (monitor == nullptr) return;
  monitor->progress(1, 1);
  monitor->complete();
}

}  // namespace

CommRT* createCommRuntime(CommDef* def, RTdata* data, double interval) {
  COMMPortDef* port = def->getPortDef();
  // A comm without a port definition gets the real runtime; only an explicit PK_SIMULATED port
  // gives the simulated one.
  if (port != nullptr && port->getPortKind() == PK_SIMULATED) return newCommRTSim(def, data, interval);
  return newCommRTDev(def, data, interval);
}

ControllerRTLocal* CreateControllerRTLocalWith(ControllerDef* def, const LocalRTSetup& setup) {
  auto* rt = new ControllerRTLocalImpl(setup);
  // The status is not passed on: with a null def the caller still gets a runtime, but one without
  // comms.
  rt->SyncDef(def, nullptr);
  return rt;
}

ControllerRTLocal* CreateControllerRTLocal(ControllerDef* def) {
  return CreateControllerRTLocalWith(def, LocalRTSetup());
}

ControllerRTLocalImpl::ControllerRTLocalImpl(const LocalRTSetup& setup)
    : MsgBase("ControllerRTLocalImpl", -1), setup_(setup), lock_(newMultiReaderLock("commRTconfig_MRLK", 5)) {
  // At least one attempt. With 0 stopScanner would ask nothing and record each comm as
  // unconfirmed.
  setup_.stopAttempts = std::max(1, setup_.stopAttempts);
}

ControllerRTLocalImpl::~ControllerRTLocalImpl() {
  // The comms go first, since they were given this object as their data; the recorder is stopped
  // after them.
  Reset();
  recording_.store(false);
  if (CountedPtr<HistRecorderRT> rec = recorder(); rec.isSet()) rec->Stop();
}

RTStatus ControllerRTLocalImpl::GetDef(ControllerDef*& out) {
  out = def_.load();
  return rtStatusOk;
}

bool ControllerRTLocalImpl::stopScanner(CommRT* comm, bool internal) {
  // Each request may wait out the comm's own limit: at 2000 ms and three attempts, a stuck scanner
  // holds the caller for about 6 seconds.
  for (int32_t attempt = 0; attempt < setup_.stopAttempts; ++attempt) {
    if (comm->StopScanning()) return true;
    if (internal)
      Log(kLogErr, "!_intdev->StopScanning();");
    else
      Log(kLogErr, "Comm(%s) !StopScanning();", comm->GetName());
  }
  Log(kLogErr, "Comm(%s) did not confirm its stop after %d requests; left behind", comm->GetName(),
      setup_.stopAttempts);
  std::lock_guard<std::mutex> hold(stateMutex_);
  // Kept only as a key by which releaseComms recognises the comm; it holds no reference.
  unconfirmed_.push_back(comm);
  return false;
}

void ControllerRTLocalImpl::stopChangedComms(ControllerDef* def) {
  CommSnapshot running = snapshot(lock_.get(), comms_);
  // Stopped without comparing anything, because SyncDef rebuilds the internal comm each time.
  if (running.internal.isSet()) stopScanner(running.internal.get(), true);
  for (const CountedPtr<CommRT>& c : running.comms) {
    const int32_t i = def->findComm(c->GetName());
    // Only comms that will be dropped or replaced are stopped. One whose name and kind both still
    // match keeps scanning and is updated in place by syncCommRuntime.
    if (i < 0 || c->GetKind() != def->getCommAt(i)->simulationMode()) stopScanner(c.get(), false);
  }
}

RTStatus ControllerRTLocalImpl::SyncDef(ControllerDef* def, AsyncProgressMonitor* monitor) {
  if (def == nullptr) return RTStatus{kRtNotFound, "No controller definition"};
  // From here until it is cleared below, CommSyncDef and DevSyncDef turn callers away with
  // rtStatusReconfiguring.
  reconfiguring_.store(true);
  stopChangedComms(def);
  // Declared outside the locked block, so the replaced comms outlive the writer lock.
  CommList gone;
  {
    WriteLockGuard all(lock_.get());
    def_.store(def);
    uint8_t stamp[16];
    comms_.SetStamp(def->getStamp(stamp));
    interval_.store(def->getSetting());
    comms_.ownAddress.store(ownDeviceAddress(def));
    // Completion is reported before the comms are rebuilt: it means the definition was taken, not
    // that the comms are running.
    reportDone(monitor);
    {
      std::lock_guard<std::mutex> hold(stateMutex_);
      copyString(name_, def->getName(), sizeof(name_));
    }
    const bool record = def->getFlag() != 0;
    recording_.store(record);
    // Runs backwards because dropComm erases from this list: if index 1 of three goes, the old
    // index 2 moves down to 1 but has already been checked. Testing before the decrement keeps the
    // unsigned index from wrapping on an empty list.
    for (size_t i = comms_.comms.size(); i-- > 0;) {
      if (def->findComm(comms_.comms[i]->GetName()) < 0) dropComm(comms_.comms[i]->GetName(), gone);
    }
    for (int32_t i = 0; i < def->commCount(); ++i) {
      CommDef* c = def->getCommAt(i);
      c->setParent(def);
      if (!isInternalCommName(c->getName())) syncCommRuntime(c, gone);
    }
    CommDef* internal = internalCommDef(def);
    if (internal != nullptr) internal->setParent(def);
    refreshCommStamps();
    // The writer lock is still held, so a call let in from now on waits until the internal comm is
    // in place.
    reconfiguring_.store(false);
    rebuildInternal(internal, gone);
    if (record) StartRecord(comms_.stamp[0].load(), comms_.stamp[0].load());
  }
  releaseComms(gone);
  return rtStatusOk;
}

void ControllerRTLocalImpl::refreshCommStamps() {
  auto refresh = [](CommRT* c) {
    const uint64_t own = stampHalf(c->GetDefId(), 1);
    // Old and new are the same value, so the identity does not change. The call is made for its
    // side effect: CommRTSim recomputes its stored configuration stamp, which SyncComm leaves as
    // it was.
    c->UpdateConfigStamp(own, own);
  };
  if (comms_.internal.isSet()) refresh(comms_.internal.get());
  for (const CountedPtr<CommRT>& c : comms_.comms) refresh(c.get());
}

CommRT* ControllerRTLocalImpl::makeComm(CommDef* def) {
  const double interval = interval_.load();
  if (setup_.makeComm) return setup_.makeComm(def, this, interval);
  return createCommRuntime(def, this, interval);
}

// The internal comm is rebuilt apart (rebuildInternal); a comm definition of
// its name is never made a second comm.
void ControllerRTLocalImpl::syncCommRuntime(CommDef* def, CommList& gone) {
  if (isInternalCommName(def->getName())) return;
  // Finding nothing is no failure here; it means the comm is new.
  RTStatus ignored;
  CommRT* running = deviceNameLookup(comms_, def->getName(), ignored);
  // With the kind unchanged the comm and its thread live on and only its devices are renewed. A
  // change of kind, say from 2 to another mode, needs a different class and therefore a new comm.
  if (running != nullptr && running->GetKind() == def->simulationMode()) {
    running->SyncComm(def);
    return;
  }
  if (running != nullptr) dropComm(def->getName(), gone);
  CountedPtr<CommRT> made(makeComm(def));
  if (!made.isSet()) return;
  // Done before the comm joins the list, so nobody finds it there without its subscriptions.
  replaySubscriptions(made.get());
  comms_.comms.push_back(made);
}

void ControllerRTLocalImpl::dropComm(const char* name, CommList& gone) {
  const std::string key(name);
  auto it = std::find_if(comms_.comms.begin(), comms_.comms.end(),
                         [&](const CountedPtr<CommRT>& c) { return key == c->GetName(); });
  if (it == comms_.comms.end()) return;
  // Stored before the erase, so the last reference cannot go here: the destructor waits for the
  // scanner thread, which may itself be waiting for a reader slot while this thread holds the
  // writer lock.
  gone.push_back(*it);
  comms_.comms.erase(it);
}

void ControllerRTLocalImpl::rebuildInternal(CommDef* internalDef, CommList& gone) {
  if (comms_.internal.isSet()) gone.push_back(comms_.internal);
  comms_.internal.reset();
  DeviceDef* device = internalDef != nullptr && internalDef->deviceCount() > 0 ? internalDef->getDeviceAt(0) : nullptr;
  // Without a device definition the controller simply has no internal comm; the former one is
  // already in gone.
  if (device == nullptr) return;
  const double interval = interval_.load();
  CommRT* made = setup_.makeInternal ? setup_.makeInternal(internalDef, device, this, interval)
                                     : newCommRTNCInt(internalDef, device, this, interval);
  comms_.internal.reset(made);
}

void ControllerRTLocalImpl::releaseComms(CommList& gone) {
  std::vector<CountedPtr<CommRT>> stuck;
  {
    // Held only to sort the comms, not while they are destroyed, as a destructor may wait for its
    // thread.
    std::lock_guard<std::mutex> hold(stateMutex_);
    for (CountedPtr<CommRT>& c : gone) {
      auto it = std::find(unconfirmed_.begin(), unconfirmed_.end(), c.get());
      if (it == unconfirmed_.end()) continue;
      unconfirmed_.erase(it);
      stuck.push_back(c);
      // Leaves an empty entry, so the clear below does not release a stuck comm on the caller's
      // thread.
      c.reset();
    }
  }
  gone.clear();
  // A scanner that never confirmed its stop may keep its destructor waiting:
  // nobody waits for that.
  for (CountedPtr<CommRT>& c : stuck) std::thread([keep = std::move(c)]() mutable { keep.reset(); }).detach();
}

RTStatus ControllerRTLocalImpl::CommSyncDef(DefCord cord, CommDef* def, AsyncProgressMonitor* monitor) {
  // Tests and claims the flag in one step: of two simultaneous calls one proceeds and the other is
  // refused.
  if (reconfiguring_.exchange(true)) return rtStatusReconfiguring;
  CommSnapshot running = snapshot(lock_.get(), comms_);
  if (running.internal.isSet()) stopScanner(running.internal.get(), true);
  for (const CountedPtr<CommRT>& c : running.comms) {
    // Only the comm of this name is concerned, and only if its kind changes; otherwise it is
    // synced while it runs.
    if (std::strcmp(c->GetName(), def->getName()) == 0 && c->GetKind() != def->simulationMode())
      stopScanner(c.get(), false);
  }
  CommList gone;
  {
    WriteLockGuard all(lock_.get());
    reportDone(monitor);
    CommDef* internal = internalCommDef(def_.load());
    // A cord that reaches a device of the internal comm makes def the internal comm's new
    // definition, and no other comm is touched. In the other case def is an ordinary comm, and the
    // internal one is rebuilt from the current controller definition.
    if (cord.level >= kCordDevice && isInternalCommName(cord.commName)) {
      reconfiguring_.store(false);
      rebuildInternal(def, gone);
    } else {
      if (internal != nullptr) internal->setParent(def_.load());
      syncCommRuntime(def, gone);
      reconfiguring_.store(false);
      rebuildInternal(internal, gone);
    }
  }
  releaseComms(gone);
  return rtStatusOk;
}

// The writer lock is taken before the lookup: a device sync changes the
// comm's device list, and an upgrade from a reader slot could wait on
// another thread upgrading the same way.
RTStatus ControllerRTLocalImpl::DevSyncDef(DefCord cord, DeviceDef* def) {
  // Only reads the flag and does not claim it; device syncs are kept apart by the writer lock.
  if (reconfiguring_.load()) return rtStatusReconfiguring;
  WriteLockGuard all(lock_.get());
  RTStatus status;
  CommRT* comm = cordLookup(comms_, cord, status);
  if (comm == nullptr) return status;
  ControllerDef* controller = def_.load();
  const int32_t i = controller != nullptr ? controller->findComm(cord.commName) : -1;
  if (i > 0) def->setParent(controller->getCommAt(i));
  comm->SyncDev(def);
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::Reset() {
  // Nothing here clears it again: after a Reset, CommSyncDef and DevSyncDef are refused until a
  // SyncDef has run.
  reconfiguring_.store(true);
  CommSnapshot running = snapshot(lock_.get(), comms_);
  auto stopOnce = [&](CommRT* c) {
    // One request without retries, unlike stopScanner; a comm that does not confirm goes straight
    // to the list releaseComms checks.
    if (c->StopScanning()) return;
    std::lock_guard<std::mutex> hold(stateMutex_);
    unconfirmed_.push_back(c);
  };
  if (running.internal.isSet()) stopOnce(running.internal.get());
  for (const CountedPtr<CommRT>& c : running.comms) stopOnce(c.get());
  // Gives up the snapshot's references, which would otherwise keep the comms alive past
  // releaseComms.
  running = CommSnapshot();
  CommList gone;
  {
    WriteLockGuard all(lock_.get());
    if (comms_.internal.isSet()) gone.push_back(comms_.internal);
    comms_.internal.reset();
    for (CountedPtr<CommRT>& c : comms_.comms) gone.push_back(c);
    comms_.comms.clear();
  }
  releaseComms(gone);
  return rtStatusOk;
}
