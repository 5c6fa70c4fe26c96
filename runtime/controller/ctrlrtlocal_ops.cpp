// The local controller runtime: device operations, each handed to the comm
// its lookup finds while the request holds a reader slot.
#include <algorithm>

#include "qvtoolslib/mbresult.h"
#include "runtime/controller/ctrlrtlocal_impl.h"

// Routes each device operation to a comm found by the cord's name or by the whole cord, and
// returns that comm's status unchanged. Operations open to all kinds of comm go through onComm;
// those that need a device comm go through onDevice, which answers rtStatusNotImplemented for
// another kind. The request is a temporary that lives until the full expression ends, so its
// reader slot covers the call on the comm. The bulk operations loop over DevGetV and DevSetV
// instead, so the slot is given back between entries.
RTStatus ControllerRTLocalImpl::DevGetPreconfig(DefCord cord, PreConfigRecord& out) {
  return onComm(byCord(cord), [&](CommRT& c) { return c.PreConfig(cord.deviceAddress, out); });
}

RTStatus ControllerRTLocalImpl::DevInitUpload(DefCord cord, AsyncProgressMonitor* monitor, HwProgBuf* program) {
  return onComm(byCord(cord), [&](CommRT& c) { return c.StartProgramUpload(cord.deviceAddress, monitor, program); });
}

RTStatus ControllerRTLocalImpl::DevInitFlash(DefCord cord, AsyncProgressMonitor* monitor, const uint8_t* blob,
                                             int32_t length) {
  return onComm(byCord(cord),
                [&](CommRT& c) { return c.StartDeviceFlash(cord.deviceAddress, monitor, blob, length); });
}

RTStatus ControllerRTLocalImpl::CancelFlash(DefCord cord) {
  return onComm(byCord(cord), [](CommRT& c) { return c.CancelFlash(); });
}

RTStatus ControllerRTLocalImpl::CommGetStatus(DefCord cord, bool& found) {
  return onComm(byCord(cord), [&](CommRT&) {
    // Reaching the lambda is the whole answer: a failed lookup returns its status and leaves found
    // as the caller set it.
    found = true;
    return rtStatusOk;
  });
}

RTStatus ControllerRTLocalImpl::CommScanIdent(DefCord cord, int32_t address, DeviceIdentRecord& out) {
  // The cord only selects the comm; the address scanned is the separate argument.
  return onComm(byCord(cord), [&](CommRT& c) { return c.IdentScan(address, out); });
}

RTStatus ControllerRTLocalImpl::DevChangeAddress(DefCord cord, int32_t currentAddress) {
  // The cord's device address goes first and currentAddress second; both are integers, so a swap
  // would compile unnoticed.
  return onDevice(byDeviceName(cord.commName),
                  [&](CommRTDevice& d) { return d.ChangeAddress(cord.deviceAddress, currentAddress); });
}

RTStatus ControllerRTLocalImpl::SetScanMode(DefCord cord, int32_t mode, uint64_t expectedStamp, uint64_t newStamp) {
  return onDevice(byDeviceName(cord.commName), [&](CommRTDevice& d) {
    // The stamp is updated before the mode is set, and whatever SetDevScanMode then answers.
    d.UpdateConfigStamp(expectedStamp, newStamp);
    return d.SetDevScanMode(cord, mode);
  });
}

RTStatus ControllerRTLocalImpl::DevReadRTC(DefCord cord, SYSTEMTIME& out) {
  return onDevice(byDeviceName(cord.commName), [&](CommRTDevice& d) { return d.ReadDevClock(cord, out); });
}

RTStatus ControllerRTLocalImpl::DevWriteRTC(DefCord cord, SYSTEMTIME clock) {
  return onDevice(byDeviceName(cord.commName), [&](CommRTDevice& d) { return d.WriteDevClock(cord, clock); });
}

RTStatus ControllerRTLocalImpl::CommMBTransaction(DefCord cord, int32_t address, const uint8_t* pdu, int32_t length,
                                                  MBResult*& out, bool wait) {
  return onDevice(byDeviceCord(cord), [&](CommRTDevice& d) {
    // rtStatusOk says only that a device comm took the transaction; what came of it is in out.
    // When the lookup fails or the comm is of another kind, out is not touched.
    out = d.DoTransaction(address, pdu, length, wait);
    return rtStatusOk;
  });
}

RTStatus ControllerRTLocalImpl::CommSendReset(DefCord cord, int32_t address) {
  // The device reset is the one at the address argument, not the one in the cord.
  return onDevice(byDeviceCord(cord), [&](CommRTDevice& d) { return d.ResetDevice(address); });
}

