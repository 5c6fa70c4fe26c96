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

// The layout the field programs' settings files share: one top record (tag
// 0, the program's version) holding a 4-byte kind, the comm definition's
// record and two 256-byte texts. A file that does not read whole leaves
// everything as it was; the file is written owner-only.
bool readFieldSettings(const std::string& path, int32_t version, int32_t& kind, CountedPtr<CommDef>& comm,
                       char (&first)[kUploadTextSize], char (&second)[kUploadTextSize]);
bool writeFieldSettings(const std::string& path, int32_t version, int32_t kind, CommDef* comm, const char* first,
                        const char* second);

// A serial comm definition named name with the field programs' defaults:
// "COM1", gateway port 502.
CommDef* newFieldCommDef(const char* name);
// The utility's: "CommDef".
CommDef* newUploadCommDef();
// A missing or unreadable file leaves the settings as they are.
bool readUploadSettings(const std::string& path, UploadSettings& settings);
bool writeUploadSettings(const std::string& path, const UploadSettings& settings);
