// LAN discovery on loopback: responders on the fixed ports 20034 and 8150
// of the loopback broadcast address (the key store of this process points
// the finders there). CTest runs these under a lock on those ports.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "RemoteQV/lanfinder.h"
#include "remotestore.h"
#include "testing/lanresponder.h"
#include "testing/remote/relaypeer.h"

namespace {

constexpr int kLinkar = 20034;
constexpr int kNc = 8150;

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
  void SetUp() override { TestRelay::get(); }  // installs the key store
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
  LanResponder stranger(kLinkar, "127.0.0.2", {1}, 0, 20035);
  LanResponder linkar(kLinkar, "127.0.0.3", {1}, 150);
  ASSERT_TRUE(stranger.IsOpen() && linkar.IsOpen());
  Found f = findWith(theLinkarFinder());
  EXPECT_TRUE(f.ok) << f.text;
  EXPECT_EQ(f.text, "127.0.0.3");
}

}  // namespace
