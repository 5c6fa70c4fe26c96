// Weather blocks of a simulated device against the weather service stub
// (P7), and against a scripted client where the data must turn invalid and
// valid again: shared clients per place, the parameters, the fetch flag and
// the error line once per episode.
#if __has_include("testing/weatherstub.h")
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "model/blk_misc.h"
#include "qvtoolslib/bytes.h"
#include "runtime/sim/simblk_weather.h"
#include "runtime/tests/sim_helpers.h"
#include "runtime/sim/wvscanner.h"
#include "testing/eventually.h"
#include "testing/fakes/logcapture.h"
#include "testing/weatherstub.h"

namespace {

// Both getters reset the caller's record before filling it, so nothing from an earlier reading
// survives. They set the error text on valid readings too, so only the record's valid field tells
// a reader whether the text applies.
class ScriptedWeather : public WeatherClient {
 public:
  // Atomic because the test flips it while the device holding this client is running.
  std::atomic<bool> valid{true};
  WeatherCurrentRec* GetCurrent(WeatherCurrentRec* out, const char** errText) override {
    *out = WeatherCurrentRec();
    out->valid = valid.load() ? 1 : 0;
    out->temperature = 21.0f;
    *errText = "Error: no data";
    return out;
  }
  WeatherForecastRec* GetForecast(WeatherForecastRec* out, int, const char** errText) override {
    *out = WeatherForecastRec();
    out->valid = valid.load() ? 1 : 0;
    out->high = 30.0f;
    *errText = "Error: no forecast";
    return out;
  }
  const char* GetLocation(const char**) override { return nullptr; }
  // Reports ready at once, so tests with this client need no stub request and can call start()
  // directly.
  bool WaitReady(const char**) override { return true; }
};

class WeatherBlk : public SimFixture {
 protected:
  // The stub is a member, so it already has its port when this body writes the keystore, and the
  // file is in place before a test calls start(). The scanner outlives a single test, so its item
  // count is kept as a baseline and tests compare against items_ plus what they add.
  WeatherBlk() {
    std::ofstream(scratch_.file("keystore.ini"), std::ios::trunc)
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\Weather]\n"
        << "Host=sz:127.0.0.1\nPort=sz:" << stub_.port() << "\nApiKey=sz:feedc0de\n"
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\HTTP]\nRequestTimeoutMs=sz:3000\n";
    items_ = theWVScanner().ItemCount();
  }
  // The device goes first, while the stub and the log capture still exist. The maker is cleared
  // because the scanner would otherwise keep a lambda holding this test's client pointer.
  ~WeatherBlk() override {
    sim_.reset();
    theWVScanner().SetClientMaker(nullptr);
  }
  void addWV(const char* name, int32_t item, const char* place, bool fetch = true) {
    auto* b = add<WVFncBlkDef>(BT_WV, name);
    b->item = item;
    setFixedText(b->location, place, kLocationSize);
    b->validated = fetch;
  }
  void addWFV(const char* name, int32_t item, int32_t day, const char* place, bool fetch = true) {
    auto* b = add<WFVFncBlkDef>(BT_WFV, name);
    b->item = item;
    b->day = day;
    setFixedText(b->location, place, kLocationSize);
    b->validated = fetch;
  }
  // Starts the device and waits until the service has been asked: the
  // client's first answer may come later than its readers' wait on a busy
  // machine.
  bool startAsked() {
    start();
    return eventually([&] { return !stub_.Paths().empty(); });
  }
  // Counts matching lines, not matches: a line that holds the text twice adds one.
  int errors(const char* text) {
    int n = 0;
    for (const std::string& l : log_.Lines()) n += l.find(text) != std::string::npos;
    return n;
  }

  WeatherStub stub_;
  AppLogCapture log_;
  int32_t items_ = 0;
};

