/*
 * Builds scan lines from a comm's devices or from a typed address range, then turns a line into
 * its text and picture index. Device type, picture and list title go through lineDevice, which
 * finds the project device by address each time; where it finds none, the type comes from the
 * scanned ident. A null comm is accepted throughout and means no project devices. Lines are read
 * without being changed except by lineImage, which updates the model code.
 */
#include "Quorvel/scanlist/scanlist.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "model/commdef.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/oemconfig.h"
#include "qvtoolslib/tokens.h"
#include "runtime/nvlist.h"

const char* const kScanColumnTitles[kScanColumnCount] = {"Address", "Model ", "Project ", "Device   ",
                                                         "Status ", "Firmware", "Non-Volatiles"};
// Indexed by the result of scanImageIndex, so the order here and the numbers in its table must
// change together.
const int32_t kScanImageIcons[kScanImageCount] = {2053, 2050, 2051, 2052, 2086, 2087, 2088, 2082, 2083, 2084,
                                                  2093, 2094, 2095, 2096, 2099, 2097, 2114, 2113, 2112};

const char* scanStatusText(int32_t status) {
  static const char* const texts[] = {"", "N/C", "On-Line", "In-Sync", "On-Scan"};
  // The upper bound is the last state, so a state added after it needs both a text and a new
  // bound.
  return status >= 0 && status <= kScanOnScan ? texts[status] : "";
}

DeviceDef* lineDevice(CommDef* comm, const ScanListEntry& line) {
  if (comm == nullptr || !line.inProject) return nullptr;
  // Looked up afresh because positions shift when devices are removed; a negative index means the
  // address is no longer on the comm.
  int32_t index = comm->indexOfAddress(line.address);
  return index < 0 ? nullptr : comm->getDeviceAt(index);
}

std::vector<int32_t> scanRangeAddresses(const char* text) {
  std::vector<int32_t> out;
  if (text != nullptr) splitToList(out, text);
  return out;
}

ScanList projectScanLines(CommDef* comm) {
  ScanList lines;
  if (comm == nullptr) return lines;
  for (int32_t i = 0; i < comm->deviceCount(); ++i) {
    ScanListEntry line;
    line.address = comm->getDeviceAt(i)->getAddress();
    line.inProject = true;
    lines.push_back(line);
  }
  return lines;
}

ScanList rangeScanLines(CommDef* comm, const char* text) {
  ScanList lines;
  for (int32_t address : scanRangeAddresses(text)) {
    ScanListEntry line;
    line.address = address;
    // Fixed when the line is built: for "1-3" with a device at 2 alone, the three lines get false,
    // true, false.
    line.inProject = comm != nullptr && comm->indexOfAddress(address) >= 0;
    lines.push_back(line);
  }
  return lines;
}

int32_t lineDevType(CommDef* comm, const ScanListEntry& line) {
  DeviceDef* device = lineDevice(comm, line);
  // The project's type wins over what the device answered: a type 17 device that answered model 51
  // stays 17, while without a project device model 51 gives type 19.
  return device != nullptr ? device->getDevType() : devTypeOfModel(line.ident.model);
}

// Columns: category 0, type 8, 15, 17 or 19, 18, generic (21 or category
// 2), other; rows: in the project not connected, in the project, not in the
// project (not connected is always 0).
int32_t scanImageIndex(bool inProject, int32_t status, int32_t devType) {
  static const int32_t images[3][7] = {{9, 3, 12, 15, 12, 18, 6}, {8, 2, 11, 14, 5, 17, 5}, {7, 1, 10, 13, 4, 16, 4}};
  bool notConnected = status == kScanNotConnected;
  // Has to come before the row is chosen, since row 2 would show a silent device outside the
  // project as one that answered.
  if (!inProject && notConnected) return 0;
  int32_t category = devCategory(devType);
  int32_t column = 6;
  // The order decides: category 0 wins over the type tests, and those win over category 2. What
  // matches nothing keeps column 6.
  if (category == 0) column = 0;
  else if (devType == 8) column = 1;
  else if (devType == 15) column = 2;
  else if (devType == 17 || devType == 19) column = 3;
  else if (devType == 18) column = 4;
  else if (devType == kGenericModbusType || category == 2) column = 5;
  // A line not yet scanned shares the row of those that answered. Type 17 in the project and
  // on-line takes row 1, column 3, picture 14.
  int32_t row = !inProject ? 2 : (notConnected ? 0 : 1);
  return images[row][column];
}

int32_t lineImage(CommDef* comm, ScanListEntry& line) {
  DeviceDef* device = lineDevice(comm, line);
  // Overwrites the model the device reported, so later readers of ident.model, such as
  // firmwareGroups, see the project's model.
  if (device != nullptr) line.ident.model = devModelCode(device->getDevType());
  // Passes the device found now instead of line.inProject, so a line whose device was deleted gets
  // the picture of one outside the project.
  return scanImageIndex(device != nullptr, line.status, lineDevType(comm, line));
}

std::string nvListTitle(DeviceDef* device) {
  if (device == nullptr) return std::string();
  int32_t size = 0;
  const uint8_t* data = device->getAux("NVInfo", size);
  if (data == nullptr || size <= 0) return std::string();
  std::unique_ptr<NonVolatileReader> reader(CreateNonVolatileReader(data, size));
  std::string title = reader->GetTitle();
  return title.substr(0, 39);
}

namespace {

// A fixed-size text of the ident record, which need not end in a NUL.
std::string identText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Even an empty column leaves a tab and a blank, which keeps the later columns in place.
void addColumn(std::string& text, const std::string& column) {
  text += '\t';
  text += column;
  text += ' ';
}

}  // namespace

std::string lineText(CommDef* comm, const ScanListEntry& line) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " (%03d)", line.address);
  std::string text = buffer;
  bool notConnected = line.status == kScanNotConnected;
  addColumn(text, notConnected ? "" : deviceTypeName(lineDevType(comm, line), true));
  addColumn(text, identText(line.ident.text1, sizeof line.ident.text1));
  addColumn(text, identText(line.ident.text2, sizeof line.ident.text2));
  // The transport's reason is shown just for a line that is not connected; a silent device has no
  // such text and reads plain "N/C".
  addColumn(text, notConnected && !line.portError.empty() ? "N/C (" + line.portError + ")"
                                                           : std::string(scanStatusText(line.status)));
  // The minor number is padded to two digits, so 2 and 5 read "2.05" and differ from 2 and 50.
  std::snprintf(buffer, sizeof buffer, "%d.%02d", line.ident.versionMajor, line.ident.versionMinor);
  addColumn(text, notConnected ? "  " : buffer);
  // Appended by hand because the last column takes no trailing blank.
  text += '\t';
  text += nvListTitle(lineDevice(comm, line));
  return text;
}
