// A fixture device for the export tests: its blocks cover every column
// rule (no register, a register past the Modbus range, a 14-character name,
// scaled, unscaled, float and digital formats) at fixed stamp times.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/countedptr.h"
#include "testing/fakes/fakeclock.h"

struct ExportBlockSpec {
  int32_t type;
  const char* name;
  int32_t format;
  const char* units;
  int32_t reg;
  int32_t registerFormat;
  const char* description;
};

inline CountedPtr<DeviceDef> exportFixtureDevice() {
  CountedPtr<DeviceDef> d(newDefaultDevice(19, "AHU1", 12, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  const ExportBlockSpec specs[] = {
      {BT_AV, "SupplyTemp", 1, "degF", 10, 0, "Supply air temperature"},
      {BT_AV, "Setpoint", 0, "degF", 5, 0, ""},
      {BT_DV, "FanCmd", 0, "", 20, 0, "Fan start"},
      {BT_AV, "Flow", 2, "cfm", 30, 1, "Air flow"},
      {BT_AV, "NoReg", 3, "", kUnsetRegister, 0, "Not on Modbus"},
      {BT_AV, "FarReg", 4, "%", 65537, 0, "Beyond the register range"},
      {BT_AV, "FourteenChars1", 5, "longunitstext", 40, 0, "Pushed right"},
  };
  for (const ExportBlockSpec& s : specs) {
    CountedPtr<FncBlkDef> b(newBlockDef(s.type, s.name, 0));
    b->units.format = s.format;
    b->units.setUnitsText(s.units);
    b->reg = s.reg;
    b->registerFormat = s.registerFormat;
    b->setDescription(s.description);
    d->addBlock(b);
  }
  return d;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string exportGolden(const std::string& name) {
  return readFile(std::string(QV_SOURCE_DIR) + "/Quorvel/devexport/tests/data/" + name);
}
