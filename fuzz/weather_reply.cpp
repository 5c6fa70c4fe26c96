// The weather reply reader and the cache decoder over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qvtoolslib/jsoninterp.h"
#include "qvtoolslib/weather.h"
#include "tools_src/weather_reply.h"

// Runs the same bytes through two readers: first as a binary weather cache, then as JSON text
// whose interpreter fills the same records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WeatherCurrentRec current;
  WeatherForecastRec days[3];
  decodeWeatherCache(data, size, current, days);
  std::string text(reinterpret_cast<const char*>(data), size);
  // c_str() shows the interpreter only the text before the first zero byte.
  std::unique_ptr<JsonInterpreter> json(newJsonInterpreter(text.c_str()));
  if (!json) return 0;
  char location[256] = "Somewhere";
  char error[1024];
  readWeatherReply(*json, location, current, days, error, sizeof error);
  return 0;
}
