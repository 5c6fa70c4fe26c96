/*
 * Tests the weather client from its record formats up to whole fetches. The WeatherRecords tests
 * need no network: they pin the bytes of the cache and the stream, the code tables, and the
 * building of request and file paths. WeatherClientTest then runs real clients against a local
 * HTTP server, with the cache in a temporary folder. A client is made, WaitReady() is called, and
 * only then are records read; the server's request count tells whether the data came from the
 * network or the cache.
 */
#include "qvtoolslib/weather.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/filetime.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "testing/httpserver.h"
#include "testing/tempfolder.h"

namespace {

// A reply as the service sends it (trimmed to what the client reads).
const char kWeatherReply[] = R"({
 "response": {"version": "0.1"},
 "current_observation": {
  "display_location": {"full": "Ottawa, ON"},
  "weather": "Light Rain", "temp_c": 4.5, "relative_humidity": "65%",
  "wind_degrees": 270, "wind_kph": 12.5, "dewpoint_c": -1.25
 },
 "forecast": {"simpleforecast": {"forecastday": [
  {"conditions": "Chance of Rain", "high": {"celsius": "12"}, "low": {"celsius": "3"}},
  {"conditions": "Sunny", "high": {"celsius": "9"}, "low": {"celsius": "-2"}},
  {"conditions": "partly cloudy", "high": {"celsius": "7"}, "low": {"celsius": "-5"}}
 ]}}
})";

const char kUnknownPlace[] =
    R"({"response": {"error": {"type": "querynotfound", "description": "No cities match your search query"}}})";

TEST(WeatherRecords, CacheLayoutIsByteExact) {
  WeatherCurrentRec c;
  c.valid = 1;
  c.code = 4;
  c.temperature = 1.5f;
  // Every byte of the time differs, so a swapped order would show: the lowest, 0x08, lands at
  // offset 32 and the highest, 0x01, at 39.
  c.time = 0x0102030405060708ULL;
  WeatherForecastRec days[3];
  days[2].valid = 1;
  days[2].high = 2.0f;
  days[2].code = 20;
  days[2].time = 0x1112131415161718ULL;
  uint8_t bytes[kWeatherCacheSize];
  encodeWeatherCache(c, days, bytes);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[4], 4);
  EXPECT_EQ(0, std::memcmp(bytes + 8, "\x00\x00\xc0\x3f", 4));    // 1.5f
  EXPECT_EQ(0, std::memcmp(bytes + 12, "\xc2\xbd\xf0\xfc", 4));   // the missing value
  EXPECT_EQ(bytes[32], 0x08);
  EXPECT_EQ(bytes[39], 0x01);
  // The current record takes 40 bytes and each day 24, so day 2 starts at 40 + 2 * 24 = 88 and the
  // whole cache is 40 + 3 * 24 = 112. These offsets must not move, or cache files already on disk
  // would be misread.
  const uint8_t* d2 = bytes + 40 + 48;
  EXPECT_EQ(d2[0], 1);
  EXPECT_EQ(0, std::memcmp(d2 + 4, "\x00\x00\x00\x40", 4));
  EXPECT_EQ(d2[12], 20);
  EXPECT_EQ(d2[16], 0x18);
  EXPECT_EQ(0, std::memcmp(bytes + 40 + 12, "\x02\x00\x00\x80", 4));  // unset code -2147483646

  WeatherCurrentRec c2;
  WeatherForecastRec days2[3];
  // One byte short is refused, and the output record stays invalid.
  EXPECT_FALSE(decodeWeatherCache(bytes, 111, c2, days2));
  EXPECT_EQ(c2.valid, 0);
  ASSERT_TRUE(decodeWeatherCache(bytes, sizeof bytes, c2, days2));
  EXPECT_EQ(c2.code, 4);
  EXPECT_EQ(c2.temperature, 1.5f);
  EXPECT_EQ(c2.humidity, kWeatherMissing);
  EXPECT_EQ(c2.time, c.time);
  EXPECT_EQ(days2[2].high, 2.0f);
  EXPECT_EQ(days2[2].time, days[2].time);
  EXPECT_EQ(days2[0].code, kWeatherUnsetCode);
}

