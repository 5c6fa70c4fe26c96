/*
 * Turns a parsed weather reply into a current-conditions record and three forecast records. The
 * display name is read first and doubles as the test for an error reply: without it, the service's
 * own error description is looked up instead. After that the current conditions and then the
 * forecasts are read, each stopping at the first field that fails. A shared err pointer carries
 * the interpreter's message back up to the one place that formats it.
 */
#include "tools_src/weather_reply.h"

#include <cstdio>
#include <cstdlib>

#include "qvtoolslib/textutil.h"

namespace {

// The leading whole number of a text: "65%" is 65, "-3" is -3.
float leadingNumber(const char* text) { return static_cast<float>(std::strtol(text, nullptr, 10)); }

bool readCurrent(JsonInterpreter& json, WeatherCurrentRec& current, const char** err) {
  char text[256];
  int32_t degrees = 0;
  if (!json.GetNumber("current_observation.temp_c", &current.temperature, err)) return false;
  if (!json.GetString("current_observation.weather", text, sizeof text, err)) return false;
  current.code = weatherConditionsCode(text);
  if (!json.GetString("current_observation.relative_humidity", text, sizeof text, err)) return false;
  // Humidity arrives as text with a percent sign. Text with no leading digits gives 0, not a
  // failure.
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
    // The path is rebuilt for each field; for d = 1 it is
    // "forecast.simpleforecast.forecastday.[1].conditions".
    formatToBuffer(path, sizeof path, "forecast.simpleforecast.forecastday.[%d].conditions", d);
    if (!json.GetString(path, text, sizeof text, err)) return false;
    days[d].code = weatherForecastCode(text);
    formatToBuffer(path, sizeof path, "forecast.simpleforecast.forecastday.[%d].high.celsius", d);
    if (!json.GetString(path, text, sizeof text, err)) return false;
    // The highs and lows are strings in the reply, and a fraction would be cut off: "18.7" gives
    // 18.
    days[d].high = leadingNumber(text);
    formatToBuffer(path, sizeof path, "forecast.simpleforecast.forecastday.[%d].low.celsius", d);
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
      formatToBuffer(error, static_cast<int>(errorSize), "Location (%s) Error (%s)", location, description);
    } else {
      formatToBuffer(error, static_cast<int>(errorSize), "Location (%s) Unknown Error", location);
    }
    return false;
  }
  // Overwritten only now, because the messages above quote the location the caller passed in.
  copyString(location, text, 256);
  // The || skips the forecasts once the current conditions fail, so err still belongs to the first
  // failure.
  if (!readCurrent(json, current, &err) || !readForecasts(json, days, &err)) {
    formatToBuffer(error, static_cast<int>(errorSize), "Error:(%s)", err != nullptr ? err : "");
    return false;
  }
  return true;
}
