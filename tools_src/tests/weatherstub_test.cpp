// The weather client against the weather stub (P7), reached through the
// settings of the key store: current conditions and forecasts, an unknown
// location, data it cannot read and a silent service.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "qvtoolslib/weather.h"
#include "testing/tempfolder.h"
#include "testing/weatherstub.h"

namespace {

// Drives a real weather client against a stub server on the local machine. The fixture first
// writes an ini file that holds the stub's address and port and a short request time-out. Both
// tests then follow one order: set what the stub will answer, create the client, wait for it, and
// read the records it filled.
class WeatherStubTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the folder exists and the stub's port is known
  // when the file is written.
  WeatherStubTest() {
    std::ofstream(folder_.file("keystore.ini"))
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\Weather]\n"
        << "Host=sz:127.0.0.1\nPort=sz:" << stub_.port() << "\nApiKey=sz:feedc0de\n"
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\HTTP]\nRequestTimeoutMs=sz:300\n";
  }
  std::unique_ptr<WeatherClient> client(const char* location) {
    std::unique_ptr<WeatherClient> w(newWeatherClient(location));
    EXPECT_NE(w, nullptr);
    return w;
  }

  ScratchFolder folder_{"qvweatherstub"};
  WeatherStub stub_;
  const char* err_ = nullptr;
};

TEST_F(WeatherStubTest, ConditionsAndForecasts) {
  WeatherStub::Current now;
  now.location = "Kingston, ON";
  now.weather = "Overcast";
  now.tempC = -3.5;
  now.humidityPercent = 80;
  stub_.SetCurrent(now);
  stub_.SetDays({{"Snow", -1, -9}, {"Clear", 2, -4}, {"Sunny", 5, 0}});
  std::unique_ptr<WeatherClient> w = client("Kingston, ON");
  ASSERT_TRUE(w->WaitReady(&err_)) << err_;
  // An assertion that ends the test, because the next line indexes the first path. One request has
  // to serve both conditions and forecast.
  ASSERT_EQ(stub_.Paths().size(), 1u);
  EXPECT_EQ(stub_.Paths()[0], "/api/feedc0de/conditions/forecast/q/Kingston%2C%20ON.json");
  WeatherCurrentRec c;
  w->GetCurrent(&c, &err_);
  EXPECT_EQ(c.valid, 1);
  EXPECT_EQ(c.code, weatherConditionsCode("Overcast"));
  EXPECT_FLOAT_EQ(c.temperature, -3.5f);
  EXPECT_FLOAT_EQ(c.humidity, 80.0f);
  WeatherForecastRec f;
  // Days count from 0, so 2 is the third day set above, Sunny with a high of 5.
  w->GetForecast(&f, 2, &err_);
  EXPECT_EQ(f.valid, 1);
  EXPECT_EQ(f.code, weatherForecastCode("Sunny"));
  EXPECT_FLOAT_EQ(f.high, 5.0f);
  EXPECT_STREQ(w->GetLocation(&err_), "Kingston, ON");
}

TEST_F(WeatherStubTest, UnknownLocationInvalidDataAndSilence) {
  struct Case {
    WeatherStub::Mode mode;
    const char* location;
  };
  for (const Case& c : {Case{WeatherStub::Mode::kUnknownLocation, "Nowhere"}, Case{WeatherStub::Mode::kInvalid, "Broken"},
                        Case{WeatherStub::Mode::kSilent, "Quiet"}}) {
    // Set before the client exists, so that its first request already meets this mode.
    stub_.SetMode(c.mode);
    std::unique_ptr<WeatherClient> w = client(c.location);
    // The result is not checked here; the case is judged by the invalid record and the null
    // location.
    w->WaitReady(&err_);
    WeatherCurrentRec rec;
    w->GetCurrent(&rec, &err_);
    EXPECT_EQ(rec.valid, 0) << c.location;
    EXPECT_EQ(w->GetLocation(&err_), nullptr) << c.location;
  }
}

}  // namespace
