// The local controller runtime as the data interface of its remote-value
// blocks: answers in the internal convention (0 "Success").
#include <cstring>

#include "qvtoolslib/mbresult.h"
#include "runtime/controller/ctrlrtlocal_impl.h"
#include "runtime/mbpointitems.h"

namespace {

constexpr int16_t kNoRegisterValue = -32767;
constexpr int32_t kScanModeOff = 2;
constexpr int32_t kNetErrorState = 3;

RTStatus dataStatus(const RTStatus& s) {
  RTStatus out;
  s.toDataStatus(out);
  return out;
}

}  // namespace

// A subscription of the device comm of the key's name: a success for a
// comm of another kind.
template <class Change>
RTStatus ControllerRTLocalImpl::subscription(const MBPointKey& key, Change change) {
  return onDevice(
      byDeviceName(key.commName),
      [&](CommRTDevice& d) {
        change(d);
        return statusSuccess;
      },
      statusSuccess);
}

// A point operation on the device comm of the key's name: 101007 for a comm
// of another kind.
template <class Call>
RTStatus ControllerRTLocalImpl::onPoint(const MBPointKey& key, Call call) {
  return onDevice(byDeviceName(key.commName), call, dataStatus(rtStatusNotImplemented));
}

RTStatus ControllerRTLocalImpl::ReadRegValue(int32_t address, int32_t reg, int16_t& value) {
  value = kNoRegisterValue;
  return onComm(byAddress(address), [&](CommRT& c) { return dataStatus(c.ReadRegValue(address, reg, value)); });
}

RTStatus ControllerRTLocalImpl::WriteRegValue(int32_t address, int32_t reg, int16_t value) {
  return onComm(byAddress(address), [&](CommRT& c) { return dataStatus(c.WriteRegValue(address, reg, value)); });
}

RTStatus ControllerRTLocalImpl::GetBlkValue(float& value, uint64_t& time, DefCord cord) {
  time = 0;
  return onComm(byName(cord.commName), [&](CommRT& c) { return dataStatus(c.GetBlkValue(cord, value, time)); });
}

RTStatus ControllerRTLocalImpl::SetBlkValue(float value, DefCord cord) {
  return onComm(byName(cord.commName), [&](CommRT& c) { return dataStatus(c.SetBlkValue(cord, value)); });
}

void ControllerRTLocalImpl::noteSubscription(int32_t owner, const MBPointKey& key, bool write, bool add) {
  std::lock_guard<std::mutex> hold(subscriptionsMutex_);
  auto& subs = subscriptions_;
  for (auto it = subs.begin(); it != subs.end(); ++it) {
    if (it->owner != owner || it->write != write) continue;
    subs.erase(it);
    break;
  }
  if (add) subs.push_back(PointSubscription{owner, write, key});
}

// Called under the writer lock with a comm just made.
void ControllerRTLocalImpl::replaySubscriptions(CommRT* comm) {
  CommRTDevice* d = asCommRTDevice(comm);
  if (d == nullptr) return;
  std::lock_guard<std::mutex> hold(subscriptionsMutex_);
  for (const PointSubscription& s : subscriptions_) {
    if (std::strcmp(s.key.commName, comm->GetName()) != 0) continue;
    if (s.write)
      d->SubscribeMBWrite(s.owner, s.key);
    else
      d->SubscribeMBScan(s.owner, s.key);
  }
}

// The subscriptions do nothing when no device comm bears the key's name;
// the ledger keeps them for a comm of that name made later.
RTStatus ControllerRTLocalImpl::SubscribeMBScan(void* owner, const MBPointKey& key) {
  noteSubscription(mbOwnerId(owner), key, false, true);
  return subscription(key, [&](CommRTDevice& d) { d.SubscribeMBScan(mbOwnerId(owner), key); });
}

RTStatus ControllerRTLocalImpl::UnsubscribeMBScan(void* owner, MBPointKey key) {
  noteSubscription(mbOwnerId(owner), key, false, false);
  return subscription(key, [&](CommRTDevice& d) { d.UnsubscribeMBScan(mbOwnerId(owner)); });
}

RTStatus ControllerRTLocalImpl::SubscribeMBWrite(void* owner, const MBPointKey& key) {
  noteSubscription(mbOwnerId(owner), key, true, true);
  return subscription(key, [&](CommRTDevice& d) { d.SubscribeMBWrite(mbOwnerId(owner), key); });
}

RTStatus ControllerRTLocalImpl::UnsubscribeMBWrite(void* owner, MBPointKey key) {
  noteSubscription(mbOwnerId(owner), key, true, false);
  return subscription(key, [&](CommRTDevice& d) { d.UnsubscribeMBWrite(mbOwnerId(owner)); });
}

// A value is handed out only with a success.
RTStatus ControllerRTLocalImpl::GetMBValue(float& value, uint64_t& time, const MBPointKey& key) {
  return onPoint(key, [&](CommRTDevice& d) {
    int32_t raw = 0;
    RTStatus s = d.GetMBValue(key, raw, time);
    if (s.code == kRtSuccessInternal || s.IsOk()) value = static_cast<float>(raw);
    return dataStatus(s);
  });
}

RTStatus ControllerRTLocalImpl::SetMBValue(float value, const MBPointKey& key) {
  return onPoint(key, [&](CommRTDevice& d) { return dataStatus(d.SetMBValue(key, static_cast<int32_t>(value))); });
}

RTStatus ControllerRTLocalImpl::GetMBWriteState(float& value, uint64_t& time, const MBPointKey& key) {
  return onPoint(key, [&](CommRTDevice& d) {
    bool written = false;
    RTStatus s = d.GetMBWriteState(key, written, time);
    if (s.code == kRtSuccessInternal || s.IsOk()) value = written ? 1.0f : 0.0f;
    return dataStatus(s);
  });
}

// The controller's own device is always scanned; another device counts as
// scanned unless its scan mode is off, whatever its comm answered.
RTStatus ControllerRTLocalImpl::GetDevScanMode(int32_t address, int32_t& state) {
  state = 0;
  if (address == comms_.ownAddress.load()) {
    state = 2;
    return statusSuccess;
  }
  return onDevice(
      byDeviceAddress(address),
      [&](CommRTDevice& d) {
        int32_t mode = 0;
        d.GetDevScanMode(address, mode);
        state = mode == kScanModeOff ? 1 : 2;
        return statusSuccess;
      },
      statusSuccess);
}

MBResult* ControllerRTLocalImpl::DoTransaction(int32_t address, const uint8_t* pdu, int32_t length) {
  CommRequest req = byDeviceAddress(address);
  CommRTDevice* d = req.device();
  if (d == nullptr) return newMBResultError(req.status.text, kNetErrorState);
  return d->DoTransaction(address, pdu, length, true);
}

int32_t ControllerRTLocalImpl::FindBlock(const char* commName, int32_t address, const char* blockName) {
  CommRequest req = byDeviceName(commName);
  CommRTDevice* d = req.device();
  return d != nullptr ? d->FindBlock(address, blockName) : -1;
}
