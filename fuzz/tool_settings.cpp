// The tool settings read from an arbitrary key store file: texts, hex byte
// settings, the weather configuration and the serial time-out text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "model/commportdef.h"
#include "qvtoolslib/toolsettings.h"
#include "qvtoolslib/weather.h"
#include "scratch_file.h"

// Writes each input out as the key store file and then reads settings back through the public
// readers, so the file parsing and the value conversions run on the same bytes. Broken promises
// about defaults, text length or port range end in a trap; other results are read and dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // The initialiser of a function static runs once per process, so both paths are set before the
  // first read and later inputs only rewrite the file.
  static const bool placed = [] {
    ::setenv("QV_KEYSTORE", (fuzzscratch::folder() + "/keystore.ini").c_str(), 1);
    ::setenv("QV_DATA_DIR", (fuzzscratch::folder() + "/data").c_str(), 1);
    return true;
  }();
  (void)placed;
  fuzzscratch::write("keystore.ini", data, size);

  const unsigned char def[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  unsigned char bytes[16];
  // A false return must leave the whole default in bytes; after a true return the content may be
  // anything.
  if (!readToolSettingBytes("Cipher", "Key", def, bytes, 16) && std::memcmp(bytes, def, 16) != 0) __builtin_trap();
  readToolSettingBytes("Cipher", "IV", def, bytes, 16);
  char text[32];
  for (const char* name : {"Host", "Port", "ApiKey"}) {
    readToolSetting("Weather", name, "", text, sizeof text);
    if (std::strlen(text) >= sizeof text) __builtin_trap();
  }
  WeatherConfig config = readWeatherConfig();
  if (config.port <= 0 || config.port > 65535) __builtin_trap();
  readToolSetting("LocalComm", "TimeOut", "500", text, sizeof text);
  (void)parseTimeOutText(text);
  // The copy supplies the terminating zero that data lacks; a zero byte inside the input ends the
  // parsed text early.
  const std::string raw(reinterpret_cast<const char*>(data), size);
  (void)parseTimeOutText(raw.c_str());
  return 0;
}
