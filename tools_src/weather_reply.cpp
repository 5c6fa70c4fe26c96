#include "tools_src/weather_reply.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void cutFormat(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void cutFormat(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, size, format, args);
  va_end(args);
}

// The leading whole number of a text: "65%" is 65, "-3" is -3.
float leadingNumber(const char* text) { return static_cast<float>(std::strtol(text, nullptr, 10)); }

bool readCurrent(JsonInterpreter& json, WeatherCurrentRec& current, const char** err) {
  char text[256];
  int32_t degrees = 0;
  if (!json.GetNumber("current_observation.temp_c", &current.temperature, err)) return false;
  if (!json.GetString("current_observation.weather", text, sizeof text, err)) return false;
  current.code = weatherConditionsCode(text);
  if (!json.GetString("current_observation.relative_humidity", text, sizeof text, err)) return false;
  current.humidity = leadingNumber(text);
  if (!json.GetNumber("current_observation.dewpoint_c", &current.dewPoint, err)) return false;
  if (!json.GetInteger("current_observation.wind_degrees", &degrees, err)) return false;
  current.windDirection = static_cast<float>(degrees);
  return json.GetNumber("current_observation.wind_kph", &current.windSpeed, err);
}

bool readForecasts(JsonInterpreter& json, WeatherForecastRec (&days)[3], const char** err) {
  char path[128];
  char text[256];
  for (int d = 0; d < 3; ++d) {
    cutFormat(path, sizeof path, "forecast.simpleforecast.forecastday.[%d].conditions", d);
    if (!json.GetString(path, text, sizeof text, err)) return false;
    days[d].code = weatherForecastCode(text);
    cutFormat(path, sizeof path, "forecast.simpleforecast.forecastday.[%d].high.celsius", d);
    if (!json.GetString(path, text, sizeof text, err)) return false;
    days[d].high = leadingNumber(text);
    cutFormat(path, sizeof path, "forecast.simpleforecast.forecastday.[%d].low.celsius", d);
    if (!json.GetString(path, text, sizeof text, err)) return false;
    days[d].low = leadingNumber(text);
  }
  return true;
}

}  // namespace

bool readWeatherReply(JsonInterpreter& json, char* location, WeatherCurrentRec& current,
                      WeatherForecastRec (&days)[3], char* error, size_t errorSize) {
  const char* err = nullptr;
  char text[256];
  if (!json.GetString("current_observation.display_location.full", text, sizeof text, &err)) {
    char description[256];
    if (json.GetString("response.error.description", description, sizeof description, &err)) {
      cutFormat(error, errorSize, "Location (%s) Error (%s)", location, description);
    } else {
      cutFormat(error, errorSize, "Location (%s) Unknown Error", location);
    }
    return false;
  }
  cutFormat(location, 256, "%s", text);
  if (!readCurrent(json, current, &err) || !readForecasts(json, days, &err)) {
    cutFormat(error, errorSize, "Error:(%s)", err != nullptr ? err : "");
    return false;
  }
  return true;
}