// Seven fetching blocks spell one place three ways, yet they add one scanner item and cause one
// request.
TEST_F(WeatherBlk, PlacesThatDifferInCaseShareOneClient) {
  addWV("T", 0, "Ottawa");
  addWV("H", 1, "OTTAWA");
  addWV("D", 2, "ottawa");
  addWV("C", 3, "Ottawa");
  addWV("WD", 4, "Ottawa");
  addWV("WS", 5, "Ottawa");
  addWV("X", 6, "Ottawa");
  addWV("OFF", 0, "Ottawa", false);
  ASSERT_TRUE(startAsked());
  EXPECT_EQ(theWVScanner().ItemCount(), items_ + 1);
  // startAsked() only shows that the request arrived; this step lets the blocks read the answer
  // into the table.
  step();
  EXPECT_FLOAT_EQ(table("T"), 4.5f);
  EXPECT_FLOAT_EQ(table("H"), 65.0f);
  EXPECT_FLOAT_EQ(table("D"), -1.25f);
  EXPECT_FLOAT_EQ(table("C"), static_cast<float>(weatherConditionsCode("Light Rain")));
  EXPECT_FLOAT_EQ(table("WD"), 270.0f);
  EXPECT_FLOAT_EQ(table("WS"), 12.5f);
  // Compared bit for bit, since an unknown parameter must leave this exact pattern. A forecast
  // block differs: its unknown parameter reads 0.
  EXPECT_EQ(floatBits(table("X")), 0xFCF0BDC2u) << "no parameter 6";
  EXPECT_EQ(table("OFF"), 0.0f) << "the fetch flag off keeps 0";
  EXPECT_EQ(stub_.Paths().size(), 1u);
  sim_.reset();
  EXPECT_EQ(theWVScanner().ItemCount(), items_) << "the last user takes the client along";
}

TEST_F(WeatherBlk, ADeviceOfForecastBlocksOnlyWorks) {
  addWFV("HI", 0, 1, "Kingston");
  addWFV("LO", 1, 2, "Kingston");
  addWFV("C", 2, 0, "Kingston");
  addWFV("X", 3, 0, "Kingston");
  ASSERT_TRUE(startAsked());
  step();
  EXPECT_FLOAT_EQ(table("HI"), 9.0f);
  EXPECT_FLOAT_EQ(table("LO"), -5.0f);
  EXPECT_FLOAT_EQ(table("C"), static_cast<float>(weatherForecastCode("Chance of Rain")));
  EXPECT_EQ(table("X"), 0.0f) << "no forecast parameter 3 reads 0";
  float v = 0;
  const char* name = nullptr;
  CountedPtr<RtSimBlk> b(CreateSimBlock(device_.get(), ix("HI")));
  EXPECT_FALSE(b->GetNV(name, v)) << "no non-volatile value";
}

TEST_F(WeatherBlk, InvalidDataAreLoggedOncePerEpisode) {
  // Set before the device starts, so the very first answer is already invalid.
  stub_.SetMode(WeatherStub::Mode::kInvalid);
  addWV("T", 0, "Nowhere");
  ASSERT_TRUE(startAsked());
  step(3);
  EXPECT_EQ(floatBits(table("T")), 0xFCF0BDC2u);
  EXPECT_EQ(errors("E:WVScanner WetherItem Error: "), 1);
}

TEST_F(WeatherBlk, AValidReadingReArmsTheErrorLine) {
  // The maker hands out this same pointer on each call, so it must run for one place only. A
  // second place would give two items the same object to delete. The pointer stays usable only
  // while the device keeps the item alive.
  ScriptedWeather* client = new ScriptedWeather;  // the scanner's item owns it
  theWVScanner().SetClientMaker([client](const char*) { return client; });
  addWV("T", 0, "Scripted");
  addWFV("F", 0, 0, "Scripted");
  start();
  EXPECT_EQ(theWVScanner().ItemCount(), items_ + 1);
  step();
  EXPECT_FLOAT_EQ(table("T"), 21.0f);
  EXPECT_FLOAT_EQ(table("F"), 30.0f);
  client->valid = false;
  step(3);
  EXPECT_EQ(errors("WVScanner WetherItem Error: Error: no data"), 1);
  EXPECT_EQ(errors("WetherForcastItem Error"), 0) << "one flag per place: the first reader logs";
  // One valid step re-arms the line: three invalid steps logged it once, and the single invalid
  // step after this one brings the count to 2.
  client->valid = true;
  step();
  client->valid = false;
  step();
  EXPECT_EQ(errors("WVScanner WetherItem Error: Error: no data"), 2);
}

}  // namespace
#endif
