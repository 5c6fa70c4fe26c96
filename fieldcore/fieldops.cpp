/*
 * Holds decisions the forms need as plain functions: OEM text is laid over built-in lists, a
 * dialog's offset is computed and a rate change comes down to success or an error text. DeviceRun
 * is the part that keeps state between calls. After start(), next() hands out the current address
 * without moving on, so advance() has to be called between two devices. The run ends when next()
 * finds the list used up, or through abort() or finish().
 */
#include "fieldcore/fieldops.h"

#include <cstring>

#include "model/devicerules.h"
#include "model/devmodels.h"
#include "model/oemconfig.h"
#include "model/oemlists.h"
#include "fieldcore/progfile.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/lognamemgr.h"
#include "qvtoolslib/textutil.h"
#include "runtime/devcommands.h"

namespace {

constexpr int32_t kEdgeGap = 10;
constexpr int32_t kFirstModelId = 3;
constexpr int32_t kLastModelId = 23;

}  // namespace

UploadOem::UploadOem() {
  // The compiled defaults of the suite's OEM record: no OEM text of the
  // workbench is ever applied in this program.
  const OemSettings& builtIn = oemSettings();
  for (int32_t m = 0; m < kOemModelCount; ++m) {
    shortHwCoreNames.emplace_back(builtIn.shortHwCoreNames[m]);
    hexFileSearch.emplace_back(builtIn.hexFileSearchStr[m]);
  }
}

const char* const kBaudRateTexts[kBaudRateCount] = {"9600", "19200", "38400", "57600", "115000"};

void readUploadOem(const char* text, UploadOem& oem) {
  CountedPtr<LogNameMgr> table(newLogNameMgr(text != nullptr ? text : ""));
  // Without a table nothing in oem is touched, so the built-in lists and name stand.
  if (table.isEmpty()) return;
  // A list replaces the whole table, however many entries it has.
  std::vector<std::string> names = readOemList(table->Lookup("ShortHwCoreNames"), OemListSplit::kSeparators);
  if (!names.empty()) oem.shortHwCoreNames = std::move(names);
  std::vector<std::string> search = readOemList(table->Lookup("HexFileSearchStr"), OemListSplit::kSeparators);
  if (!search.empty()) oem.hexFileSearch = std::move(search);
  const char* app = table->Lookup("ApplicationName");
  // isSeparatorsOnly() is true for null as well, so the string is not built from a missing key's
  // null.
  if (!isSeparatorsOnly(app)) oem.applicationName = std::string(app).substr(0, kOemEntryMax);
}

int32_t errorDialogOffset(int32_t parent, int32_t own) {
  int32_t offset = parent / 2 - own / 2;
  // The order of the two limits matters: the far edge has the last word. Parent 400 and own 100
  // give 150; parent 105 and own 100 give 2, raised to 10, then lowered to 5.
  if (offset <= kEdgeGap) offset = kEdgeGap;
  if (offset > parent - own) offset = parent - own;
  return offset;
}

void DeviceRun::start(std::vector<int32_t> selected) {
  selected_ = std::move(selected);
  index_ = 0;
  running_ = true;
}

bool DeviceRun::next(int32_t& address) {
  if (!running_) return false;
  // An empty selection ends here at the first call, after which abort() finds no run to stop.
  if (index_ >= count()) {
    running_ = false;
    return false;
  }
  address = selected_[static_cast<size_t>(index_)];
  return true;
}

bool DeviceRun::abort() {
  if (!running_) return false;
  running_ = false;
  return true;
}

bool setDeviceBaudRate(qvNet* net, int32_t address, int32_t port, int32_t rateIndex, std::string& error) {
  RTStatus status;
  if (cmdSetBaudRate(status, net, address, port, rateIndex, BaudRateReset::kPlainRequest).IsOk()) return true;
  error = status.text;
  return false;
}

bool addressChangeValid(int32_t current, int32_t next) {
  return isDeviceAddress(current) && isDeviceAddress(next) && current != next;
}

std::string scanLineText(int32_t address, const DeviceIdentRecord& ident, const std::vector<std::string>& models) {
  const int32_t type = devTypeOfModel(ident.model);
  std::string model = "Unknown Device";
  // The list comes from the caller and may be shorter than the range of models, so its size is
  // checked besides the range.
  if (type >= kFirstModelId && type <= kLastModelId && static_cast<size_t>(type) < models.size())
    model = models[static_cast<size_t>(type)];
  // One zeroed byte more than the field, so a text that fills text1 completely still ends in a
  // null.
  char project[sizeof ident.text1 + 1] = {};
  std::memcpy(project, ident.text1, sizeof ident.text1);
  char line[512];
  // Major and minor version share one number: 2 and 5 print as V205.
  formatToBuffer(line, sizeof line, "Device(%d) \t%s-V%d \tProg:%s \tS/N:%u", static_cast<int>(address), model.c_str(),
                 ident.versionMajor * 100 + ident.versionMinor, project, ident.word0);
  return line;
}
