/*
 * Checks tool settings first without a keystore, where defaults apply, and then with one written
 * by the test. Each test has its own folder and writes the store through writeStore() before
 * reading the values it expects from it. The last test goes the whole way, from store text through
 * the weather configuration to a request on a local HTTP server.
 */
#include "qvtoolslib/toolsettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "qvtoolslib/commport.h"
#include "qvtoolslib/weather.h"
#include "testing/httpserver.h"
#include "testing/tempfolder.h"

namespace {

// QV_KEYSTORE and QV_DATA_DIR point into a temporary folder for one test.
class SettingsTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next setting is read.
  void writeStore(const std::string& text) { std::ofstream(folder_.file("keystore.ini")) << text; }

  ScratchFolder folder_{"qvsettings"};
};

const char kStore[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\Cipher]\n"
    "Key=sz:00112233445566778899aabbccddeeff\n"
    "IV=sz:not hex at all\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\SerialPorts]\n"
    "COM3=sz:/dev/ttyUSB0\n"
    "COM4=sz:ttyUSB1\n";

TEST_F(SettingsTest, DefaultsWithoutStoreAndValuesFromIt) {
  char text[64];
  EXPECT_STREQ(readToolSetting("Weather", "Host", "localhost", text, sizeof text), "localhost");
  WeatherConfig config = readWeatherConfig();
  EXPECT_EQ(config.apiKey, "7ce99d0c1b70f784");
  EXPECT_EQ(config.port, 80);
  EXPECT_EQ(config.dataFolder, folder_.dataFolder());

  writeStore(kStore);
  // The default starts with 1 and the stored key with 0x00, so key[0] tells which of the two was
  // copied out.
  unsigned char def[16] = {1};
  unsigned char key[16];
  EXPECT_TRUE(readToolSettingBytes("Cipher", "Key", def, key, 16));
  EXPECT_EQ(key[0], 0x00);
  EXPECT_EQ(key[1], 0x11);
  EXPECT_EQ(key[15], 0xff);
  EXPECT_FALSE(readToolSettingBytes("Cipher", "IV", def, key, 16));  // not 32 hex digits
  EXPECT_EQ(key[0], 1);
  EXPECT_FALSE(readToolSettingBytes("Cipher", "Missing", def, key, 16));

  char path[64];
  ASSERT_TRUE(commPortDevicePath("COM3", path, sizeof path));
  EXPECT_STREQ(path, "/dev/ttyUSB0");
  EXPECT_FALSE(commPortDevicePath("COM4", path, sizeof path));  // a setting must be a path
  // COM5 is not in the store, so the path is built from the number less one: 5 gives ttyS4.
  ASSERT_TRUE(commPortDevicePath("COM5", path, sizeof path));
  EXPECT_STREQ(path, "/dev/ttyS4");
}

TEST_F(SettingsTest, WeatherServiceFromTheStore) {
  HttpTestServer server([](const HttpTestServer::Request&) {
    HttpTestServer::Reply r;
    r.body = R"({"response": {"error": {"description": "nothing here"}}})";
    return r;
  });
  // The port is known only once the server runs, so the store is written after it and before the
  // client is made.
  writeStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\Weather]\nHost=sz:127.0.0.1\nPort=sz:" +
             std::to_string(server.port()) + "\nApiKey=sz:feedfacefeedface\n");
  std::unique_ptr<WeatherClient> w(newWeatherClient("Here"));
  const char* err = nullptr;
  ASSERT_TRUE(w->WaitReady(&err));
  EXPECT_EQ(server.requestCount(), 1);
  EXPECT_EQ(server.last().path, "/api/feedfacefeedface/conditions/forecast/q/Here.json");
  WeatherCurrentRec c;
  w->GetCurrent(&c, &err);
  EXPECT_STREQ(err, "Location (Here) Error (nothing here)");
}

}  // namespace
