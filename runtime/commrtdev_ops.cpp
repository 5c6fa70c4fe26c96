// The device comm's operations: the device lookups, the value and command
// operations, the point managers and the services to its device runtimes.
#include <cstring>

#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commrtdev_impl.h"
#include "runtime/qvcommands.h"

namespace {

RTStatus unknownRequest() { return RTStatus{100, "Unknown Request"}; }

// True when the first n bytes are all 0xFF, and also when n is 0. findDeviceByCord uses it to
// recognise a cord whose stamp is to match any device.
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

// The stamp is the second half of the 16-byte id, read and written little-endian. Comparison and
// replacement share one hold of stateMutex_, so of two callers bringing the same oldStamp and
// different new ones, only the first succeeds; the other gets false and changes nothing.
bool CommRTDevImpl::UpdateConfigStamp(uint64_t oldStamp, uint64_t newStamp) {
  {
    std::lock_guard<std::mutex> hold(stateMutex_);
    if (loadLE64(defId_ + 8) != oldStamp) return false;
    storeLE64(defId_ + 8, newStamp);
  }
  // Called after the inner block has released stateMutex_. A std::mutex is not recursive, so
  // inside the block this call would hang if it took the same mutex.
  computeConfigStamp();
  return true;
}

void CommRTDevImpl::UnsyncAllDevices() {
  // The write side keeps out every operation that holds a read slot, so none of them runs while
  // only part of the devices is marked. Nothing but UnlockWrite below releases it: put no early
  // return in between.
  configLock_->LockWrite();
  for (const CountedPtr<DevRT>& d : devices()) d->MarkUnsynced();
  configLock_->UnlockWrite();
}

void CommRTDevImpl::CollectPoints(std::vector<DefCord>& list) {
  // Copied to a string of its own, because the buffer behind GetName is overwritten by this
  // thread's next call.
  const std::string name = GetName();
  for (const CountedPtr<DevRT>& d : devices()) {
    // The list may arrive with cords of other comms in it. Only the entries this device appends,
    // from first on, get this comm's name: with 5 cords present and 3 appended, entries 5 to 7 are
    // named.
    const size_t first = list.size();
    d->CollectPoints(list);
    for (size_t i = first; i < list.size(); ++i) {
      // Clearing the whole field and copying at most its size less one leaves the name
      // NUL-terminated; a longer name is cut.
      std::memset(list[i].commName, 0, sizeof list[i].commName);
      std::strncpy(list[i].commName, name.c_str(), sizeof list[i].commName - 1);
    }
  }
}

// Hands out a copy, so callers walk the devices without holding listMutex_. The counted pointers
// keep each device alive even if it leaves the list meanwhile; a device added after the copy is
// not visited.
CommRTDevImpl::DevList CommRTDevImpl::devices() {
  std::lock_guard<std::mutex> hold(listMutex_);
  return devices_;
}

// The first device in list order with the address, or an empty pointer. The counted pointer keeps
// the device usable after the mutex is released.
CountedPtr<DevRT> CommRTDevImpl::findDevice(int32_t address) {
  std::lock_guard<std::mutex> hold(listMutex_);
  for (const CountedPtr<DevRT>& d : devices_) {
    if (d->GetAddress() == address) return d;
  }
  return CountedPtr<DevRT>();
}

// Checks the cord's level, then the address, then the stamp. An empty pointer comes with the
// reason in status, so callers can return status as it stands; with a device, status is Ok.
CountedPtr<DevRT> CommRTDevImpl::findDeviceByCord(DefCord& cord, RTStatus& status) {
  if (cord.level <= 2) {
    status.Format(kRtNotFound, "Cord(%s) doesn't specifiy a Device node", cord.toTextAtLevel());
    return CountedPtr<DevRT>();
  }
  CountedPtr<DevRT> d = findDevice(cord.deviceAddress);
  if (!d) {
    status.Format(kRtDeviceNotSynced, "Device node(%s) not found", cord.toText(3));
    return d;
  }
  // Only bytes 8 to 15 of the stamp count. Eight times 0xFF skips the comparison; otherwise one
  // differing byte gives "not synced", although a device with that address exists.
  if (!allFF(cord.deviceStamp + 8, 8) && std::memcmp(cord.deviceStamp + 8, d->GetIdent() + 8, 8) != 0) {
    status.Format(kRtDeviceNotSynced, "Device node(%s) not synced", cord.toText(3));
    return CountedPtr<DevRT>();
  }
  status.SetOk();
  return d;
}

// Writes status only when there is no transport. On success it keeps what the caller had in it, so
// callers pass a fresh status or the Ok one from findDeviceByCord.
CountedPtr<qvCommNet> CommRTDevImpl::lineNet(RTStatus& status) {
  if (!net_) status.Format(kRtDeviceComm, "No transport for port kind %d", portKind_.load());
  return net_;
}

RTStatus CommRTDevImpl::IdentScan(int32_t address, DeviceIdentRecord& record) {
  // Operations that need both locks take the read slot first and the line lock second. Keep that
  // order in new ones: two threads taking them in opposite order could block each other.
  ReadSlotGuard slot(configLock_.get());
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  if (!net) return status;
  cmdIdentScan(status, net.get(), address, record);
  if (status.IsOk()) {
    // The device's reply does not tell dataReady, so it comes from the runtime here. A device that
    // answers on the line but is not in the list gets 0.
    CountedPtr<DevRT> d = findDevice(address);
    bool ready = false;
    if (d) d->IsDataReady(ready);
    record.dataReady = ready ? 1 : 0;
  }
  return status;
}

// Works from the address alone and uses no device runtime, so it takes only the line lock and the
// address need not be in the list.
RTStatus CommRTDevImpl::PreConfig(int32_t address, PreConfigRecord& record) {
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  if (net) cmdPreConfig(status, net.get(), address, record);
  return status;
}

RTStatus CommRTDevImpl::IsDevDataReady(DefCord cord, bool& ready) {
  ReadSlotGuard slot(configLock_.get());
  RTStatus status;
  CountedPtr<DevRT> d = findDeviceByCord(cord, status);
  if (!d) return status;
  return d->IsDataReady(ready);
}

RTStatus CommRTDevImpl::RequestTempScan(DefCord cord) {
  ReadSlotGuard slot(configLock_.get());
  RTStatus status;
  CountedPtr<DevRT> d = findDeviceByCord(cord, status);
  return d ? d->RequestTempScan() : status;
}

RTStatus CommRTDevImpl::CancelTempScan(DefCord cord) {
  ReadSlotGuard slot(configLock_.get());
  RTStatus status;
  CountedPtr<DevRT> d = findDeviceByCord(cord, status);
  return d ? d->CancelTempScan() : status;
}

// Answered by the device runtime, which is given no transport, so the line lock is not taken.
RTStatus CommRTDevImpl::GetBlkValue(DefCord cord, float& value, uint64_t& time) {
  ReadSlotGuard slot(configLock_.get());
  RTStatus status;
  CountedPtr<DevRT> d = findDeviceByCord(cord, status);
  return d ? d->GetBlkValue(cord, value, time) : status;
}

RTStatus CommRTDevImpl::SetBlkValue(DefCord cord, float value) {
  ReadSlotGuard slot(configLock_.get());
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  // The device is looked up before the transport, so a wrong cord is reported as such even on a
  // comm that has no transport.
  CountedPtr<DevRT> d = findDeviceByCord(cord, status);
  if (!d) return status;
  CountedPtr<qvCommNet> net = lineNet(status);
  return net ? d->SetBlkValue(net.get(), cord, value) : status;
}

RTStatus CommRTDevImpl::WriteManOverride(DefCord cord, int32_t state) {
  ReadSlotGuard slot(configLock_.get());
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<DevRT> d = findDeviceByCord(cord, status);
  if (!d) return status;
  CountedPtr<qvCommNet> net = lineNet(status);
  return net ? d->WriteManOverride(net.get(), cord, state) : status;
}

RTStatus CommRTDevImpl::GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) {
  ReadSlotGuard slot(configLock_.get());
  RTStatus status;
  CountedPtr<DevRT> d = findDeviceByCord(cord, status);
  return d ? d->GetAutoManStates(cord, count, states) : status;
}

