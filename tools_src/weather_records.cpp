/*
 * Converts weather records to and from a fixed little-endian cache layout, writes them to streams,
 * and maps condition and forecast texts to codes and back. A code is a position in a table, and
 * codes are stored in cache files and streams, so reordering the tables or inserting entries would
 * change the meaning of saved data. Encoder and decoder must agree on each offset.
 */
#include <cstring>
#include <string>
#include <vector>

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/weather.h"

namespace {

// Each kind takes three codes, so kind i starts at 3 * i: "Rain" is 3, "Light Rain" 4 and "Heavy
// Rain" 5.
const char* const kKinds[40] = {
    "Drizzle", "Rain", "Snow", "Snow Grains", "Ice Crystals", "Ice Pellets", "Hail", "Mist", "Fog",
    "Fog Patches", "Smoke", "Volcanic Ash", "Widespread Dust", "Sand", "Haze", "Spray", "Dust Whirls",
    "Sandstorm", "Low Drifting Snow", "Low Drifting Widespread Dust", "Low Drifting Sand", "Blowing Snow",
    "Blowing Widespread Dust", "Blowing Sand", "Rain Mist", "Rain Showers", "Snow Showers",
    "Snow Blowing Snow Mist", "Ice Pellet Showers", "Hail Showers", "Small Hail Showers", "Thunderstorm",
    "Thunderstorms and Rain", "Thunderstorms and Snow", "Thunderstorms and Ice Pellets",
    "Thunderstorms with Hail", "Thunderstorms with Small Hail", "Freezing Drizzle", "Freezing Rain",
    "Freezing Fog"};

// These follow the 40 * 3 = 120 codes above, without light or heavy forms: "Patches of Fog" is
// 120, "Clear" 124 and "Unknown" 132.
const char* const kConditionsTail[13] = {
    "Patches of Fog", "Shallow Fog", "Partial Fog", "Overcast", "Clear", "Partly Cloudy", "Mostly Cloudy",
    "Scattered Clouds", "Small Hail", "Squals", "Funnel Cloud", "Unknown Precipitation", "Unknown"};

const char* const kForecast[kForecastCount] = {
    "Chance of Flurries", "Chance of Rain", "Chance of Freezing Rain", "Chance of Sleet", "Chance of Snow",
    "Chance of Thunderstorms", "Chance of a Thunderstorm", "Clear", "Cloudy", "Flurries", "Fog", "Haze",
    "Mostly Cloudy", "Mostly Sunny", "Partly Cloudy", "Partly Sunny", "Freezing Rain", "Rain", "Sleet", "Snow",
    "Sunny", "Thunderstorms", "Thunderstorm", "Unknown", "Overcast", "Scattered"};

// Each kind, then the kind with "Light " and with "Heavy " before it.
const std::vector<std::string>& conditionsTable() {
  // Built once on first use and not changed afterwards, so the text pointers handed out by
  // weatherConditionsText stay good.
  static const std::vector<std::string> table = [] {
    std::vector<std::string> t;
    for (const char* kind : kKinds) {
      t.push_back(kind);
      t.push_back(std::string("Light ") + kind);
      t.push_back(std::string("Heavy ") + kind);
    }
    for (const char* text : kConditionsTail) t.push_back(text);
    return t;
  }();
  return table;
}

void put32(uint8_t* p, uint32_t v) {
  // Low byte first on any host: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t get64(const uint8_t* p) { return static_cast<uint64_t>(get32(p)) | static_cast<uint64_t>(get32(p + 4)) << 32; }

}  // namespace

void encodeWeatherCache(const WeatherCurrentRec& c, const WeatherForecastRec (&days)[3],
                        uint8_t (&out)[kWeatherCacheSize]) {
  // Clears the gaps at bytes 1 to 3 and 28 to 31 and those inside each day, so equal records give
  // equal files.
  std::memset(out, 0, sizeof out);
  out[0] = c.valid;
  put32(out + 4, static_cast<uint32_t>(c.code));
  put32(out + 8, floatBits(c.temperature));
  put32(out + 12, floatBits(c.humidity));
  put32(out + 16, floatBits(c.windDirection));
  put32(out + 20, floatBits(c.windSpeed));
  put32(out + 24, floatBits(c.dewPoint));
  put64(out + 32, c.time);
  for (int d = 0; d < 3; ++d) {
    // The days start at 40, 64 and 88, and the last ends at 40 + 3 * 24 = 112.
    uint8_t* p = out + 40 + 24 * d;
    p[0] = days[d].valid;
    put32(p + 4, floatBits(days[d].high));
    put32(p + 8, floatBits(days[d].low));
    put32(p + 12, static_cast<uint32_t>(days[d].code));
    put64(p + 16, days[d].time);
  }
}

bool decodeWeatherCache(const uint8_t* bytes, size_t size, WeatherCurrentRec& c, WeatherForecastRec (&days)[3]) {
  // Tested before anything is stored, so a refused buffer leaves the caller's records untouched.
  if (bytes == nullptr || size != static_cast<size_t>(kWeatherCacheSize)) return false;
  c.valid = bytes[0];
  c.code = static_cast<int32_t>(get32(bytes + 4));
  c.temperature = bitsFloat(get32(bytes + 8));
  c.humidity = bitsFloat(get32(bytes + 12));
  c.windDirection = bitsFloat(get32(bytes + 16));
  c.windSpeed = bitsFloat(get32(bytes + 20));
  c.dewPoint = bitsFloat(get32(bytes + 24));
  c.time = get64(bytes + 32);
  for (int d = 0; d < 3; ++d) {
    const uint8_t* p = bytes + 40 + 24 * d;
    days[d].valid = p[0];
    days[d].high = bitsFloat(get32(p + 4));
    days[d].low = bitsFloat(get32(p + 8));
    days[d].code = static_cast<int32_t>(get32(p + 12));
    days[d].time = get64(p + 16);
  }
  return true;
}

void writeWeatherCurrent(pStreamW& w, const WeatherCurrentRec& r) {
  w.PutByte(r.valid);
  w.PutInt(r.code);
  // Floats go out as their bit patterns, in this order; a reader of the stream must take them the
  // same way.
  for (float f : {r.temperature, r.humidity, r.windDirection, r.windSpeed, r.dewPoint}) w.PutUInt(floatBits(f));
  w.PutUInt64(r.time);
}

// The order here is the stream's format: both temperatures come before the code, unlike in the
// current record.
void writeWeatherForecast(pStreamW& w, const WeatherForecastRec& r) {
  w.PutByte(r.valid);
  w.PutUInt(floatBits(r.high));
  w.PutUInt(floatBits(r.low));
  w.PutInt(r.code);
  w.PutUInt64(r.time);
}

int32_t weatherConditionsCode(const char* text) {
  const std::vector<std::string>& t = conditionsTable();
  // A null text skips the loop and gets the same code as an unknown one. The match is exact,
  // including case.
  for (size_t i = 0; text != nullptr && i < t.size(); ++i) {
    if (t[i] == text) return static_cast<int32_t>(i);
  }
  return kConditionsCount - 1;
}

int32_t weatherForecastCode(const char* text) {
  for (int i = 0; text != nullptr && i < kForecastCount; ++i) {
    if (std::strcmp(kForecast[i], text) == 0) return i;
  }
  // The position of "Unknown" in kForecast, which is not the last entry: "Overcast" and
  // "Scattered" follow it.
  return 23;
}

const char* weatherConditionsText(int32_t code) {
  const std::vector<std::string>& t = conditionsTable();
  // A code outside the table gives null, so callers must test the result before using it as text.
  return code >= 0 && code < kConditionsCount ? t[static_cast<size_t>(code)].c_str() : nullptr;
}

const char* weatherForecastText(int32_t code) { return code >= 0 && code < kForecastCount ? kForecast[code] : nullptr; }
