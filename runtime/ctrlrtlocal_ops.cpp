// The local controller runtime: device operations, each handed to the comm
// its lookup finds while the request holds a reader slot.
#include <algorithm>

#include "qvtoolslib/mbresult.h"
#include "runtime/ctrlrtlocal_impl.h"

// Meant for requests whose device() gave null, which has two causes. A comm that was found but has
// no device side gives "not implemented"; a comm that was not found gives the lookup's own status.
RTStatus ControllerRTLocalImpl::deviceRequestFailure(const CommRequest& req) const {
  return req.found() ? rtStatusNotImplemented : req.status;
}

RTStatus ControllerRTLocalImpl::DevGetPreconfig(DefCord cord, PreConfigRecord& out) {
  CommRequest req = byCord(cord);
  return req.found() ? req.comm->PreConfig(cord.deviceAddress, out) : req.status;
}

RTStatus ControllerRTLocalImpl::DevInitUpload(DefCord cord, AsyncProgressMonitor* monitor, HwProgBuf* program) {
  CommRequest req = byCord(cord);
  return req.found() ? req.comm->StartProgramUpload(cord.deviceAddress, monitor, program) : req.status;
}

RTStatus ControllerRTLocalImpl::DevInitFlash(DefCord cord, AsyncProgressMonitor* monitor, const uint8_t* blob,
                                             int32_t length) {
  CommRequest req = byCord(cord);
  return req.found() ? req.comm->StartDeviceFlash(cord.deviceAddress, monitor, blob, length) : req.status;
}

RTStatus ControllerRTLocalImpl::CancelFlash(DefCord cord) {
  CommRequest req = byCord(cord);
  // The cord only selects the comm here. No device address is passed on, so the cancel applies to
  // the comm as a whole.
  return req.found() ? req.comm->CancelFlash() : req.status;
}