// A bare address carries no stamp, so there is no sync check here, and a missing device gives
// kRtNoDevice instead of the cord lookups' kRtDeviceNotSynced.
RTStatus CommRTDevImpl::ReadRegValue(int32_t address, int32_t reg, int16_t& value) {
  ReadSlotGuard slot(configLock_.get());
  CountedPtr<DevRT> d = findDevice(address);
  if (!d) return RTStatus().Formatted(kRtNoDevice, "Device(%d) not found", address);
  return d->ReadRegValue(reg, value);
}

RTStatus CommRTDevImpl::WriteRegValue(int32_t address, int32_t reg, int16_t value) {
  ReadSlotGuard slot(configLock_.get());
  SyncLockGuard line(netLock_.get());
  CountedPtr<DevRT> d = findDevice(address);
  if (!d) return RTStatus().Formatted(kRtNoDevice, "Device(%d) not found", address);
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  return net ? d->WriteRegValue(net.get(), reg, value) : status;
}

bool CommRTDevImpl::HasDevice(int32_t address) { return findDevice(address).isSet(); }

RTStatus CommRTDevImpl::ClearNV(DefCord cord) {
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  // Only the cord's address is used; its level and stamp are not checked. The two clock operations
  // below work the same way.
  if (net) cmdClearNV(status, net.get(), cord.deviceAddress);
  return status;
}

MBResult* CommRTDevImpl::DoTransaction(int32_t address, const uint8_t* pdu, int32_t length, bool wait) {
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  // State 4 marks a request that never went out, so a missing transport reads to the reply reader
  // as kNotSent, with lineNet's text.
  if (!net) return newMBResultError(status.text, 4);
  return qvNet::Request(net.get(), static_cast<uint8_t>(address), pdu, length, wait, 0);
}

