// The field programs' settings files read from arbitrary bytes: the field
// utility's (version 101) and the firmware loader's (version 130). A file
// that does not read whole changes nothing; texts always end inside their
// arrays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "qvISP/ispsettings.h"
#include "fieldcore/uploadsettings.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string path = fuzzscratch::write("settings.dat", data, size);
  UploadSettings u;
  if (readUploadSettings(path, u)) {
    if (u.comm.isEmpty() || strnlen(u.address, kUploadTextSize) == kUploadTextSize ||
        strnlen(u.programPath, kUploadTextSize) == kUploadTextSize)
      __builtin_trap();
  } else if (!u.comm.isEmpty() || u.address[0] != '\0' || u.commMethod != 0) {
    __builtin_trap();
  }
  IspSettings s;
  if (readIspSettings(path, s)) {
    if (s.comm.isEmpty() || strnlen(s.hexPath, kIspTextSize) == kIspTextSize) __builtin_trap();
  } else if (!s.comm.isEmpty() || s.hexPath[0] != '\0') {
    __builtin_trap();
  }
  return 0;
}
