// The OEM settings of the process: application name and icon, the menus and
// comm kinds offered, the supported device models and the names by which
// models are shown. Filled once at start-up from the NAME=VALUE text stored
// as the program's RCDATA resource 124; read-only afterwards. Every member
// keeps its compiled default unless the text sets it.
#pragma once

#include <cstdint>

constexpr int32_t kOemResourceId = 124;
constexpr int32_t kOemTextSize = 256;       // 255 characters and NUL
constexpr int32_t kOemModelCount = 24;      // hardware models 0..23
constexpr int32_t kOemSupportedCount = 17;  // entries of the supported-model list

struct OemSettings {
  char applicationName[kOemTextSize];
  char applicationBaseName[kOemTextSize];
  bool modbusRAVDevices;
  bool saveBinProgram;
  int32_t applicationIcon;
  bool helpMenu;
  bool viewerEditorMenu;
  bool createViewerMenuItem;
  bool veyNetCommOption;
  bool larkMeshWirelessCommOption;
  bool tcpipServerGatewayCommOption;
  int32_t supportedDevices[kOemSupportedCount];
  int32_t nSupportedDevices;
  char veyNetName[kOemTextSize];
  char hwCoreNames[kOemModelCount][kOemTextSize];
  char shortHwCoreNames[kOemModelCount][kOemTextSize];
  char hexFileSearchStr[kOemModelCount][kOemTextSize];
  char developedByMsg[kOemTextSize];
  bool tarvo6Switches;
  int32_t rovan6Icon;
  char viewerDomainName[kOemTextSize];
};

// The process-wide record.
const OemSettings& oemSettings();

// Reads RCDATA 124 of the running program into the record. False with
// "Read OEM RCData Error:" in error (size bytes, may be null) when the
// resource is missing; a present resource always gives true.
bool loadOemConfig(char* error, int32_t size);
// Applies the NAME=VALUE lines of an OEM text to the record (the text is read
// up to its first NUL; lines that end without a line feed are not read).
void applyOemText(const char* text);
// Puts the compiled defaults back (start-up state).
void resetOemConfig();

// The HEX file search text of a hardware model; "Unknown Device" below 3 and
// above 23.
const char* hexSearchNameOf(int32_t model);
// The long (or short) name of a device type; "Unknown" outside 0..23.
const char* deviceTypeName(int32_t devType, bool shortName = false);

// Accessors of the record's members.
const char* oemApplicationName();
const char* oemApplicationBaseName();
bool oemModbusRAVDevices();
bool oemSaveBinProgram();
int32_t oemApplicationIcon();
bool oemHelpMenu();
bool oemViewerEditorMenu();
bool oemCreateViewerMenuItem();
bool oemVeyNetCommOption();
bool oemLarkMeshWirelessCommOption();
bool oemTCPIPServerGatewayCommOption();
// Entry i of the supported-model list; 0 outside 0..16.
int32_t oemSupportedDevice(int32_t i);
int32_t oemNSupportedDevices();
const char* oemVeyNetName();
// Entry `model` of a name list; the empty text outside 0..23.
const char* oemHwCoreName(int32_t model);
const char* oemShortHwCoreName(int32_t model);
const char* oemHexFileSearchStr(int32_t model);
const char* oemDevelopedByMsg();
bool oemTARVO6Switches();
int32_t oemRovan6Icon();
const char* oemViewerDomainName();