RTStatus CommRTDevImpl::GetDevScanMode(int32_t address, int32_t& mode) {
  CountedPtr<DevRT> d = findDevice(address);
  if (!d) return RTStatus().Formatted(kRtNoDevice, "Device(%d) not found", address);
  mode = d->GetScanStatus().mode;
  return rtStatusOk;
}

RTStatus CommRTDevImpl::ChangeAddress(int32_t newAddress, int32_t address) {
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  // The parameters swap places: this method takes the new address first, the command the present
  // one. ChangeAddress(7, 3) asks device 3 to become 7. The device list is not touched here.
  if (net) cmdAddressChange(status, net.get(), address, newAddress);
  return status;
}

RTStatus CommRTDevImpl::ReadDevClock(DefCord cord, SYSTEMTIME& time) {
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  if (net) cmdReadClock(status, net.get(), cord.deviceAddress, time);
  return status;
}

RTStatus CommRTDevImpl::WriteDevClock(DefCord cord, SYSTEMTIME time) {
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  if (net) cmdWriteClock(status, net.get(), cord.deviceAddress, time);
  return status;
}

RTStatus CommRTDevImpl::ResetDevice(int32_t address) {
  SyncLockGuard line(netLock_.get());
  RTStatus status;
  CountedPtr<qvCommNet> net = lineNet(status);
  if (net) cmdDeviceReset(status, net.get(), address);
  return status;
}

// Changes the mode in the device runtime only; no transport is involved, so the line lock is not
// needed.
RTStatus CommRTDevImpl::SetDevScanMode(DefCord cord, int32_t mode) {
  ReadSlotGuard slot(configLock_.get());
  RTStatus status;
  CountedPtr<DevRT> d = findDeviceByCord(cord, status);
  if (!d) return status;
  d->SetScanMode(mode);
  return rtStatusOk;
}

int32_t CommRTDevImpl::FindBlock(int32_t address, const char* name) {
  CountedPtr<DevRT> d = findDevice(address);
  return d ? d->FindBlock(name) : -1;
}

void CommRTDevImpl::SubscribeMBWrite(int32_t owner, const MBPointKey& key) { mbWriteMgr_->Subscribe(owner, key); }
void CommRTDevImpl::UnsubscribeMBWrite(int32_t owner) { mbWriteMgr_->Unsubscribe(owner); }
void CommRTDevImpl::SubscribeMBScan(int32_t owner, const MBPointKey& key) { mbScanMgr_->Subscribe(owner, key); }
void CommRTDevImpl::UnsubscribeMBScan(int32_t owner) { mbScanMgr_->Unsubscribe(owner); }

// The three point services below answer statusSuccess, not the rtStatusOk of the other operations;
// a false from the manager becomes code 100.
RTStatus CommRTDevImpl::GetMBValue(const MBPointKey& key, int32_t& value, uint64_t& time) {
  return mbScanMgr_->GetValue(key, value, time) ? statusSuccess : unknownRequest();
}

RTStatus CommRTDevImpl::SetMBValue(const MBPointKey& key, int32_t value) {
  return mbWriteMgr_->SetValue(value, key) ? statusSuccess : unknownRequest();
}

RTStatus CommRTDevImpl::GetMBWriteState(const MBPointKey& key, bool& written, uint64_t& time) {
  return mbWriteMgr_->GetState(written, time, key) ? statusSuccess : unknownRequest();
}

// Addresses without a device are passed over silently. The owner pointer identifies the request
// for its later removal.
void CommRTDevImpl::AddScanRequests(const void* owner, const DeviceAddressSet& addresses) {
  for (const CountedPtr<DevRT>& d : devices()) {
    if (addresses.count(d->GetAddress()) != 0) d->AddScanRequest(owner, 0);
  }
}

// Only devices in the given set are visited, so pass the addresses used when adding; a device left
// out keeps its request.
void CommRTDevImpl::RemoveScanRequests(const void* owner, const DeviceAddressSet& addresses) {
  for (const CountedPtr<DevRT>& d : devices()) {
    if (addresses.count(d->GetAddress()) != 0) d->RemoveScanRequest(owner);
  }
}

void CommRTDevImpl::SubscribeMBScanSet(const void* owner, const MBSourceSet& points) {
  // mbOwnerId turns the pointer into the owner number the manager works with. UnsubscribeMBScanAll
  // derives it the same way, so it must get the same pointer.
  mbScanMgr_->SubscribeSet(mbOwnerId(owner), points);
}

void CommRTDevImpl::UnsubscribeMBScanAll(const void* owner) { mbScanMgr_->Unsubscribe(mbOwnerId(owner)); }

void CommRTDevImpl::SubscribeBCScan(const void* owner, const DeviceBlockRefSet& sources) {
  // A comm may have no such manager; subscribing and unsubscribing then do nothing.
  if (bcScanMgr_ != nullptr) bcScanMgr_->Subscribe(owner, sources);
}

void CommRTDevImpl::UnsubscribeBCScan(const void* owner) {
  if (bcScanMgr_ != nullptr) bcScanMgr_->Unsubscribe(owner);
}

void CommRTDevImpl::SuspendAllScans() {
  for (const CountedPtr<DevRT>& d : devices()) d->SuspendScans();
}
