// Weather through the local runtime against the weather service stub (P7):
// both records with the service's name of the place, and a silent service.
#if __has_include("testing/weatherstub.h")
#include <gtest/gtest.h>

#include <fstream>

#include "qvtoolslib/weather.h"
#include "testing/runtime/localrt_fixture.h"
#include "testing/weatherstub.h"

namespace {

// Points the runtime at a local stub of the weather service through the key store and checks what
// comes back in the record and in the caller's place buffer. The settings are written before the
// runtime starts. A good answer overwrites the place with the service's own name for it, cut to
// the buffer; a time-out leaves it as it was.
class LocalRTWeather : public LocalRTFixture {
 protected:
  void SetUp() override {
    settings(300);
    start();
  }
  // Truncates and rewrites the whole store, so a second call replaces the timeout and has to
  // repeat the host, port and key.
  void settings(int requestTimeoutMs) {
    std::ofstream(scratch_.file("keystore.ini"), std::ios::trunc)
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\Weather]\n"
        << "Host=sz:127.0.0.1\nPort=sz:" << stub_.port() << "\nApiKey=sz:feedc0de\n"
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\HTTP]\nRequestTimeoutMs=sz:" << requestTimeoutMs
        << "\n";
  }
  WeatherStub stub_;
};

TEST_F(LocalRTWeather, CurrentConditionsAndForecast) {
  WeatherStub::Current now;
  now.location = "Kingston, ON";
  now.tempC = -3.5;
  stub_.SetCurrent(now);
  stub_.SetDays({{"Snow", -1, -9}, {"Clear", 2, -4}, {"Sunny", 5, 0}});
  char place[64] = "Kingston";
  WeatherCurrentRec current;
  RTStatus s = rt_->GetCurrentWeather(place, sizeof place, current);
  ASSERT_TRUE(s.IsOk()) << s.text;
  EXPECT_EQ(current.valid, 1);
  EXPECT_FLOAT_EQ(current.temperature, -3.5f);
  EXPECT_STREQ(place, "Kingston, ON");

  // Eight bytes hold seven characters and the terminator, so "Kingston, ON" comes back as
  // "Kingsto".
  char cut[8] = "Kingsto";
  WeatherForecastRec day;
  s = rt_->GetForecastWeather(cut, sizeof cut, 2, day);
  ASSERT_TRUE(s.IsOk()) << s.text;
  // Days count from 0: day 2 is the third one set, Sunny with a high of 5.
  EXPECT_EQ(day.code, weatherForecastCode("Sunny"));
  EXPECT_FLOAT_EQ(day.high, 5.0f);
  EXPECT_STREQ(cut, "Kingsto") << "cut to the buffer, terminated";
}

TEST_F(LocalRTWeather, ASilentServiceTimesOut) {
  stub_.SetMode(WeatherStub::Mode::kSilent);
  settings(5000);  // the service outlasts the 1.5 s wait for the first data
  char place[64] = "Quiet";
  WeatherCurrentRec current;
  RTStatus s = rt_->GetCurrentWeather(place, sizeof place, current);
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "Error: Time out waiting for initialization.");
  EXPECT_STREQ(place, "Quiet");
}

}  // namespace
#endif
