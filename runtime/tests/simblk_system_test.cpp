// The simulated system-value and e-mail blocks; the e-mail block posts to
// the mail stub (P7) on a loopback port named in the key store.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "model/blk_misc.h"
#include "runtime/sim/simblk_system.h"
#include "runtime/sim/simmail.h"
#include "sim_helpers.h"
#include "testing/fakes/logcapture.h"
#include "testing/mailstub.h"

namespace {

// The time zone and locale are fixed for each test so that time values and number texts do not
// depend on the machine.
class SimSystem : public SimFixture {
 protected:
  SimSystem() : tz_("TZ", "UTC0"), locale_("LC_ALL", "C") {}
  // A device of the type in place of the current one.
  void freshOfType(int32_t devType) {
    // The simulation goes before the device it was started on. The new device then needs its
    // parent and scan mode set again, as a replaced device brings neither from the old one.
    sim_.reset();
    device_.reset(newDefaultDevice(devType, "Dev", kAddress, 0));
    device_->setParent(&comm_);
    device_->setScanMode(SCAN_ON);
  }
  void addSys(const char* name, int32_t code) { add<SYSFncBlkDef>(BT_SYS, name)->item = code; }

  ScopedEnv tz_, locale_;
};

TEST_F(SimSystem, OrdinaryAndNetworkControllerValues) {
  struct Case {
    int32_t code;
    float ordinary;  // after one step of 500 ms, then after a second of 1500 ms
    float ordinary2;
    float network;
    float network2;
  };
  // The average is (old + interval) / 2. Ordinary devices start from the first interval: 500, then
  // (500 + 1500) / 2 = 1000. Network controllers start from 0: 250, then (250 + 1500) / 2 = 875.
  const Case cases[] = {
      {0, 7.0f, 7.0f, 7.0f, 7.0f},            // address
      {1, 500.0f, 1000.0f, 250.0f, 875.0f},   // running average
      {2, 500.0f, 1500.0f, 500.0f, 1500.0f},  // largest interval
      {4, 1.0f, 1.0f, 0.0f, 0.0f},           {5, 0.0f, 0.0f, 0.0f, 0.0f},
      {7, 0.0f, 0.0f, 0.0f, 0.0f},           {8, 9.0f, 9.0f, 0.0f, 0.0f},
      {40, 9.0f, 9.0f, 0.0f, 0.0f},
  };
  for (bool network : {false, true}) {
    for (const Case& c : cases) {
      freshOfType(network ? kNetworkControllerDevType : 21);
      addSys("S", c.code);
      start();
      // The 9 makes an untouched value visible: codes 8 and 40 keep it on ordinary devices, while
      // a network controller overwrites it with 0.
      ASSERT_TRUE(set("S", 9.0f));
      step();
      EXPECT_EQ(table("S"), network ? c.network : c.ordinary) << c.code << " network " << network;
      // These 1000 ms add to the 500 ms of step(), which gives the second interval of 1500 ms.
      clock_.AdvanceMs(1000);
      step();
      EXPECT_EQ(table("S"), network ? c.network2 : c.ordinary2) << c.code << " network " << network;
    }
  }
  // The last interval in seconds on ordinary devices.
  freshOfType(21);
  addSys("S", 3);
  start();
  step();
  EXPECT_EQ(table("S"), 0.5f);
}

// A value is inserted with a space on each side, hence the double spaces. Blocks are tried in
// their order without looking for the longest name, so T takes "%T1" and leaves the "1" behind.
TEST(SimMail, Expansion) {
  struct Case {
    const char* what;
    const char* message;
    std::vector<MailBlockText> blocks;
    std::string expected;
  };
  const Case cases[] = {
      {"one token", "Temp %T1 high", {{"T1", 21.5f, "C"}}, "Temp  21.500000C  high"},
      {"every occurrence", "%A/%A", {{"A", 1.0f, ""}}, " 1.000000 / 1.000000 "},
      {"the first block in order decides", "x %T1", {{"T", 2.0f, "u"}, {"T1", 3.0f, "v"}}, "x  2.000000u 1"},
      {"a units text holding a token is not expanded again", "%T", {{"T", 1.0f, "%T"}}, " 1.000000%T "},
      {"no token", "plain 100% text", {{"X", 1.0f, ""}}, "plain 100% text"},
      {"a name is case-sensitive", "%t1", {{"T1", 1.0f, ""}}, "%t1"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandMailMessage(c.message, c.blocks), c.expected) << c.what;
  // The text never grows beyond the message's length + 255.
  const std::string many(200, 'x');
  // The message has 80 characters and each value would add over 200, so the text must stop at
  // exactly 80 + 255 = 335.
  std::string message;
  for (int i = 0; i < 40; ++i) message += "%V";
  const std::string out = expandMailMessage(message.c_str(), {{"V", -1e37f, many}});
  EXPECT_EQ(out.size(), message.size() + 255);
}

// The byte 0xe9 must be encoded as unsigned; sign extension would yield more than two hex digits.
// Hex digits are lower case, and a space becomes "+", so a real plus sign has to become "%2b".
TEST(SimMail, UrlEncodeAndBody) {
  struct Case {
    const char* text;
    const char* encoded;
  };
  const Case cases[] = {{"a b&c", "a+b%26c"},
                        {"AZaz09-._~", "AZaz09-._~"},
                        {"50%=x+y", "50%25%3dx%2by"},
                        {"\xe9\x7f\n", "%e9%7f%0a"},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(urlEncode(c.text), c.encoded) << c.text;
  EXPECT_EQ(mailBody("a b", "S&t", "x@y", "C@d"), "msg=a+b&subject=S%26t&emailto=x%40y&emailfrom=C%40d");
}

class SimMailBlock : public SimSystem {
 protected:
  // The temporary stream is closed at the end of the statement, so the settings are complete on
  // disk before the block can read them. The port is that of the stub, so the mail stays on this
  // machine.
  void settings(int port, int intervalSec) {
    std::ofstream(scratch_.file("keystore.ini"))
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\Mail]\n"
        << "Host=sz:127.0.0.1\nPort=sz:" << port << "\nSenderDomain=sz:example.test\n"
        << "IntervalSec=sz:" << intervalSec << "\n";
  }
  // The trigger is stored as a name, so a test can give one that no block has. Edge 0 fires when
  // the trigger rises, 1 when it falls.
  EMFncBlkDef* addMail(const char* trigger, int32_t edge = 0) {
    addAV("TRIG", 0.0f);
    addAV("T1", 21.5f);
    device_->getBlockByName("T1")->units.setUnitsText("C");
    auto* m = add<EMFncBlkDef>(BT_EM, "EM");
    setFixedText(m->trigger, trigger, kBlockNameSize);
    m->triggerEdge = edge;
    setFixedText(m->to, "ops@example.test", EMFncBlkDef::kAddressSize);
    setFixedText(m->title, "Boiler", EMFncBlkDef::kAddressSize);
    setFixedText(m->message, "Temp %T1 high", EMFncBlkDef::kMessageSize);
    return m;
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void trigger(float v) {
    ASSERT_TRUE(set("TRIG", v));
    step();
  }

  MailStub mail_;
  AppLogCapture log_;
};

// The step before the first trigger lets the block see TRIG at 0, so that the 1 is a rise. The
// block's value counts the messages sent.
TEST_F(SimMailBlock, RisingTriggerSendsOneMessage) {
  settings(mail_.port(), 0);
  addMail("TRIG");
  start();
  step();
  trigger(1.0f);
  ASSERT_EQ(mail_.Count(), 1u);
  EXPECT_EQ(table("EM"), 1.0f);
  const MailStub::Message m = mail_.Messages()[0];
  EXPECT_EQ(m.path, "/mail_itPOST.php");
  EXPECT_EQ(m.contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(m.body, "msg=Temp++21.500000C++high&subject=Boiler&emailto=ops%40example.test&emailfrom=Ctrl%40example.test");
  EXPECT_EQ(m.fields.at("msg"), "Temp  21.500000C  high");
  EXPECT_EQ(m.fields.at("emailfrom"), "Ctrl@example.test");
  step(5);  // staying on sends no more
  EXPECT_EQ(mail_.Count(), 1u);
  trigger(0.0f);
  trigger(1.0f);
  EXPECT_EQ(mail_.Count(), 2u);
  EXPECT_EQ(table("EM"), 2.0f);
  // The warning goes with each edge that fires, and no line holds the text.
  int warnings = 0;
  for (const std::string& line : log_.Lines()) {
    if (line.find("EMAIL reset_v:1.000000  e:0") != std::string::npos) ++warnings;
    EXPECT_EQ(line.find("Temp"), std::string::npos) << line;
  }
  EXPECT_EQ(warnings, 2);
}

TEST_F(SimMailBlock, FallingTriggerAndTriggerOnAtTheStart) {
  settings(mail_.port(), 0);
  addMail("TRIG", 1);
  start();
  ASSERT_TRUE(set("TRIG", 1.0f));
  step(3);
  EXPECT_EQ(mail_.Count(), 0u);
  trigger(0.0f);
  EXPECT_EQ(mail_.Count(), 1u);
}

// The failed edge is not made up for later: after the stub recovers, the trigger has to fall and
// rise again before a message goes out.
TEST_F(SimMailBlock, FailedPostKeepsTheValue) {
  settings(mail_.port(), 0);
  addMail("TRIG");
  start();
  step();
  mail_.SetFailing(true);
  trigger(1.0f);
  EXPECT_EQ(table("EM"), 0.0f);
  mail_.SetFailing(false);
  trigger(0.0f);
  trigger(1.0f);
  EXPECT_EQ(table("EM"), 1.0f);
}

// The second rise comes 1 s after the sent message and is dropped with a log line, leaving the
// count at 1. The third comes 62 s after it and is sent.
TEST_F(SimMailBlock, AtMostOneMessagePerInterval) {
  settings(mail_.port(), 60);
  addMail("TRIG");
  start();
  step();
  trigger(1.0f);
  trigger(0.0f);
  trigger(1.0f);  // within the minute: not sent
  EXPECT_EQ(mail_.Count(), 1u);
  EXPECT_EQ(table("EM"), 1.0f);
  bool logged = false;
  for (const std::string& line : log_.Lines()) logged = logged || line.find("EMAIL EM: message not sent") != std::string::npos;
  EXPECT_TRUE(logged);
  trigger(0.0f);
  clock_.AdvanceMs(60000);
  trigger(1.0f);
  EXPECT_EQ(mail_.Count(), 2u);
}

// TRIG does rise twice here, but the block looks for NOPE, so it neither sends nor logs.
TEST_F(SimMailBlock, MissingTriggerNeverSends) {
  settings(mail_.port(), 0);
  addMail("NOPE");
  start();
  for (float v : {0.0f, 1.0f, 0.0f, 1.0f}) trigger(v);
  EXPECT_EQ(mail_.Count(), 0u);
  EXPECT_FALSE(log_.Contains("EMAIL"));
}

TEST(SimMailConfig, DefaultsAndSettings) {
  ScratchFolder folder("qvmailcfg");
  MailConfig c = readMailConfig();
  EXPECT_EQ(c.host, "localhost");
  EXPECT_EQ(c.port, 80);
  EXPECT_EQ(c.senderDomain, "localhost");
  EXPECT_EQ(c.intervalSec, 60);
  std::ofstream(folder.file("keystore.ini")) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\Mail]\n"
                                             << "Host=sz:https://mail.example.test\nIntervalSec=sz:-5\n";
  c = readMailConfig();
  EXPECT_EQ(c.host, "https://mail.example.test");
  EXPECT_EQ(c.port, 443);
  EXPECT_EQ(c.intervalSec, 60);  // not a usable interval
}

}  // namespace
