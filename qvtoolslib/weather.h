// Current conditions and a three-day forecast of one location, fetched from
// a weather web service as JSON on a worker thread every half hour and
// cached in a 112-byte file per location.
#pragma once

#include <cstdint>
#include <string>

class pStreamW;

constexpr int32_t kWeatherUnsetCode = -2147483646;
constexpr float kWeatherMissing = -1e37f;
constexpr int kWeatherCacheSize = 112;
constexpr int kConditionsCount = 133;  // the last, 132, is "Unknown"
constexpr int kForecastCount = 26;     // 23 is "Unknown"

// Current conditions: 40 bytes in the cache file.
struct WeatherCurrentRec {
  uint8_t valid = 0;
  int32_t code = kWeatherUnsetCode;  // index into the conditions table
  float temperature = kWeatherMissing;
  float humidity = kWeatherMissing;
  float windDirection = kWeatherMissing;
  float windSpeed = kWeatherMissing;
  float dewPoint = kWeatherMissing;
  uint64_t time = 0;  // FILETIME, UTC
};

// One day's forecast: 24 bytes in the cache file.
struct WeatherForecastRec {
  uint8_t valid = 0;
  float high = kWeatherMissing;
  float low = kWeatherMissing;
  int32_t code = kWeatherUnsetCode;  // index into the forecast table
  uint64_t time = 0;
};

// Cache file image: the current record then the three forecasts, field by
// field, little-endian, padding zero.
void encodeWeatherCache(const WeatherCurrentRec& current, const WeatherForecastRec (&days)[3],
                        uint8_t (&out)[kWeatherCacheSize]);
// False (records untouched) unless exactly 112 bytes are given.
bool decodeWeatherCache(const uint8_t* bytes, size_t size, WeatherCurrentRec& current,
                        WeatherForecastRec (&days)[3]);

// The records into a tagged-record writer, field by field.
void writeWeatherCurrent(pStreamW& w, const WeatherCurrentRec& r);
void writeWeatherForecast(pStreamW& w, const WeatherForecastRec& r);

// The tables: a text's index (exact match), or the "Unknown" index.
int32_t weatherConditionsCode(const char* text);
int32_t weatherForecastCode(const char* text);
const char* weatherConditionsText(int32_t code);
const char* weatherForecastText(int32_t code);

// Where the client reaches the service and keeps its cache.
struct WeatherConfig {
  std::string host;        // "name" (plain HTTP) or "https://name"
  int port = 80;
  std::string apiKey;      // a secret: never logged
  std::string dataFolder;  // ends with '/'; the cache goes to WeatherData/ in it
};

// The settings of the key Weather (Host, Port, ApiKey) over their defaults,
// and the program's data folder.
WeatherConfig readWeatherConfig();
// "api/<key>/conditions/forecast/q/<location>.json" with the key and the
// location percent-encoded.
std::string weatherRequestPath(const std::string& apiKey, const char* location);
// "<folder>WeatherData/<location>_weather.dat"; the location keeps only
// letters, digits, blank, comma, point, '_' and '-' (others become '_'), and
// never starts with a point.
std::string weatherCachePath(const std::string& dataFolder, const char* location);

class WeatherClient {
 public:
  virtual ~WeatherClient() = default;
  // Copies under the client's lock; the error text stays valid until the
  // next call of a getter.
  virtual WeatherCurrentRec* GetCurrent(WeatherCurrentRec* out, const char** errText) = 0;
  // Days 0 to 2; any other day gives an invalid record.
  virtual WeatherForecastRec* GetForecast(WeatherForecastRec* out, int day, const char** errText) = 0;
  // The service's name of the location while data is valid, else null.
  virtual const char* GetLocation(const char** errText) = 0;
  // Waits up to 1500 ms for the first load or fetch.
  virtual bool WaitReady(const char** errText) = 0;
};

WeatherClient* newWeatherClient(const char* location);
WeatherClient* newWeatherClient(const char* location, const WeatherConfig& config);