RTStatus ControllerRTLocalImpl::DevGetStatus(DefCord cord, bool& dataReady) {
  // dataReady stays as the caller set it when no comm of that name is found.
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.IsDevDataReady(cord, dataReady); });
}

RTStatus ControllerRTLocalImpl::RequestTempScan(DefCord cord) {
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.RequestTempScan(cord); });
}

RTStatus ControllerRTLocalImpl::CancelTempScan(DefCord cord) {
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.CancelTempScan(cord); });
}

RTStatus ControllerRTLocalImpl::DevGetV(DefCord cord, float& value) {
  // GetBlkValue also delivers a time, which this call has no way to return.
  uint64_t discarded = 0;
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.GetBlkValue(cord, value, discarded); });
}

RTStatus ControllerRTLocalImpl::DevSetV(DefCord cord, float value) {
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.SetBlkValue(cord, value); });
}

RTStatus ControllerRTLocalImpl::DevSetBlkAutoManV(DefCord cord, uint8_t mode) {
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.WriteManOverride(cord, mode); });
}

RTStatus ControllerRTLocalImpl::DevGetBlukAutoManV(DefCord cord, int32_t& count, std::vector<uint8_t>& states) {
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.GetAutoManStates(cord, count, states); });
}

RTStatus ControllerRTLocalImpl::DevSaveNV(DefCord cord) {
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.SaveNV(cord); });
}

RTStatus ControllerRTLocalImpl::DevClearNV(DefCord cord) {
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.ClearNV(cord); });
}

RTStatus ControllerRTLocalImpl::IsNVChanged(DefCord cord, bool& changed) {
  // CtrlGetStatus calls this too, with a cord that carries only the internal comm's name.
  return onComm(byName(cord.commName), [&](CommRT& c) { return c.IsNVChanged(cord, changed); });
}

// Bulk operations: one DevGetV/DevSetV per entry, each with its own slot.

RTStatus ControllerRTLocalImpl::DevGetVs(const std::vector<DefCord>& cords, std::vector<float>& values) {
  // One value per cord, in the same order, whatever size the caller's vector had.
  values.resize(cords.size());
  for (size_t i = 0; i < cords.size(); ++i) {
    float v = kMissingValue;
    // A failed read does not end the loop: if the second of three cords fails, the result is its
    // neighbours' values with kMissingValue between them. The call itself still answers
    // rtStatusOk, so callers must look at the entries. v is used only on success, as a failing
    // comm may have written to it.
    values[i] = DevGetV(cords[i], v).IsOk() ? v : kMissingValue;
  }
  return rtStatusOk;
}

namespace {

// The cord of one block of the cord's device.
DefCord blockOf(DefCord cord, int32_t index) {
  // cord is a by-value copy, so the caller's cord keeps its level and index for the next block.
  cord.level = kCordBlock;
  cord.blockIndex = index;
  return cord;
}

}  // namespace

RTStatus ControllerRTLocalImpl::DevGetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t& count,
                                            std::vector<float>& values) {
  // Set before any read, so after a failure it still gives the number asked for, not the number
  // read.
  count = static_cast<int32_t>(indexes.size());
  // The vector only grows. With 3 indexes and 5 values, entries 3 and 4 keep their old contents,
  // and count tells the caller where the answers end.
  if (values.size() < indexes.size()) values.resize(indexes.size(), 0.0f);
  for (size_t i = 0; i < indexes.size(); ++i) {
    float v = 0.0f;
    RTStatus s = DevGetV(blockOf(cord, indexes[i]), v);
    // Unlike DevGetVs, the first failure ends the call; the values read before it stay in place.
    if (!s.IsOk()) return s;
    values[i] = v;
  }
  return rtStatusOk;
}

// Fewer values than indexes are refused before anything is written.
RTStatus ControllerRTLocalImpl::DevSetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t valueCount,
                                            const std::vector<float>& values) {
  size_t given = 0;
  // The loop below indexes values by the position in indexes, so it relies on this check for its
  // bounds.
  const RTStatus counted = checkBulkValueCount(indexes, valueCount, values, given);
  if (!counted.IsOk()) return counted;
  for (size_t i = 0; i < indexes.size(); ++i) {
    RTStatus s = DevSetV(blockOf(cord, indexes[i]), values[i]);
    // Nothing is rolled back: for blocks 4, 5 and 6 with a failure at 5, block 4 keeps its new
    // value and 6 is never tried.
    if (!s.IsOk()) return s;
  }
  return rtStatusOk;
}
