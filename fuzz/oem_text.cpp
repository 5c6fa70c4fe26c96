// Reads arbitrary bytes as an OEM configuration text: every member stays
// terminated within its buffer whatever the lines hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "model/oemconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // read up to its first NUL
  resetOemConfig();
  applyOemText(text.c_str());
  const OemSettings& s = oemSettings();
  if (std::strlen(s.applicationName) > 255 || std::strlen(s.developedByMsg) > 255) __builtin_trap();
  for (int32_t m = 0; m < kOemModelCount; ++m) {
    if (std::strlen(oemHwCoreName(m)) > 255 || std::strlen(oemShortHwCoreName(m)) > 255 ||
        std::strlen(hexSearchNameOf(m)) > 255) {
      __builtin_trap();
    }
  }
  (void)deviceTypeName(oemSupportedDevice(0));
  return 0;
}
