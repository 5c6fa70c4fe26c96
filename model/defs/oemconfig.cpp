/*
 * Holds the product settings of the program: names, menu and comm switches, icons, the device list
 * and the texts per model. One shared object is built from compiled-in defaults on first use,
 * overlaid with key/value text by applyOemText and read through the small accessors at the end.
 * loadOemConfig feeds it the text of a program resource, and resetOemConfig puts the defaults
 * back. Text accessors hand out pointers into the shared object, so a later reset or apply changes
 * what they point to.
 */
#include "model/oemconfig.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "model/oemlists.h"
#include "platform/resources.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/lognamemgr.h"
#include "qvtoolslib/programresources.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"

namespace {

struct ModelNames {
  const char* longName;
  const char* shortName;
  const char* hexSearch;
};

// The position of a row is the model number: row 3 is "Zudav Vevoz5U", row 20 "Tarvo6". Inserting
// or moving a row renumbers the models after it, so a new model goes at the end. Several models
// share one hex search text.
constexpr ModelNames kModelNames[kOemModelCount] = {
    {"Unknown device", "Unknown", "Unknown"},
    {"Brackwen Base Board", "Base Board", "Base Board"},
    {"Brackwen Fennick Board", "Fennick Board", "Fennick Board"},
    {"Zudav Vevoz5U", "Vevoz5U", "ABCD"},
    {"Zudav Tivra5B", "Tivra5B", "ABCD"},
    {"Zudav Tivra5B2", "Tivra5B2", "ABCD"},
    {"Zudav Tivra5C", "Tivra5C", "ABCD"},
    {"Zudav Tivra5D", "Tivra5D", "ABCD"},
    {"Zudav Dezar5O", "Dezar5O", "5E"},
    {"Zudav R3-8OZI", "R3-8OZI", "8I8O"},
    {"Zudav R3-8I13O", "R3-8I13O", "8I13"},
    {"Zudav Vuduv5EDO", "Vuduv5EDO", "Vuduv5EDO"},
    {"Ostrel TypeJ", "TypeJ", "TypeJ"},
    {"Zudav R3-32I", "R3-32I", "32I"},
    {"hwcNETDEV_PC", "hwcNETDEV_PC", "hwcNETDEV_PC"},
    {"Zudav DE-5D", "DE-5D", "5E"},
    {"Zudav R34AO", "R34AO", "4AO"},
    {"Zudav Vured6", "Vured6", "T6"},
    {"Zudav ZU5DAD", "ZU5DAD", "5E"},
    {"Rovan6", "Rovan6", "ROVAN6"},
    {"Tarvo6", "Tarvo6", "TARVO6"},
    {"Generic Modbus Device", "MB-Dev", "MB-Dev"},
    {"Tarvo6D", "Tarvo6D", "TARVO6D"},
    {"", "", ""},
};

// The order is kept as written and is not ascending. The default count in makeDefaults is 16, so
// the seventeenth entry, 2000, lies beyond the counted part.
constexpr int32_t kDefaultSupported[kOemSupportedCount] = {19, 20, 3, 4, 5, 6, 7, 8, 9, 10, 13, 16, 15, 17, 18, 21, 2000};

OemSettings makeDefaults() {
  // Value initialization zeroes every member first, so a setting added to the struct without a
  // line here starts as false, 0 or empty text.
  OemSettings s{};
  copyString(s.applicationName, "QuorvelPro", kOemTextSize);
  copyString(s.applicationBaseName, "Quorvel", kOemTextSize);
  s.modbusRAVDevices = true;
  s.saveBinProgram = true;
  s.applicationIcon = 1999;
  s.helpMenu = true;
  s.viewerEditorMenu = true;
  s.createViewerMenuItem = true;
  s.veyNetCommOption = true;
  s.larkMeshWirelessCommOption = true;
  s.tcpipServerGatewayCommOption = true;
  for (int32_t i = 0; i < kOemSupportedCount; ++i) s.supportedDevices[i] = kDefaultSupported[i];
  s.nSupportedDevices = 16;
  copyString(s.veyNetName, "VeyNet", kOemTextSize);
  for (int32_t m = 0; m < kOemModelCount; ++m) {
    copyString(s.hwCoreNames[m], kModelNames[m].longName, kOemTextSize);
    copyString(s.shortHwCoreNames[m], kModelNames[m].shortName, kOemTextSize);
    copyString(s.hexFileSearchStr[m], kModelNames[m].hexSearch, kOemTextSize);
  }
  copyString(s.developedByMsg, "Developed By: Brackwen\nwww.brackwen.example", kOemTextSize);
  s.tarvo6Switches = true;
  s.rovan6Icon = 2102;
  copyString(s.viewerDomainName, "cloud.brackwen.example", kOemTextSize);
  return s;
}

OemSettings& settings() {
  // Built on the first call, so code that runs during static initialization also finds the
  // defaults in place. The object never moves; later changes overwrite it where it stands.
  static OemSettings s = makeDefaults();
  return s;
}

// The leading decimal number of a value, 0 when it starts with no digit;
// saturated to 32 bits.
int32_t leadingInt(const char* value) {
  errno = 0;
  // Leading white space is skipped, a sign is accepted and reading stops at the first other
  // character: "12abc" gives 12 and "-5" gives -5. A number beyond 64 bits comes back as the
  // 64-bit limit, which the checks below then cut to the 32-bit one.
  const long long v = std::strtoll(value, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Only a value of exactly "true" turns a flag on.
void readFlag(LogNameMgr& t, const char* key, bool& out) {
  const char* v = t.Lookup(key);
  // A blank value keeps what the flag already holds. Other text such as "1" or "True" turns it
  // off.
  if (!isBlankText(v)) out = std::strcmp(v, "true") == 0;
}

// A blank value keeps the current number, while text without a leading number stores 0.
void readInt(LogNameMgr& t, const char* key, int32_t& out) {
  const char* v = t.Lookup(key);
  if (!isBlankText(v)) out = leadingInt(v);
}

// The target must have room for kOemTextSize characters. A blank value keeps the current text, so
// a text cannot be emptied this way.
void readText(LogNameMgr& t, const char* key, char* out) {
  const char* v = t.Lookup(key);
  if (!isBlankText(v)) copyString(out, v, kOemTextSize);
}

// Field i goes to entry i; fields past the list are not stored.
void readTextList(LogNameMgr& t, const char* key, char (*out)[kOemTextSize]) {
  // No blank check is needed here: a blank value gives an empty list and the loop stores nothing.
  // A short list replaces the first models and leaves the rest, so two fields change models 0 and
  // 1.
  const std::vector<std::string> entries = readOemList(t.Lookup(key), OemListSplit::kCommas);
  for (size_t i = 0; i < entries.size() && i < kOemModelCount; ++i) copyString(out[i], entries[i].c_str(), kOemTextSize);
}

// Entries past the end of a short list keep their values, and the device count is not touched:
// "19,20" sets entries 0 and 1, while the count comes from its own key, NSupportedDevices.
void readIntList(LogNameMgr& t, const char* key, int32_t* out) {
  const char* v = t.Lookup(key);
  if (isBlankText(v)) return;
  const csvTokens fields(v, true);
  for (int32_t i = 0; i < fields.Count() && i < kOemSupportedCount; ++i) out[i] = leadingInt(fields.Item(i));
}

// The model number is checked here so that the three per-model accessors below can pass on
// whatever they are given; a number outside the table gives empty text.
const char* modelText(const char (*list)[kOemTextSize], int32_t model) {
  if (model < 0 || model >= kOemModelCount) return "";
  return list[model];
}

}  // namespace

// The reference is to the live object, so a later reset or apply shows through it.
const OemSettings& oemSettings() { return settings(); }

void resetOemConfig() { settings() = makeDefaults(); }

// Lays the given text over the current settings: a key with a blank value leaves its setting
// alone, and repeated calls add up. Call resetOemConfig first to start from the defaults. If no
// table can be made from the text, nothing changes. Values are copied into the settings, so none
// of them depends on the table after the return.
void applyOemText(const char* text) {
  CountedPtr<LogNameMgr> table(newLogNameMgr(text));
  if (table.isEmpty()) return;
  LogNameMgr& t = *table;
  OemSettings& s = settings();
  readText(t, "ApplicationName", s.applicationName);
  readText(t, "ApplicationBaseName", s.applicationBaseName);
  readFlag(t, "ModbusRAVDevices", s.modbusRAVDevices);
  readFlag(t, "SaveBinProgram", s.saveBinProgram);
  readInt(t, "ApplicationIcon", s.applicationIcon);
  readFlag(t, "HelpMenu", s.helpMenu);
  readFlag(t, "ViewerEditorMenu", s.viewerEditorMenu);
  readFlag(t, "CreateViewerMenuItem", s.createViewerMenuItem);
  readFlag(t, "VeyNetCommOption", s.veyNetCommOption);
  readFlag(t, "LarkMeshWirelessCommOption", s.larkMeshWirelessCommOption);
  readFlag(t, "TCPIPServerGatewayCommOption", s.tcpipServerGatewayCommOption);
  readIntList(t, "SupportedDevices", s.supportedDevices);
  readInt(t, "NSupportedDevices", s.nSupportedDevices);
  readText(t, "VeyNetName", s.veyNetName);
  readTextList(t, "HwCoreNames", s.hwCoreNames);
  readTextList(t, "ShortHwCoreNames", s.shortHwCoreNames);
  readTextList(t, "HexFileSearchStr", s.hexFileSearchStr);
  readText(t, "DevelopedByMsg", s.developedByMsg);
  readFlag(t, "TARVO6_Switches", s.tarvo6Switches);
  readInt(t, "Rovan6Icon", s.rovan6Icon);
  readText(t, "ViewerDomainName", s.viewerDomainName);
}

// True means that the resource was read, not that it held a known key. On failure the settings
// stay as they were and the message goes to error, which may be null; size is the room in that
// buffer.
bool loadOemConfig(char* error, int32_t size) {
  std::string text;
  const char* resError = nullptr;
  if (!loadResourceText(kOemResourceId, &text, &resError)) {
    if (error != nullptr) copyString(error, "Read OEM RCData Error:", size);
    return false;
  }
  applyOemText(text.c_str());
  return true;
}

// Models 0 to 2 are refused here although the table has rows for them: model 1 gives "Unknown
// Device", while oemHexFileSearchStr(1) gives its stored text, "Base Board" by default. The upper
// bound is a literal, so a model added after 23 needs it raised.
const char* hexSearchNameOf(int32_t model) {
  if (model < 3 || model > 23) return "Unknown Device";
  return settings().hexFileSearchStr[model];
}

// Out of range gives "Unknown", where oemHwCoreName and oemShortHwCoreName give empty text.
const char* deviceTypeName(int32_t devType, bool shortName) {
  if (devType < 0 || devType >= kOemModelCount) return "Unknown";
  return shortName ? settings().shortHwCoreNames[devType] : settings().hwCoreNames[devType];
}

const char* oemApplicationName() { return settings().applicationName; }
const char* oemApplicationBaseName() { return settings().applicationBaseName; }
bool oemModbusRAVDevices() { return settings().modbusRAVDevices; }
bool oemSaveBinProgram() { return settings().saveBinProgram; }
int32_t oemApplicationIcon() { return settings().applicationIcon; }
bool oemHelpMenu() { return settings().helpMenu; }
bool oemViewerEditorMenu() { return settings().viewerEditorMenu; }
bool oemCreateViewerMenuItem() { return settings().createViewerMenuItem; }
bool oemVeyNetCommOption() { return settings().veyNetCommOption; }
bool oemLarkMeshWirelessCommOption() { return settings().larkMeshWirelessCommOption; }
bool oemTCPIPServerGatewayCommOption() { return settings().tcpipServerGatewayCommOption; }
// The index is checked against the size of the array, not against the count: with the defaults,
// index 16 still returns 2000 although oemNSupportedDevices returns 16.
int32_t oemSupportedDevice(int32_t i) {
  if (i < 0 || i >= kOemSupportedCount) return 0;
  return settings().supportedDevices[i];
}
int32_t oemNSupportedDevices() { return settings().nSupportedDevices; }
const char* oemVeyNetName() { return settings().veyNetName; }
const char* oemHwCoreName(int32_t model) { return modelText(settings().hwCoreNames, model); }
const char* oemShortHwCoreName(int32_t model) { return modelText(settings().shortHwCoreNames, model); }
const char* oemHexFileSearchStr(int32_t model) { return modelText(settings().hexFileSearchStr, model); }
const char* oemDevelopedByMsg() { return settings().developedByMsg; }
bool oemTARVO6Switches() { return settings().tarvo6Switches; }
int32_t oemRovan6Icon() { return settings().rovan6Icon; }
const char* oemViewerDomainName() { return settings().viewerDomainName; }
