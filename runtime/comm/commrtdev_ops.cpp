// The device comm's operations: the device lookups and the line the base
// reaches its devices through, the point managers and the services to its
// device runtimes.
#include <cstring>
#include <optional>

#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/comm/commrtdev_impl.h"
#include "runtime/commands/qvcommands.h"

namespace {

// Runs operations on the comm's devices by finding a device, taking the locks its access needs and
// passing it to a callback. withDevice looks up by cord and withDeviceAt by address, and both go
// through onDevice; withLine serves work that needs the transport alone. Where several locks are
// held, the order is configLock_, then netLock_, then the brief listMutex_ inside a lookup. The
// name and stamp are guarded by stateMutex_, and register subscriptions and values are passed on
// to the point managers.
RTStatus unknownRequest() { return RTStatus{100, "Unknown Request"}; }

bool allFF(const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    if (bytes[i] != 0xFF) return false;
  }
  return true;
}

}  // namespace

// The name and the stamp are copied into buffers of the calling thread,
// valid until its next call: another thread's reconfiguration may change
// them.
const char* CommRTDevImpl::GetName() {
  // One buffer per thread serves every comm object, so asking a second comm for its name also
  // overwrites the first one's.
  thread_local std::string copy;
  std::lock_guard<std::mutex> hold(stateMutex_);
  copy = name_;
  return copy.c_str();
}

const uint8_t* CommRTDevImpl::GetDefId() {
  thread_local uint8_t copy[16];
  std::lock_guard<std::mutex> hold(stateMutex_);
  std::memcpy(copy, defId_, 16);
  return copy;
}

bool CommRTDevImpl::UpdateConfigStamp(uint64_t oldStamp, uint64_t newStamp) {
  {
    std::lock_guard<std::mutex> hold(stateMutex_);
    // Compare and replace: only bytes 8-15 are checked and changed, and a mismatch leaves the
    // stamp untouched.
    if (loadLE64(defId_ + 8) != oldStamp) return false;
    storeLE64(defId_ + 8, newStamp);
  }
  computeConfigStamp();
  return true;
}

void CommRTDevImpl::UnsyncAllDevices() {
  // The exclusive hold waits out the operations that hold a reader slot, so none of them sees only
  // part of the devices marked.
  configLock_->LockWrite();
  for (const CountedPtr<DevRT>& d : devices()) d->MarkUnsynced();
  configLock_->UnlockWrite();
}

void CommRTDevImpl::CollectPoints(std::vector<DefCord>& list) {
  // Kept as a string of its own, because a further GetName call on this thread would overwrite the
  // returned buffer.
  const std::string name = GetName();
  for (const CountedPtr<DevRT>& d : devices()) {
    // The list may already hold entries: with 5 present and 3 added, only indexes 5 to 7 get this
    // comm's name.
    const size_t first = list.size();
    d->CollectPoints(list);
    for (size_t i = first; i < list.size(); ++i) {
      std::memset(list[i].commName, 0, sizeof list[i].commName);
      // A name that is too long is cut, and the last byte stays 0 as terminator.
      std::strncpy(list[i].commName, name.c_str(), sizeof list[i].commName - 1);
    }
  }
}

// Returns a copy, so callers walk the devices without holding listMutex_, and the counted pointers
// keep a device alive if it leaves the list meanwhile.
CommRTDevImpl::DevList CommRTDevImpl::devices() {
  std::lock_guard<std::mutex> hold(listMutex_);
  return devices_;
}

CountedPtr<DevRT> CommRTDevImpl::findDevice(int32_t address) {
  std::lock_guard<std::mutex> hold(listMutex_);
  return deviceAtAddress(devices_, address);
}

// Bytes 8-15 of the cord's device stamp, unless all 0xFF, are the program's.
CountedPtr<DevRT> CommRTDevImpl::findDeviceByCord(DefCord& cord, RTStatus& status) {
  return deviceOfCord(
      cord, status, kRtDeviceNotSynced, [&](int32_t address) { return findDevice(address); },
      [&](DevRT& d) {
        return allFF(cord.deviceStamp + 8, 8) || std::memcmp(cord.deviceStamp + 8, d.GetIdent() + 8, 8) == 0;
      });
}

CountedPtr<qvCommNet> CommRTDevImpl::lineNet(RTStatus& status) {
  if (!net_) status.Format(kRtDeviceComm, "No transport for port kind %d", portKind_.load());
  return net_;
}

// The lookup, then the call under the locks of its access.
template <class Find>
RTStatus CommRTDevImpl::onDevice(DeviceAccess access, Find find, DeviceCall call) {
  // Declared first and so released last: the device and transport references go before the line
  // lock, and that before the reader slot.
  std::optional<ReadSlotGuard> slot;
  if (access != DeviceAccess::kFind) slot.emplace(configLock_.get());
  SyncLockGuard line(access == DeviceAccess::kWrite ? netLock_.get() : nullptr);
  RTStatus status;
  CountedPtr<DevRT> d = find(status);
  if (!d) return status;
  // Without kWrite the callback gets a null transport and must not use the line.
  if (access != DeviceAccess::kWrite) return call(*d, nullptr);
  CountedPtr<qvCommNet> net = lineNet(status);
  return net ? call(*d, net.get()) : status;
}