TEST(WeatherRecords, RecordStreamFields) {
  WeatherCurrentRec c;
  c.valid = 1;
  c.code = 7;
  c.windSpeed = 3.0f;
  c.time = 99;
  WeatherForecastRec f;
  f.low = -4.0f;
  f.code = 13;
  std::unique_ptr<bStreamPlus> mem(newbStreamPlusMem());
  {
    // The block ends the writer before the stream is rewound and read.
    pStreamWriter w(mem.get(), 77, 1);
    writeWeatherCurrent(w, c);
    writeWeatherForecast(w, f);
  }
  mem->Seek(0);
  pStreamR r(static_cast<bStream*>(mem.get()));
  // The stream form has no padding, unlike the cache. The current record is 1 + 4 + 5 * 4 + 8 = 33
  // bytes, and a forecast is 1 + 4 + 4 + 4 + 8 = 21.
  ASSERT_EQ(r.Length(), 33 + 21);
  StatRecordA a;
  ASSERT_EQ(loadStatRecordA(r, a), 33);
  EXPECT_EQ(a.valid, 1);
  EXPECT_EQ(a.word, 7u);
  float wind;
  // The record carries floats as raw 32-bit patterns, so the bits are copied back rather than
  // converted as a number.
  std::memcpy(&wind, &a.values[3], 4);
  EXPECT_EQ(wind, 3.0f);
  // The start values differ from the expected ones, so a read that stored nothing would be
  // noticed. The reads below must follow the order of writing: valid, high, low, code, time.
  uint8_t valid = 9;
  uint32_t high = 0, low = 0;
  int32_t code = 0;
  uint64_t time = 1;
  r.ReadChar(valid);
  r.ReadUInt(high);
  r.ReadUInt(low);
  r.ReadInt(code);
  r.ReadUInt64(time);
  float lowF;
  std::memcpy(&lowF, &low, 4);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(lowF, -4.0f);
  EXPECT_EQ(code, 13);
  EXPECT_EQ(time, 0u);
}

TEST(WeatherRecords, Tables) {
  // Matching is by exact letter case, and text that is not found gets a fallback code: 132 for
  // conditions and 23 for forecasts. So "light rain" gives 132 although "Light Rain" is 4. The
  // forecast fallback lies inside the table's range, as "Scattered" is 25.
  struct {
    int32_t code;
    const char* text;
  } conditions[] = {{0, "Drizzle"},         {1, "Light Drizzle"}, {2, "Heavy Drizzle"}, {3, "Rain"},
                    {4, "Light Rain"},      {119, "Heavy Freezing Fog"}, {120, "Patches of Fog"},
                    {129, "Squals"},        {132, "Unknown"}, {132, "light rain"}, {132, "Tornado"}};
  for (const auto& c : conditions) EXPECT_EQ(weatherConditionsCode(c.text), c.code) << c.text;
  EXPECT_STREQ(weatherConditionsText(93), "Thunderstorm");
  EXPECT_EQ(weatherConditionsText(133), nullptr);
  struct {
    int32_t code;
    const char* text;
  } forecasts[] = {{0, "Chance of Flurries"}, {6, "Chance of a Thunderstorm"}, {20, "Sunny"},
                   {25, "Scattered"},         {23, "sunny"},                    {23, "Drizzle"}};
  for (const auto& f : forecasts) EXPECT_EQ(weatherForecastCode(f.text), f.code) << f.text;
}

TEST(WeatherRecords, RequestAndCachePaths) {
  EXPECT_EQ(weatherRequestPath("7c1e90ab4d2f6803", "Ottawa, ON"),
            "api/7c1e90ab4d2f6803/conditions/forecast/q/Ottawa%2C%20ON.json");
  // Slashes, '?' and '#' are escaped in both parts, so neither can add a path segment or start a
  // query. Dots stay as they are.
  EXPECT_EQ(weatherRequestPath("k/../x", "a/../../b?c#d"),
            "api/k%2F..%2Fx/conditions/forecast/q/a%2F..%2F..%2Fb%3Fc%23d.json");
  struct {
    const char* location;
    // Only a leading dot is replaced, while each slash, backslash, colon and non-ASCII byte
    // becomes '_'. "../etc/passwd" turns into "_._etc_passwd": first dot replaced, second kept,
    // both slashes replaced. The name therefore stays a single file in WeatherData.
    const char* file;
  } cases[] = {{"Ottawa, ON", "/d/WeatherData/Ottawa, ON_weather.dat"},
               {"../etc/passwd", "/d/WeatherData/_._etc_passwd_weather.dat"},
               {".hidden", "/d/WeatherData/_hidden_weather.dat"},
               {"Z\xfcrich\\x:y", "/d/WeatherData/Z_rich_x_y_weather.dat"}};
  for (const auto& c : cases) EXPECT_EQ(weatherCachePath("/d/", c.location), c.file);
}

