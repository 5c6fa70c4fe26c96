/*
 * Gathers the weather client's settings, each with a default, and turns a location into a request
 * path and a cache file path.
 */
#include <cstdlib>
#include <string>

#include "platform/datadir.h"
#include "qvtoolslib/httpclient.h"
#include "qvtoolslib/toolsettings.h"
#include "qvtoolslib/weather.h"

namespace {

bool keptInFileName(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == ',' ||
         c == '.' || c == '_' || c == '-';
}

}  // namespace

WeatherConfig readWeatherConfig() {
  WeatherConfig config;
  // Shared by all the reads below, so each result must be copied or parsed before the next one.
  char text[256];
  config.host = readToolSetting("Weather", "Host", "localhost", text, sizeof text);
  long port = std::strtol(readToolSetting("Weather", "Port", "80", text, sizeof text), nullptr, 10);
  // "0", "70000" and text without a leading number all fall back to 80.
  config.port = port > 0 && port < 65536 ? static_cast<int>(port) : 80;
  config.apiKey = readToolSetting("Weather", "ApiKey", "7ce99d0c1b70f784", text, sizeof text);
  config.dataFolder = platform::dataFolder();
  return config;
}

std::string weatherRequestPath(const std::string& apiKey, const char* location) {
  return "api/" + percentEncode(apiKey.c_str()) + "/conditions/forecast/q/" + percentEncode(location) + ".json";
}

std::string weatherCachePath(const std::string& dataFolder, const char* location) {
  std::string name;
  for (const char* p = location; p != nullptr && *p != 0; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Works byte by byte: "Paris/FR" becomes "Paris_FR", and a two-byte UTF-8 letter becomes two
    // underscores.
    name.push_back(keptInFileName(c) ? static_cast<char>(c) : '_');
  }
  // A leading dot would make the file hidden.
  if (!name.empty() && name[0] == '.') name[0] = '_';
  return dataFolder + "WeatherData/" + name + "_weather.dat";
}
