// The local controller runtime as the data interface of its remote-value
// blocks: answers in the internal convention (0 "Success").
#include "qvtoolslib/mbresult.h"
#include "runtime/ctrlrtlocal_impl.h"
#include "runtime/mbpointitems.h"

namespace {

// ReadRegValue puts this into its output before the lookup, so it stands there when no comm serves
// the address.
constexpr int16_t kNoRegisterValue = -32767;
constexpr int32_t kScanModeOff = 2;
constexpr int32_t kNetErrorState = 3;

// Converts the status of a comm or device call into the data interface's convention. A failed
// lookup's status is handed back as it stands, without passing through here.
RTStatus dataStatus(const RTStatus& s) {
  RTStatus out;
  s.toDataStatus(out);
  return out;
}

}  // namespace

// req has to stay alive until the comm call has returned. Its reader slot keeps a reconfiguration,
// which takes the lock as writer, from changing the comms while req.comm is in use.
RTStatus ControllerRTLocalImpl::ReadRegValue(int32_t address, int32_t reg, int16_t& value) {
  value = kNoRegisterValue;
  CommRequest req = request(&addressLookup, address);
  return req.found() ? dataStatus(req.comm->ReadRegValue(address, reg, value)) : req.status;
}

RTStatus ControllerRTLocalImpl::WriteRegValue(int32_t address, int32_t reg, int16_t value) {
  CommRequest req = request(&addressLookup, address);
  return req.found() ? dataStatus(req.comm->WriteRegValue(address, reg, value)) : req.status;
}

RTStatus ControllerRTLocalImpl::GetBlkValue(float& value, uint64_t& time, DefCord cord) {
  // Cleared first, so a failed lookup gives time 0; value then keeps what the caller had in it.
  time = 0;
  CommRequest req = byName(cord.commName);
  return req.found() ? dataStatus(req.comm->GetBlkValue(cord, value, time)) : req.status;
}

RTStatus ControllerRTLocalImpl::SetBlkValue(float value, DefCord cord) {
  CommRequest req = byName(cord.commName);
  return req.found() ? dataStatus(req.comm->SetBlkValue(cord, value)) : req.status;
}

// The subscriptions do nothing when no device comm bears the key's name.
RTStatus ControllerRTLocalImpl::SubscribeMBScan(void* owner, const MBPointKey& key) {
  CommRequest req = byDeviceName(key.commName);
  if (CommRTDevice* d = req.device()) d->SubscribeMBScan(mbOwnerId(owner), key);
  // A comm that is found but has no device side still answers success, although nothing was
  // subscribed. Only a failed lookup is reported to the owner.
  return req.found() ? statusSuccess : req.status;
}

RTStatus ControllerRTLocalImpl::UnsubscribeMBScan(void* owner, MBPointKey key) {
  CommRequest req = byDeviceName(key.commName);
  // The key serves only to pick the comm. The device is given the owner's id alone, so it must be
  // the same owner pointer that subscribed.
  if (CommRTDevice* d = req.device()) d->UnsubscribeMBScan(mbOwnerId(owner));
  return req.found() ? statusSuccess : req.status;
}

RTStatus ControllerRTLocalImpl::SubscribeMBWrite(void* owner, const MBPointKey& key) {
  CommRequest req = byDeviceName(key.commName);
  if (CommRTDevice* d = req.device()) d->SubscribeMBWrite(mbOwnerId(owner), key);
  return req.found() ? statusSuccess : req.status;
}

RTStatus ControllerRTLocalImpl::UnsubscribeMBWrite(void* owner, MBPointKey key) {
  CommRequest req = byDeviceName(key.commName);
  if (CommRTDevice* d = req.device()) d->UnsubscribeMBWrite(mbOwnerId(owner));
  return req.found() ? statusSuccess : req.status;
}

RTStatus ControllerRTLocalImpl::GetMBValue(float& value, uint64_t& time, const MBPointKey& key) {
  CommRequest req = byDeviceName(key.commName);
  CommRTDevice* d = req.device();
  if (d == nullptr) return req.found() ? dataStatus(rtStatusNotImplemented) : req.status;
  int32_t raw = 0;
  RTStatus s = d->GetMBValue(key, raw, time);
  // Both success codes are accepted, because the status has not been converted yet. On failure
  // value is left untouched. A float holds whole numbers exactly up to 16777216, so a raw 16777217
  // arrives as 16777216.
  if (s.code == kRtSuccessInternal || s.IsOk()) value = static_cast<float>(raw);
  return dataStatus(s);
}

RTStatus ControllerRTLocalImpl::SetMBValue(float value, const MBPointKey& key) {
  CommRequest req = byDeviceName(key.commName);
  CommRTDevice* d = req.device();
  if (d == nullptr) return req.found() ? dataStatus(rtStatusNotImplemented) : req.status;
  // The cast drops the fraction toward zero: 2.9 is written as 2 and -2.9 as -2.
  return dataStatus(d->SetMBValue(key, static_cast<int32_t>(value)));
}

RTStatus ControllerRTLocalImpl::GetMBWriteState(float& value, uint64_t& time, const MBPointKey& key) {
  CommRequest req = byDeviceName(key.commName);
  CommRTDevice* d = req.device();
  if (d == nullptr) return req.found() ? dataStatus(rtStatusNotImplemented) : req.status;
  bool written = false;
  RTStatus s = d->GetMBWriteState(key, written, time);
  if (s.code == kRtSuccessInternal || s.IsOk()) value = written ? 1.0f : 0.0f;
  return dataStatus(s);
}

// The controller's own device is always scanned; another device counts as
// scanned unless its scan mode is off, whatever its comm answered.
RTStatus ControllerRTLocalImpl::GetDevScanMode(int32_t address, int32_t& state) {
  state = 0;
  // The own address is answered before any lookup, so it takes no reader slot and needs no comm to
  // be found.
  if (address == comms_.ownAddress.load()) {
    state = 2;
    return statusSuccess;
  }
  CommRequest req = request(&deviceAddressLookup, address);
  CommRTDevice* d = req.device();
  if (d == nullptr) return req.found() ? statusSuccess : req.status;
  // The status of the call is ignored. If the device leaves mode alone, the 0 set here counts as
  // scanned and state becomes 2.
  int32_t mode = 0;
  d->GetDevScanMode(address, mode);
  // The two scales differ: the device's mode 2 (off) becomes state 1, while modes such as 0 or 1
  // become state 2. State 0 is left for the cases where no device was reached.
  state = mode == kScanModeOff ? 1 : 2;
  return statusSuccess;
}

MBResult* ControllerRTLocalImpl::DoTransaction(int32_t address, const uint8_t* pdu, int32_t length) {
  CommRequest req = request(&deviceAddressLookup, address);
  CommRTDevice* d = req.device();
  // The lookup's text travels inside an error result, since this method has no status to return it
  // in.
  if (d == nullptr) return newMBResultError(req.status.text, kNetErrorState);
  // The last argument makes this call wait for the reply; CommMBTransaction leaves that choice to
  // its caller.
  return d->DoTransaction(address, pdu, length, true);
}

int32_t ControllerRTLocalImpl::FindBlock(const char* commName, int32_t address, const char* blockName) {
  CommRequest req = byDeviceName(commName);
  CommRTDevice* d = req.device();
  // -1 stands for no device comm of that name; otherwise the device's own answer is passed on.
  return d != nullptr ? d->FindBlock(address, blockName) : -1;
}
