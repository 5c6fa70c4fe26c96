// The reader of project files of version 706 and older: nested tagged
// records of controllers, comms, ports, devices and blocks, turned into
// today's definitions. Nothing is ever written in this layout; the reader
// never fails, a short or broken record reads as defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/pstream.h"

constexpr int32_t kLegacyProjectTag = 0x42F69715;
constexpr int32_t kLegacyLastVersion = 706;

// What a legacy project holds: its controllers, the version text "43x" and
// an empty start page; legacy files have no pages and no users.
struct LegacyProjectData {
  std::vector<CountedPtr<ControllerDef>> controllers;
  std::string versionText;
  std::string startPage;
};

// Fills data from the legacy top record; listener becomes the listener of
// every controller made.
void readLegacyProject(pStreamR& top, LegacyProjectData& data, ControllerDefParent* listener);

ControllerDef* readLegacyController(pStreamR& reader);
CommDef* readLegacyComm(pStreamR& reader);
COMMPortDef* readLegacyPort(pStreamR& reader, COMMPortDefParent* owner);
DeviceDef* readLegacyDevice(pStreamR& reader, uint8_t kind);
// Null for the types that have no legacy form (SNP and every tag above 32).
FncBlkDef* readLegacyBlock(pStreamR& reader, bool deviceIsType10);
// The same, for a block of a device body of a version: PIR and SEL read
// their type part only from device versions 102 and 103 on.
FncBlkDef* readLegacyBlockOfDevice(pStreamR& reader, bool deviceIsType10, int32_t deviceVersion);
