/*
 * Ties the comm pane's commands to batch operations and decides which scan lines they act on. A
 * command id becomes an operation number, which selects the caption and steers nextBatchLine from
 * one line to the next until it returns the line count. The other selections gather addresses,
 * devices or firmware groups in one pass, in line order. No state is kept between calls.
 */
#include "Quorvel/scanlist/scanops.h"

#include <cstring>

#include "model/commdef.h"
#include "model/devmodels.h"

namespace {

// A row's position is its operation number, so the rows must stay in the order of ScanOperation.
struct OperationRow {
  int32_t command;  // the comm pane's button that starts it
  const char* title;
};
const OperationRow kOperationRows[kScanOpCount] = {
    {1191, "Scanning devices ..."},
    {1162, "Scanning devices ..."},
    {1190, "Reading Non-Volatiles from devices ..."},
    {1189, "Writing Non-Volatiles to devices ..."},
    {1157, "Resetting devices ..."},
    {1004, "Adding devices ..."},
    {1014, "Setting devices scan mode..."},
    {1196, "Clear Non-Volatiles to devices ..."},
};
// "Scan Range" also starts operation 0.
constexpr int32_t kScanRangeCommand = 1023;

}  // namespace

const char* scanOperationTitle(int32_t op) { return op >= 0 && op < kScanOpCount ? kOperationRows[op].title : ""; }

int32_t scanOperationOfCommand(int32_t id) {
  // This command has no row of its own, so the search below would answer -1 for it.
  if (id == kScanRangeCommand) return kScanOpScan;
  for (int32_t op = 0; op < kScanOpCount; ++op) {
    if (kOperationRows[op].command == id) return op;
  }
  return -1;
}

const char* scanModeName(int32_t mode) {
  static const char* const names[] = {"AUTO", "ON", "OFF"};
  return mode >= 0 && mode <= 2 ? names[mode] : "";
}

int32_t firstSelectedLine(const ScanList& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].selected) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t nextBatchLine(const ScanList& lines, int32_t op, int32_t index) {
  int32_t count = static_cast<int32_t>(lines.size());
  int32_t next = index < 0 ? 0 : index + 1;
  if (op == kScanOpScan) return next < count ? next : count;
  while (next < count && !lines[next].selected) ++next;
  // An index already past the end also gives the count: with 3 lines, index 10 returns 3.
  return next < count ? next : count;
}

// Type 16 lies between the accepted ones and is left out.
bool deviceTypeHasClock(int32_t devType) { return devType == 14 || devType == 15 || (devType >= 17 && devType <= 22); }

std::vector<int32_t> clockLineAddresses(CommDef* comm, const ScanList& lines) {
  std::vector<int32_t> out;
  for (const ScanListEntry& line : lines) {
    // The project device must exist, but the type tested comes from ident.model, which lineImage
    // sets to the project's model code.
    if (line.selected && lineDevice(comm, line) != nullptr && deviceTypeHasClock(devTypeOfModel(line.ident.model))) {
      out.push_back(line.address);
    }
  }
  return out;
}

std::vector<DeviceDef*> selectedDevices(CommDef* comm, const ScanList& lines) {
  std::vector<DeviceDef*> out;
  for (const ScanListEntry& line : lines) {
    // The pointers are borrowed from the comm and must not be kept past a device's removal.
    DeviceDef* device = line.selected ? lineDevice(comm, line) : nullptr;
    if (device != nullptr) out.push_back(device);
  }
  return out;
}

std::vector<FirmwareGroup> firmwareGroups(CommDef* comm, const ScanList& lines) {
  std::vector<FirmwareGroup> groups;
  for (const ScanListEntry& line : lines) {
    if (!line.selected || lineDevice(comm, line) == nullptr) continue;
    FirmwareGroup* group = nullptr;
    for (FirmwareGroup& g : groups) {
      // Models are unique among the groups, so at most one matches even though the loop runs on.
      if (g.model == line.ident.model) group = &g;
    }
    if (group == nullptr) {
      groups.push_back(FirmwareGroup{line.ident.model, {}, {}});
      // Taken after push_back, which may move the groups in memory. Models 15, 51, 15 at addresses
      // 3, 4, 9 give 15 with 3 and 9, then 51 with 4.
      group = &groups.back();
    }
    group->addresses.push_back(line.address);
  }
  return groups;
}

std::string addedDeviceName(const DeviceIdentRecord& ident) {
  std::string name(ident.text2, strnlen(ident.text2, sizeof ident.text2));
  // The blank test does not trim: a name with other characters keeps its outer blanks.
  if (name.find_first_not_of(" ,\t\n\r") == std::string::npos) return "IO";
  return name;
}