// Success means only that the lookup found a comm; the comm itself is not asked anything. found is
// not written on failure, so the caller has to set it to false beforehand.
RTStatus ControllerRTLocalImpl::CommGetStatus(DefCord cord, bool& found) {
  CommRequest req = byCord(cord);
  if (!req.found()) return req.status;
  found = true;
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::CommScanIdent(DefCord cord, int32_t address, DeviceIdentRecord& out) {
  CommRequest req = byCord(cord);
  // The device to identify is the address argument. The cord's own device address plays no part
  // beyond the comm lookup.
  return req.found() ? req.comm->IdentScan(address, out) : req.status;
}

RTStatus ControllerRTLocalImpl::DevChangeAddress(DefCord cord, int32_t currentAddress) {
  CommRequest req = byDeviceName(cord.commName);
  CommRTDevice* d = req.device();
  // The cord's address goes first and currentAddress second. Both are plain integers, so the
  // compiler would not notice them being swapped.
  return d != nullptr ? d->ChangeAddress(cord.deviceAddress, currentAddress) : deviceRequestFailure(req);
}

RTStatus ControllerRTLocalImpl::SetScanMode(DefCord cord, int32_t mode, uint64_t expectedStamp, uint64_t newStamp) {
  CommRequest req = byDeviceName(cord.commName);
  CommRTDevice* d = req.device();
  if (d == nullptr) return deviceRequestFailure(req);
  // The stamp goes to the device before the mode. Both calls run under the one request, so no
  // reconfiguration can come between them and they reach the same device runtime.
  d->UpdateConfigStamp(expectedStamp, newStamp);
  return d->SetDevScanMode(cord, mode);
}

RTStatus ControllerRTLocalImpl::DevReadRTC(DefCord cord, SYSTEMTIME& out) {
  CommRequest req = byDeviceName(cord.commName);
  CommRTDevice* d = req.device();
  return d != nullptr ? d->ReadDevClock(cord, out) : deviceRequestFailure(req);
}

RTStatus ControllerRTLocalImpl::DevWriteRTC(DefCord cord, SYSTEMTIME clock) {
  CommRequest req = byDeviceName(cord.commName);
  CommRTDevice* d = req.device();
  return d != nullptr ? d->WriteDevClock(cord, clock) : deviceRequestFailure(req);
}

RTStatus ControllerRTLocalImpl::CommMBTransaction(DefCord cord, int32_t address, const uint8_t* pdu, int32_t length,
                                                  MBResult*& out, bool wait) {
  CommRequest req = byDeviceCord(cord);
  CommRTDevice* d = req.device();
  if (d == nullptr) return deviceRequestFailure(req);
  out = d->DoTransaction(address, pdu, length, wait);
  // Ok says that the transaction was handed to the device, not that it succeeded; its outcome has
  // to be read from out. When no device was found, out is left as the caller passed it.
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::CommSendReset(DefCord cord, int32_t address) {
  CommRequest req = byDeviceCord(cord);
  CommRTDevice* d = req.device();
  return d != nullptr ? d->ResetDevice(address) : deviceRequestFailure(req);
}

RTStatus ControllerRTLocalImpl::DevGetStatus(DefCord cord, bool& dataReady) {
  CommRequest req = byName(cord.commName);
  return req.found() ? req.comm->IsDevDataReady(cord, dataReady) : req.status;
}

RTStatus ControllerRTLocalImpl::RequestTempScan(DefCord cord) {
  CommRequest req = byName(cord.commName);
  return req.found() ? req.comm->RequestTempScan(cord) : req.status;
}

RTStatus ControllerRTLocalImpl::CancelTempScan(DefCord cord) {
  CommRequest req = byName(cord.commName);
  return req.found() ? req.comm->CancelTempScan(cord) : req.status;
}

RTStatus ControllerRTLocalImpl::DevGetV(DefCord cord, float& value) {
  CommRequest req = byName(cord.commName);
  // The comm call always delivers a time as well, which this operation has no use for. It is the
  // same call the data interface's GetBlkValue makes, but the status is returned unconverted,
  // which is why the bulk operations can test it with IsOk.
  uint64_t discarded = 0;
  return req.found() ? req.comm->GetBlkValue(cord, value, discarded) : req.status;
}

RTStatus ControllerRTLocalImpl::DevSetV(DefCord cord, float value) {
  CommRequest req = byName(cord.commName);
  return req.found() ? req.comm->SetBlkValue(cord, value) : req.status;
}

RTStatus ControllerRTLocalImpl::DevSetBlkAutoManV(DefCord cord, uint8_t mode) {
  CommRequest req = byName(cord.commName);
  return req.found() ? req.comm->WriteManOverride(cord, mode) : req.status;
}

RTStatus ControllerRTLocalImpl::DevGetBlukAutoManV(DefCord cord, int32_t& count, std::vector<uint8_t>& states) {
  CommRequest req = byName(cord.commName);
  return req.found() ? req.comm->GetAutoManStates(cord, count, states) : req.status;
}

RTStatus ControllerRTLocalImpl::DevSaveNV(DefCord cord) {
  CommRequest req = byName(cord.commName);
  return req.found() ? req.comm->SaveNV(cord) : req.status;
}

RTStatus ControllerRTLocalImpl::DevClearNV(DefCord cord) {
  CommRequest req = byName(cord.commName);
  return req.found() ? req.comm->ClearNV(cord) : req.status;
}

RTStatus ControllerRTLocalImpl::IsNVChanged(DefCord cord, bool& changed) {
  CommRequest req = byName(cord.commName);
  return req.found() ? req.comm->IsNVChanged(cord, changed) : req.status;
}

// Bulk operations: one DevGetV/DevSetV per entry, each with its own slot.

RTStatus ControllerRTLocalImpl::DevGetVs(const std::vector<DefCord>& cords, std::vector<float>& values) {
  // The result has exactly one entry per cord, in the same order, whatever the vector held before.
  values.resize(cords.size());
  for (size_t i = 0; i < cords.size(); ++i) {
    float v = kMissingValue;
    // The status decides, not v, because a failed read might have changed v. One failure does not
    // stop the rest: with three cords of which the second fails, the result is first value,
    // kMissingValue, third value, and the call still returns Ok.
    values[i] = DevGetV(cords[i], v).IsOk() ? v : kMissingValue;
  }
  return rtStatusOk;
}

RTStatus ControllerRTLocalImpl::DevGetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t& count,
                                            std::vector<float>& values) {
  // Set before the first read, so after an early return it still tells how many were asked for,
  // not how many were read.
  count = static_cast<int32_t>(indexes.size());
  // The vector only grows. With 3 indexes and a vector of 8, the size stays 8 and entries 3 to 7
  // keep their old contents, so callers should go by count and not by size().
  if (values.size() < indexes.size()) values.resize(indexes.size(), 0.0f);
  for (size_t i = 0; i < indexes.size(); ++i) {
    DefCord block = cord;
    // Comm, device address and stamp come from the caller's cord; level and index are overwritten
    // on a copy, so each entry addresses a block by its index.
    block.level = 4;
    block.blockIndex = indexes[i];
    float v = 0.0f;
    RTStatus s = DevGetV(block, v);
    // Unlike DevGetVs, the first failure ends the read. For indexes 5, 6, 7 with 6 failing,
    // values[0] holds the value of block 5, while values[1] and values[2] stay as they were, or 0
    // if the resize added them.
    if (!s.IsOk()) return s;
    values[i] = v;
  }
  return rtStatusOk;
}

// Fewer values than indexes are refused before anything is written.
RTStatus ControllerRTLocalImpl::DevSetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t valueCount,
                                            const std::vector<float>& values) {
  size_t given = 0;
  // The loop below runs over indexes and reads values[i] without a check of its own, so it depends
  // on this one having passed.
  const RTStatus counted = checkBulkValueCount(indexes, valueCount, values, given);
  if (!counted.IsOk()) return counted;
  for (size_t i = 0; i < indexes.size(); ++i) {
    DefCord block = cord;
    block.level = 4;
    block.blockIndex = indexes[i];
    // Entries written before a failure stay written; nothing is rolled back. Since the reader slot
    // is released between entries, a reconfiguration may also take place halfway through the list.
    RTStatus s = DevSetV(block, values[i]);
    if (!s.IsOk()) return s;
  }
  return rtStatusOk;
}
