#include "fieldcore/fieldops.h"

#include <cstring>
#include <memory>

#include "model/devmodels.h"
#include "model/oemconfig.h"
#include "fieldcore/progfile.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/lognamemgr.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/textutil.h"
#include "runtime/qvnet.h"

namespace {

constexpr int32_t kEdgeGap = 10;
constexpr int32_t kParamModeTimeoutMs = 1000;
constexpr int32_t kFirstModelId = 3;
constexpr int32_t kLastModelId = 23;

bool isOemSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

// One request; false with the result's text unless its state is 1.
bool baudRequest(qvNet* net, int32_t address, const std::vector<uint8_t>& pdu, int32_t timeoutMs,
                 std::string& error) {
  std::unique_ptr<MBResult> result(qvNet::Request(net, static_cast<uint8_t>(address), pdu.data(),
                                                  static_cast<int32_t>(pdu.size()), true, timeoutMs));
  if (result && result->GetState() == 1) return true;
  error = result ? std::string(result->GetErrorText()).substr(0, 255) : "No reply";
  return false;
}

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

std::vector<std::string> splitOemList(const char* value) {
  std::vector<std::string> list;
  std::string entry;
  for (const char* p = value; p != nullptr && *p != '\0'; ++p) {
    if (!isOemSeparator(*p)) {
      if (entry.size() < 255) entry += *p;
      continue;
    }
    if (!entry.empty()) list.push_back(entry);
    entry.clear();
  }
  if (!entry.empty()) list.push_back(entry);
  return list;
}

void readUploadOem(const char* text, UploadOem& oem) {
  CountedPtr<LogNameMgr> table(newLogNameMgr(text != nullptr ? text : ""));
  if (table.isEmpty()) return;
  const char* names = table->Lookup("ShortHwCoreNames");
  if (!isSeparatorsOnly(names)) oem.shortHwCoreNames = splitOemList(names);
  const char* search = table->Lookup("HexFileSearchStr");
  if (!isSeparatorsOnly(search)) oem.hexFileSearch = splitOemList(search);
  const char* app = table->Lookup("ApplicationName");
  if (!isSeparatorsOnly(app)) oem.applicationName = std::string(app).substr(0, 255);
}

int32_t errorDialogOffset(int32_t parent, int32_t own) {
  int32_t offset = parent / 2 - own / 2;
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
  const uint16_t reg = port == 1 ? 13 : 12;
  const auto value = static_cast<uint16_t>(rateIndex + 1);
  const std::vector<uint8_t> mode = {70, 0x0E, 0x02};
  const std::vector<uint8_t> rate = {6, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg & 0xFF),
                                     static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
  const std::vector<uint8_t> reset = {70, 0x08};
  return baudRequest(net, address, mode, kParamModeTimeoutMs, error) &&
         baudRequest(net, address, rate, kParamModeTimeoutMs, error) && baudRequest(net, address, reset, 0, error);
}

bool addressChangeValid(int32_t current, int32_t next) {
  return current >= 1 && current <= 247 && next >= 1 && next <= 247 && current != next;
}

std::string scanLineText(int32_t address, const DeviceIdentRecord& ident, const std::vector<std::string>& models) {
  const int32_t type = devTypeOfModel(ident.model);
  std::string model = "Unknown Device";
  if (type >= kFirstModelId && type <= kLastModelId && static_cast<size_t>(type) < models.size())
    model = models[static_cast<size_t>(type)];
  char project[sizeof ident.text1 + 1] = {};
  std::memcpy(project, ident.text1, sizeof ident.text1);
  char line[512];
  formatToBuffer(line, sizeof line, "Device(%d) \t%s-V%d \tProg:%s \tS/N:%u", static_cast<int>(address), model.c_str(),
                 ident.versionMajor * 100 + ident.versionMinor, project, ident.word0);
  return line;
}
