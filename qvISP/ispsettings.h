// The firmware loader's settings file "<application name>.dat": one top
// record (tag 0, version 130) holding the comm kind, the comm definition
// "ispCommDef" (record 3002) with the settings of every transport, the
// device address list and the HEX path (256 bytes each). It carries the
// server gateway's and the VeyNet service's passwords, so it is readable
// by its owner only.
#pragma once

#include <cstdint>
#include <string>

#include "model/commdef.h"
#include "qvtoolslib/countedptr.h"

constexpr int32_t kIspSettingsVersion = 130;
constexpr int32_t kIspTextSize = 256;  // the field programs' text size

// The comm kinds: 0 serial line, 1 Modbus/TCP gateway, 2 VeyNet, 4 server gateway.
constexpr int32_t kIspKindSerial = 0;
constexpr int32_t kIspKindGateway = 1;
constexpr int32_t kIspKindVeynet = 2;
constexpr int32_t kIspKindServer = 4;

struct IspSettings {
  int32_t commKind = kIspKindSerial;
  CountedPtr<CommDef> comm;
  char address[kIspTextSize] = {};
  char hexPath[kIspTextSize] = {};
};

// Any kind other than 1, 2 and 4 counts as 0.
int32_t ispKnownKind(int32_t kind);
// The comm definition with the loader's defaults: "COM1", gateway port 502.
CommDef* newIspCommDef();
// A missing or unreadable file leaves the settings as they are.
bool readIspSettings(const std::string& path, IspSettings& settings);
bool writeIspSettings(const std::string& path, const IspSettings& settings);
