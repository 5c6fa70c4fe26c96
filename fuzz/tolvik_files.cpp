// The Modbus test utility's settings files read from arbitrary bytes: the
// main window's tagged record and the raw page and server files. Texts
// always end inside their arrays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "scratch_file.h"
#include "tolvik/tolvikfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string path = fuzzscratch::write("settings.dat", data, size);
  TolvikSettings s;
  readTolvikSettings(path, s);
  if (strnlen(s.gatewayHost, kTolvikTextSize) == kTolvikTextSize ||
      strnlen(s.veyNetPassword, kTolvikTextSize) == kTolvikTextSize)
    __builtin_trap();
  MBGeneralSettings g;
  readMBGeneral(path, g);
  if (strnlen(g.data, kMBGeneralDataSize) == kMBGeneralDataSize) __builtin_trap();
  MBReadRegsSettings r;
  readMBReadRegs(path, r);
  MBWriteRegSettings w;
  readMBWriteReg(path, w);
  ServerGatewaySettings v;
  readServerGatewaySettings(path, v);
  if (strnlen(v.password, kTolvikTextSize) == kTolvikTextSize) __builtin_trap();
  return 0;
}
