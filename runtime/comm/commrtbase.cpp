// The device operations of every comm: a lookup, then the device's part or
// the controller command on the line.
#include "runtime/comm/commrtbase.h"

#include "runtime/commands/qvcommands.h"

RTStatus CommRTBase::withLine(LineCall) { return rtStatusNotImplemented; }

// Goes straight to the line without a device lookup, so nothing here requires the address to be a
// configured device. The lambda's deduced return type is a value, which keeps the answer valid
// after the local s is gone.
RTStatus CommRTBase::PreConfig(int32_t address, PreConfigRecord& record) {
  return withLine([&](qvNet& net) {
    RTStatus s;
    return cmdPreConfig(s, &net, address, record);
  });
}

// The new address comes first here, while the command takes the present address first. Both are
// int32_t, so a swapped pair would still compile.
RTStatus CommRTBase::ChangeAddress(int32_t newAddress, int32_t address) {
  return withLine([&](qvNet& net) {
    RTStatus s;
    return cmdAddressChange(s, &net, address, newAddress);
  });
}

RTStatus CommRTBase::ReadDevClock(DefCord cord, SYSTEMTIME& time) {
  return withLine([&](qvNet& net) {
    RTStatus s;
    return cmdReadClock(s, &net, cord.deviceAddress, time);
  });
}

// Only cord.deviceAddress is used, with no check here of the cord's level or of a device at that
// address. The hourly clock phase relies on this when it passes address 0.
RTStatus CommRTBase::WriteDevClock(DefCord cord, SYSTEMTIME time) {
  return withLine([&](qvNet& net) {
    RTStatus s;
    return cmdWriteClock(s, &net, cord.deviceAddress, time);
  });
}

RTStatus CommRTBase::ResetDevice(int32_t address) {
  return withLine([&](qvNet& net) {
    RTStatus s;
    return cmdDeviceReset(s, &net, address);
  });
}

RTStatus CommRTBase::IsDevDataReady(DefCord cord, bool& ready) {
  return withDevice(cord, DeviceAccess::kRead, [&](CommDevPart& d, qvNet*) { return d.IsDataReady(ready); });
}

RTStatus CommRTBase::RequestTempScan(DefCord cord) {
  return withDevice(cord, DeviceAccess::kRead, [](CommDevPart& d, qvNet*) { return d.RequestTempScan(); });
}

RTStatus CommRTBase::CancelTempScan(DefCord cord) {
  return withDevice(cord, DeviceAccess::kRead, [](CommDevPart& d, qvNet*) { return d.CancelTempScan(); });
}

RTStatus CommRTBase::GetBlkValue(DefCord cord, float& value, uint64_t& time) {
  return withDevice(cord, DeviceAccess::kRead,
                    [&](CommDevPart& d, qvNet*) { return d.GetBlkValue(cord, value, time); });
}

// net is the held line only under kWrite and only on a comm that has one, which is why the read
// operations leave that parameter unnamed.
RTStatus CommRTBase::SetBlkValue(DefCord cord, float value) {
  return withDevice(cord, DeviceAccess::kWrite,
                    [&](CommDevPart& d, qvNet* net) { return d.SetBlkValue(net, cord, value); });
}

RTStatus CommRTBase::WriteManOverride(DefCord cord, int32_t state) {
  return withDevice(cord, DeviceAccess::kWrite,
                    [&](CommDevPart& d, qvNet* net) { return d.WriteManOverride(net, cord, state); });
}

RTStatus CommRTBase::GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) {
  return withDevice(cord, DeviceAccess::kRead,
                    [&](CommDevPart& d, qvNet*) { return d.GetAutoManStates(cord, count, states); });
}

RTStatus CommRTBase::SaveNV(DefCord cord) {
  return withDevice(cord, DeviceAccess::kRead, [](CommDevPart& d, qvNet*) { return d.SaveNV(); });
}

RTStatus CommRTBase::ClearNV(DefCord cord) {
  return withDevice(cord, DeviceAccess::kRead, [](CommDevPart& d, qvNet*) { return d.ClearNV(); });
}

RTStatus CommRTBase::IsNVChanged(DefCord cord, bool& changed) {
  return withDevice(cord, DeviceAccess::kRead, [&](CommDevPart& d, qvNet*) { return d.IsNVChanged(changed); });
}

// Changes the scan mode yet asks only for kRead: the mode is set on the runtime part and the line
// is not used. SetScanMode gives no status, so reaching the device counts as success.
RTStatus CommRTBase::SetDevScanMode(DefCord cord, int32_t mode) {
  return withDevice(cord, DeviceAccess::kRead, [&](CommDevPart& d, qvNet*) {
    d.SetScanMode(mode);
    return rtStatusOk;
  });
}

RTStatus CommRTBase::ReadRegValue(int32_t address, int32_t reg, int16_t& value) {
  return withDeviceAt(address, DeviceAccess::kRead,
                      [&](CommDevPart& d, qvNet*) { return d.ReadRegValue(reg, value); });
}

RTStatus CommRTBase::WriteRegValue(int32_t address, int32_t reg, int16_t value) {
  return withDeviceAt(address, DeviceAccess::kWrite,
                      [&](CommDevPart& d, qvNet* net) { return d.WriteRegValue(net, reg, value); });
}

RTStatus CommRTBase::GetDevScanMode(int32_t address, int32_t& mode) {
  // kFind takes no reader slot on the device comm, so the mode can be asked for even while a
  // reconfiguration holds the configuration lock.
  return withDeviceAt(address, DeviceAccess::kFind, [&](CommDevPart& d, qvNet*) {
    mode = d.GetScanMode();
    return rtStatusOk;
  });
}

bool CommRTBase::HasDevice(int32_t address) {
  bool found = false;
  // The status can be dropped: the lambda runs only when the lookup succeeds, so found stays false
  // otherwise.
  withDeviceAt(address, DeviceAccess::kFind, [&](CommDevPart&, qvNet*) {
    found = true;
    return rtStatusOk;
  });
  return found;
}

int32_t CommRTBase::FindBlock(int32_t address, const char* name) {
  // Stays -1 when no device has this address; otherwise the part's own answer replaces it.
  int32_t index = -1;
  withDeviceAt(address, DeviceAccess::kFind, [&](CommDevPart& d, qvNet*) {
    index = d.FindBlock(name);
    return rtStatusOk;
  });
  return index;
}
