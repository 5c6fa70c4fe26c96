// The field utility's settings file "<application name>.dat": one top
// record (tag 0, version 101) holding the communication method, the comm
// definition "CommDef" with the settings of all three nets, the device
// address text and the program path (256 bytes each). It carries the
// server gateway's password, so it is readable by its owner only.
#pragma once

#include <cstdint>
#include <string>

#include "model/commdef.h"
#include "qvtoolslib/countedptr.h"

constexpr int32_t kUploadSettingsTag = 0;
constexpr int32_t kUploadSettingsVersion = 101;
constexpr int32_t kUploadTextSize = 256;

struct UploadSettings {
  int32_t commMethod = 0;  // 0 serial line, 1 Modbus/TCP gateway, 4 server gateway
  CountedPtr<CommDef> comm;
  char address[kUploadTextSize] = {};
  char programPath[kUploadTextSize] = {};
};

// The comm definition with the utility's defaults: "COM1", gateway port 502.
CommDef* newUploadCommDef();
// A missing or unreadable file leaves the settings as they are.
bool readUploadSettings(const std::string& path, UploadSettings& settings);
bool writeUploadSettings(const std::string& path, const UploadSettings& settings);
