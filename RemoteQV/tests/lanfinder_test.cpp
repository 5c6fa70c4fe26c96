// LAN discovery on loopback: responders on ports of the loopback broadcast
// address that this process holds (the key store of this process points the
// finders there, in place of 20034 and 8150).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "RemoteQV/lanfinder.h"
#include "remotestore.h"
#include "testing/lanresponder.h"
#include "testing/remote/relaypeer.h"
#include "testing/tempfolder.h"

namespace {

const int kLinkar = TestLanPorts::get().linkar.port();
const int kNc = TestLanPorts::get().nc.port();

std::vector<uint8_t> ncAnswer() { return IdResponder::Reply("NC server", 120); }

struct Found {
  bool ok;
  std::string text;  // the address, or the error
};

Found result(const char* address, const char* error) {
  return address != nullptr ? Found{true, address} : Found{false, error};
}

Found findOnLan() {
  char error[256] = {};
  const char* address = findNetworkControllerOnLan(error, sizeof error);
  return result(address, error);
}

Found findWith(LanFinder& finder) {
  char error[256] = {};
  const char* address = finder.Find(error, sizeof error);
  return result(address, error);
}

class LanDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    TestRelay::get();  // installs the key store
    ASSERT_TRUE(TestLanPorts::get().linkar.IsOpen() && TestLanPorts::get().nc.IsOpen());
  }
};

TEST_F(LanDiscovery, ALinkarIsFoundAndTheNcServerFinderIsNotAsked) {
  LanResponder linkar(kLinkar, "127.0.0.2", {1, 2, 3});
  LanResponder nc(kNc, "127.0.0.3", ncAnswer());
  ASSERT_TRUE(linkar.IsOpen() && nc.IsOpen());
  Found f = findOnLan();
  EXPECT_TRUE(f.ok) << f.text;
  EXPECT_EQ(f.text, "127.0.0.2");
  EXPECT_EQ(nc.Probes(), 0);
  const std::vector<uint8_t> probe = linkar.LastProbe();
  ASSERT_EQ(probe.size(), 153u);
  EXPECT_EQ(std::string(probe.begin(), probe.begin() + 5), "BURNR");
}

TEST_F(LanDiscovery, WithOnlyAnNcServerTheLinkarSearchEndsFirst) {
  LanResponder nc(kNc, "127.0.0.3", ncAnswer());
  ASSERT_TRUE(nc.IsOpen());
  Found linkar = findWith(theLinkarFinder());
  EXPECT_FALSE(linkar.ok);
  EXPECT_EQ(linkar.text, "No Linkar Found on LocalNetwork");
  EXPECT_EQ(nc.Probes(), 0);
  Found f = findOnLan();
  EXPECT_TRUE(f.ok) << f.text;
  EXPECT_EQ(f.text, "127.0.0.3");
  EXPECT_EQ(nc.LastProbe(), (std::vector<uint8_t>{0xE9, 0x03, 0x00, 0x00}));
}

TEST_F(LanDiscovery, TheFirstAnswerWins) {
  for (const bool secondFirst : {false, true}) {
    {
      LanResponder a(kLinkar, "127.0.0.2", {1}, secondFirst ? 200 : 0);
      LanResponder b(kLinkar, "127.0.0.4", {1}, secondFirst ? 0 : 200);
      ASSERT_TRUE(a.IsOpen() && b.IsOpen());
      Found f = findWith(theLinkarFinder());
      EXPECT_TRUE(f.ok) << f.text;
      EXPECT_EQ(f.text, secondFirst ? "127.0.0.4" : "127.0.0.2");
    }
    // The late answer has gone out; the finder's receive thread takes it
    // (and ignores it) before the next search begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

TEST_F(LanDiscovery, WithNoResponderTheNcServerFinderHasTheLastWord) {
  Found f = findOnLan();
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.text, "No DIRaredi Found on LocalNetwork");
}

TEST_F(LanDiscovery, IllFormedAnswersAreIgnoredAndTheWaitGoesOn) {
  std::vector<uint8_t> shortAnswer = ncAnswer();
  shortAnswer.pop_back();
  std::vector<uint8_t> wrongWord = ncAnswer();
  wrongWord[1] = 0;
  LanResponder bad1(kNc, "127.0.0.2", shortAnswer);
  LanResponder bad2(kNc, "127.0.0.5", wrongWord);
  LanResponder good(kNc, "127.0.0.3", ncAnswer(), 150);
  ASSERT_TRUE(bad1.IsOpen() && bad2.IsOpen() && good.IsOpen());
  Found f = findWith(theDIRarediFinder());
  EXPECT_TRUE(f.ok) << f.text;
  EXPECT_EQ(f.text, "127.0.0.3");
}

TEST_F(LanDiscovery, ALinkarAnswerMustComeFromItsPort) {
  LanResponder stranger(kLinkar, "127.0.0.2", {1}, 0, TestLanPorts::get().stranger.port());
  LanResponder linkar(kLinkar, "127.0.0.3", {1}, 150);
  ASSERT_TRUE(stranger.IsOpen() && linkar.IsOpen());
  Found f = findWith(theLinkarFinder());
  EXPECT_TRUE(f.ok) << f.text;
  EXPECT_EQ(f.text, "127.0.0.3");
}

// Without a port setting, or with one that is no port, a finder probes the
// port every Linkar and NC server listens on. (What answers there is not
// this test's business; nothing of the suite does.)
TEST_F(LanDiscovery, TheFindersKeepTheirPortsWithoutAUsableSetting) {
  const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\LanDiscovery]\n"
                          "BroadcastAddress=sz:" + std::string(kLoopbackBroadcast) + "\n";
  TempFolder folder;
  ScopedEnv store("QV_KEYSTORE", (folder / "keystore.ini").c_str());
  char error[256] = {};
  folder.write("keystore.ini", key);
  LinkarFinder linkar;
  linkar.Find(error, sizeof error);
  EXPECT_EQ(linkar.SearchedPort(), 20034);
  folder.write("keystore.ini", key + "NcServerPort=sz:70000\n");
  DIRarediFinder nc;
  nc.Find(error, sizeof error);
  EXPECT_EQ(nc.SearchedPort(), 8150);
}

}  // namespace