RTStatus CommRTDevImpl::withDevice(DefCord& cord, DeviceAccess access, DeviceCall call) {
  return onDevice(access, [&](RTStatus& status) { return findDeviceByCord(cord, status); }, call);
}

// The address alone decides; unlike withDevice, no program stamp is compared.
RTStatus CommRTDevImpl::withDeviceAt(int32_t address, DeviceAccess access, DeviceCall call) {
  return onDevice(
      access,
      [&](RTStatus& status) {
        CountedPtr<DevRT> d = findDevice(address);
        if (!d) status.Format(kRtNoDevice, "Device(%d) not found", address);
        return d;
      },
      call);
}

// Takes no reader slot; a caller that needs the configuration held still takes one first, as
// IdentScan does.
RTStatus CommRTDevImpl::withLine(LineCall call) {
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  return net ? call(*net) : status;
}

RTStatus CommRTDevImpl::IdentScan(int32_t address, DeviceIdentRecord& record) {
  ReadSlotGuard slot(configLock_.get());
  return withLine([&](qvNet& net) {
    RTStatus status;
    if (!cmdIdentScan(status, &net, address, record).IsOk()) return status;
    // A device may answer on the line without being in the list; data ready is then reported as 0.
    CountedPtr<DevRT> d = findDevice(address);
    bool ready = false;
    if (d) d->IsDataReady(ready);
    record.dataReady = ready ? 1 : 0;
    return status;
  });
}

// Only the cord's address is used, so the device need not be listed and its stamp is not checked.
RTStatus CommRTDevImpl::ClearNV(DefCord cord) {
  return withLine([&](qvNet& net) {
    RTStatus status;
    return cmdClearNV(status, &net, cord.deviceAddress);
  });
}

MBResult* CommRTDevImpl::DoTransaction(int32_t address, const uint8_t* pdu, int32_t length, bool wait) {
  MBResult* result = nullptr;
  const RTStatus status = withLine([&](qvNet& net) {
    result = qvNet::Request(&net, static_cast<uint8_t>(address), pdu, length, wait, 0);
    return rtStatusOk;
  });
  // The callback always returns success, so a failed status means there was no transport and no
  // request was made; its text becomes the error result.
  return status.IsOk() ? result : newMBResultError(status.text, 4);
}

void CommRTDevImpl::SubscribeMBWrite(int32_t owner, const MBPointKey& key) { mbWriteMgr_->Subscribe(owner, key); }
void CommRTDevImpl::UnsubscribeMBWrite(int32_t owner) { mbWriteMgr_->Unsubscribe(owner); }
void CommRTDevImpl::SubscribeMBScan(int32_t owner, const MBPointKey& key) { mbScanMgr_->Subscribe(owner, key); }
void CommRTDevImpl::UnsubscribeMBScan(int32_t owner) { mbScanMgr_->Unsubscribe(owner); }

RTStatus CommRTDevImpl::GetMBValue(const MBPointKey& key, int32_t& value, uint64_t& time) {
  // A false from the manager becomes status 100, "Unknown Request"; the two methods below do the
  // same.
  return mbScanMgr_->GetValue(key, value, time) ? statusSuccess : unknownRequest();
}

RTStatus CommRTDevImpl::SetMBValue(const MBPointKey& key, int32_t value) {
  return mbWriteMgr_->SetValue(value, key) ? statusSuccess : unknownRequest();
}

RTStatus CommRTDevImpl::GetMBWriteState(const MBPointKey& key, bool& written, uint64_t& time) {
  return mbWriteMgr_->GetState(written, time, key) ? statusSuccess : unknownRequest();
}

void CommRTDevImpl::AddScanRequests(const void* owner, const DeviceAddressSet& addresses) {
  for (const CountedPtr<DevRT>& d : devices()) {
    // Addresses without a listed device are passed over silently.
    if (addresses.count(d->GetAddress()) != 0) d->AddScanRequest(owner, 0);
  }
}

void CommRTDevImpl::RemoveScanRequests(const void* owner, const DeviceAddressSet& addresses) {
  for (const CountedPtr<DevRT>& d : devices()) {
    if (addresses.count(d->GetAddress()) != 0) d->RemoveScanRequest(owner);
  }
}

void CommRTDevImpl::SubscribeMBScanSet(const void* owner, const MBSourceSet& points) {
  // The id is derived from the owner pointer, so unsubscribing needs the same pointer.
  mbScanMgr_->SubscribeSet(mbOwnerId(owner), points);
}

void CommRTDevImpl::UnsubscribeMBScanAll(const void* owner) { mbScanMgr_->Unsubscribe(mbOwnerId(owner)); }

void CommRTDevImpl::SubscribeBCScan(const void* owner, const DeviceBlockRefSet& sources) {
  // Without a manager the subscription is dropped and the caller is not told.
  if (bcScanMgr_ != nullptr) bcScanMgr_->Subscribe(owner, sources);
}

void CommRTDevImpl::UnsubscribeBCScan(const void* owner) {
  if (bcScanMgr_ != nullptr) bcScanMgr_->Unsubscribe(owner);
}

void CommRTDevImpl::SuspendAllScans() {
  for (const CountedPtr<DevRT>& d : devices()) d->SuspendScans();
}