class WeatherClientTest : public ::testing::Test {
 protected:
  // The place name in the request path picks the reply, so a test chooses its case by the location
  // it gives the client. The "Broken" reply is valid JSON but has no "weather" field.
  HttpTestServer::Reply serve(const HttpTestServer::Request& req) {
    HttpTestServer::Reply r;
    if (req.path.find("/q/Nowhere.json") != std::string::npos) r.body = kUnknownPlace;
    else if (req.path.find("/q/Broken.json") != std::string::npos) r.body = "{\"current_observation\": {\"display_location\": {\"full\": \"B\"}, \"temp_c\": 1}}";
    else if (req.path.find("/q/Silent.json") != std::string::npos) r.silent = true;
    else r.body = kWeatherReply;
    return r;
  }
  WeatherConfig config() {
    WeatherConfig c;
    c.host = "127.0.0.1";
    c.port = server.port();
    c.apiKey = "0123456789abcdef";
    c.dataFolder = folder.slashed();
    return c;
  }
  std::string cacheFile(const char* location) { return weatherCachePath(folder.slashed(), location); }

  TempFolder folder{"qvweather"};
  HttpTestServer server{[this](const HttpTestServer::Request& r) { return serve(r); }};
  const char* err = nullptr;
};

TEST_F(WeatherClientTest, FetchFillsRecordsAndCacheThenRestartUsesCache) {
  {
    // This client is gone before the next one starts, so the second can have the data only from
    // the cache file.
    std::unique_ptr<WeatherClient> w(newWeatherClient("Ottawa, ON", config()));
    ASSERT_TRUE(w->WaitReady(&err)) << err;
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.last().path, "/api/0123456789abcdef/conditions/forecast/q/Ottawa%2C%20ON.json");
    WeatherCurrentRec c;
    w->GetCurrent(&c, &err);
    EXPECT_EQ(c.valid, 1);
    EXPECT_EQ(c.code, 4);  // Light Rain
    EXPECT_FLOAT_EQ(c.temperature, 4.5f);
    // The service mixes types: humidity is text with a percent sign, "65%", and the forecast
    // temperatures are quoted, while temp_c is a plain number.
    EXPECT_FLOAT_EQ(c.humidity, 65.0f);
    EXPECT_FLOAT_EQ(c.windDirection, 270.0f);
    EXPECT_FLOAT_EQ(c.windSpeed, 12.5f);
    EXPECT_FLOAT_EQ(c.dewPoint, -1.25f);
    EXPECT_GT(c.time, 0u);
    WeatherForecastRec f[4];
    // Asks for one day more than the reply holds, to show that an index past the last day gives an
    // invalid record.
    for (int d = 0; d < 4; ++d) w->GetForecast(&f[d], d, &err);
    EXPECT_EQ(f[0].code, 1);
    EXPECT_FLOAT_EQ(f[0].high, 12.0f);
    EXPECT_FLOAT_EQ(f[1].low, -2.0f);
    EXPECT_EQ(f[1].code, 20);
    EXPECT_EQ(f[2].code, 23);  // letter case counts
    EXPECT_EQ(f[2].valid, 1);
    EXPECT_EQ(f[3].valid, 0);  // no fourth day
    EXPECT_STREQ(w->GetLocation(&err), "Ottawa, ON");
    EXPECT_EQ(std::filesystem::file_size(cacheFile("Ottawa, ON")), 112u);
  }
  std::unique_ptr<WeatherClient> again(newWeatherClient("Ottawa, ON", config()));
  ASSERT_TRUE(again->WaitReady(&err));
  EXPECT_EQ(server.requestCount(), 1);  // served from the cache
  WeatherCurrentRec c;
  again->GetCurrent(&c, &err);
  EXPECT_EQ(c.valid, 1);
  EXPECT_FLOAT_EQ(c.temperature, 4.5f);
}

