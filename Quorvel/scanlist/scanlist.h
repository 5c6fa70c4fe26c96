// The comm pane's device scan list without its window: the lines, the states
// a scanned device can be in, the address list of a typed scan range, each
// line's text and picture, and the rules by which the batch operations pick
// their lines. A line keeps only its address (and whether the comm had a
// device there when the list was built); its project device is looked up on
// the comm at every use, so a deleted device or a closed project leaves no
// line pointing at it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/devrecords.h"

class CommDef;
class DeviceDef;

// The states of a line.
enum ScanLineStatus : int32_t {
  kScanNotScanned = 0,
  kScanNotConnected = 1,  // "N/C"
  kScanOnLine = 2,
  kScanInSync = 3,
  kScanOnScan = 4,  // in sync and scanned by the runtime
};
// "", "N/C", "On-Line", "In-Sync", "On-Scan"; "" outside 0..4.
const char* scanStatusText(int32_t status);

// The list view's columns, their titles with their trailing blanks.
constexpr int32_t kScanColumnCount = 7;
extern const char* const kScanColumnTitles[kScanColumnCount];
// Image index 0..18 to the icon's resource id.
constexpr int32_t kScanImageCount = 19;
extern const int32_t kScanImageIcons[kScanImageCount];
// The generic Modbus device type, which has no ident scan.
constexpr int32_t kGenericModbusType = 21;

struct ScanListEntry {
  DeviceIdentRecord ident;  // of the last ident scan; all zero until then
  int32_t status = kScanNotScanned;
  // The comm had a device at the address when the list was built; a device
  // added later (Add to Project) counts only once the list is built again.
  bool inProject = false;
  bool selected = false;
  // The last scan read the device's identification: ident holds what the
  // device said of itself, not the zeros of a device that never answered it.
  bool identified = false;
  int32_t address = 0;
  // The transport's text when the last scan's request could not go out
  // (the port does not open): such a line is "N/C" with the reason, unlike
  // a device that is silent.
  std::string portError;
};
using ScanList = std::vector<ScanListEntry>;

// The line's project device on the comm, or null (no comm, not in the
// project when built, or no device at the address any more).
DeviceDef* lineDevice(CommDef* comm, const ScanListEntry& line);

// The addresses of a scan range text: comma-separated numbers and ranges
// ("1-3" or "7:8"), each once, in order of first mention; fields that are 0
// or no number, and ranges that end at 0 or below their start, add nothing.
std::vector<int32_t> scanRangeAddresses(const char* text);
// One line for each device of the comm, in the comm's order.
ScanList projectScanLines(CommDef* comm);
// One line for each address of the range text.
ScanList rangeScanLines(CommDef* comm, const char* text);

// The project device's type, else the type of the ident's model code.
int32_t lineDevType(CommDef* comm, const ScanListEntry& line);
// The picture of a line from its device type and category (devCategory).
int32_t scanImageIndex(bool inProject, int32_t status, int32_t devType);
// The picture of a line; a line with a project device first takes the model
// code of the device's type into its ident.
int32_t lineImage(CommDef* comm, ScanListEntry& line);
// The title of a device's stored non-volatile list, at most 39 characters;
// empty without a device or list.
std::string nvListTitle(DeviceDef* device);
// The list view's text of a line: " (%03d)", then tab-separated columns.
std::string lineText(CommDef* comm, const ScanListEntry& line);
