// The batch operations over the scan list's lines and the rules of the
// commands that act on the selected lines without stepping.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Quorvel/scanlist/scanlist.h"

// Batch operations 0..7, the number passed to every step.
enum ScanOperation : int32_t {
  kScanOpScan = 0,     // every line
  kScanOpRescan = 1,   // the others: the selected lines
  kScanOpReadNV = 2,
  kScanOpWriteNV = 3,
  kScanOpReset = 4,
  kScanOpAdd = 5,
  kScanOpScanMode = 6,
  kScanOpClearNV = 7,
};
constexpr int32_t kScanOpCount = 8;

// The scanning form's caption of an operation; "" outside 0..7.
const char* scanOperationTitle(int32_t op);
// The operation a command of the comm pane starts; -1 for other ids.
int32_t scanOperationOfCommand(int32_t id);
// "AUTO", "ON", "OFF" for 0..2; "" otherwise.
const char* scanModeName(int32_t mode);

// The first selected line; -1 when none is.
int32_t firstSelectedLine(const ScanList& lines);
// The line after `index` that the operation visits: the next one for
// operation 0, else the next selected one; lines.size() when none is left.
int32_t nextBatchLine(const ScanList& lines, int32_t op, int32_t index);

// Device types with a real-time clock.
bool deviceTypeHasClock(int32_t devType);
// Set Clock: the addresses of the selected lines with a project device
// whose type (from the line's model code) has a clock.
std::vector<int32_t> clockLineAddresses(CommDef* comm, const ScanList& lines);
// The project devices of the selected lines, in line order (the uploads).
std::vector<DeviceDef*> selectedDevices(CommDef* comm, const ScanList& lines);

// Update Firmware: selected lines with a project device grouped by the
// ident's model code, in order of first appearance.
struct FirmwareGroup {
  uint8_t model = 0;
  std::vector<int32_t> addresses;  // in line order
  std::string text;                // filled by the flashing form
};
std::vector<FirmwareGroup> firmwareGroups(CommDef* comm, const ScanList& lines);

// The name a device added from a line gets: the ident's device name, "IO"
// when that is blank (empty or only " ,\t\n\r").
std::string addedDeviceName(const DeviceIdentRecord& ident);