TEST_F(WeatherClientTest, StaleOrDamagedCacheIsFetchedAgain) {
  // A cache of the wrong size counts as missing.
  std::filesystem::create_directories(folder.slashed() + "WeatherData");
  // 111 bytes is one short of the 112 a cache must have.
  std::ofstream(cacheFile("Ottawa, ON"), std::ios::binary) << std::string(111, '\x01');
  {
    std::unique_ptr<WeatherClient> w(newWeatherClient("Ottawa, ON", config()));
    ASSERT_TRUE(w->WaitReady(&err));
    EXPECT_EQ(server.requestCount(), 1);
  }
  // A cache older than 30 minutes is refreshed.
  WeatherCurrentRec c;
  WeatherForecastRec days[3];
  // 1801 seconds is one past the 30-minute limit of 1800. The age is in the record, as the file
  // itself has just been written.
  c.time = platform::nowFileTime() - 1801ULL * platform::kFileTimePerSecond;
  uint8_t bytes[kWeatherCacheSize];
  encodeWeatherCache(c, days, bytes);
  std::ofstream(cacheFile("Ottawa, ON"), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  std::unique_ptr<WeatherClient> w(newWeatherClient("Ottawa, ON", config()));
  ASSERT_TRUE(w->WaitReady(&err));
  // One request for the damaged file and one for the stale one.
  EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(WeatherClientTest, UnknownLocationAndBrokenReply) {
  std::unique_ptr<WeatherClient> w(newWeatherClient("Nowhere", config()));
  // WaitReady() succeeds although the lookup failed: it reports that the first fetch is over, not
  // that there is data. The failure itself comes out through GetCurrent(), as an invalid record
  // and a message.
  ASSERT_TRUE(w->WaitReady(&err));
  WeatherCurrentRec c;
  w->GetCurrent(&c, &err);
  EXPECT_EQ(c.valid, 0);
  EXPECT_STREQ(err, "Location (Nowhere) Error (No cities match your search query)");
  EXPECT_EQ(w->GetLocation(&err), nullptr);
  // An error reply leaves no cache file behind.
  EXPECT_FALSE(std::filesystem::exists(cacheFile("Nowhere")));

  std::unique_ptr<WeatherClient> b(newWeatherClient("Broken", config()));
  ASSERT_TRUE(b->WaitReady(&err));
  b->GetCurrent(&c, &err);
  EXPECT_EQ(c.valid, 0);
  // The message names the JSON path of the field that could not be read.
  EXPECT_STREQ(err, "Error:( GetString Error: current_observation.weather not found )");
}

TEST_F(WeatherClientTest, NoServiceAndSlowService) {
  WeatherConfig gone = config();
  {
    // The server lives only for this block, which yields a port number that nothing listens on
    // afterwards.
    HttpTestServer closed([](const HttpTestServer::Request&) { return HttpTestServer::Reply(); });
    gone.port = closed.port();
  }
  std::unique_ptr<WeatherClient> w(newWeatherClient("Ottawa, ON", gone));
  ASSERT_TRUE(w->WaitReady(&err));
  WeatherCurrentRec c;
  w->GetCurrent(&c, &err);
  EXPECT_EQ(c.valid, 0);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the error number open.
  EXPECT_EQ(std::string(err).rfind("Error:(WinHttpSendRequest Error ", 0), 0u) << err;

  // The first fetch outlasts WaitReady; deleting the client then waits for
  // its worker before anything is freed.
  std::unique_ptr<WeatherClient> slow(newWeatherClient("Silent", config()));
  EXPECT_FALSE(slow->WaitReady(&err));
  EXPECT_STREQ(err, "Error: Time out waiting for initialization.");
  // Before the first fetch is over, a getter returns at once with its own message instead of
  // waiting.
  EXPECT_EQ(slow->GetLocation(&err), nullptr);
  EXPECT_STREQ(err, "Error:(WeatherClient Uninitialized)");
}

}  // namespace
