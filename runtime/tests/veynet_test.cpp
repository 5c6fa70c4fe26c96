// The VeyNet transport against P3 (the service stand-in on loopback, in
// front of the emulated controllers), and its answer reader and masking.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/veynet.h"
#include "runtime/transports/veynetanswer.h"
#include "testing/fakes/logcapture.h"
#include "testing/httpserver.h"
#include "testing/p1/emudevice.h"
#include "testing/p1/veynetstub.h"

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes kReadFirstReg = {3, 0, 0, 0, 1};

class VeyNetToControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    devices_.Add(1).SetRegister(0, 0x1234);
    Point(false);
  }
  void Point(bool deviceMode, const char* password = "pass word", const char* id = "1") {
    qvNetSettings s;
    s.name = "127.0.0.1";
    s.number = stub_.Port();
    s.user = "Op";
    s.password = password;
    s.id = id;
    s.deviceMode = deviceMode ? 1 : 0;
    net_->SetServer(s);
  }
  // Device mode on port with a time-out of its own (0: none), as a server
  // gateway that relays sets it.
  void PointBounded(int port, int32_t timeoutMs) {
    qvNetSettings s;
    s.name = "127.0.0.1";
    s.number = port;
    s.user = "Op";
    s.password = "pass word";
    s.id = "1";
    s.deviceMode = 1;
    s.timeoutMs = timeoutMs;
    net_->SetServer(s);
  }
  std::unique_ptr<MBResult> Transact(const Bytes& pdu, uint8_t address = 1) {
    return std::unique_ptr<MBResult>(net_->Transaction(address, pdu.data(), static_cast<int32_t>(pdu.size()), true, 0));
  }
  std::string Last() { return stub_.Paths().back(); }
  static Bytes Pdu(MBResult& r) {
    return r.GetPduLength() > 0 ? Bytes(r.GetPdu(), r.GetPdu() + r.GetPduLength()) : Bytes{};
  }

  EmuDeviceSet devices_;
  VeyNetStub stub_{devices_, "Op", "pass word"};
  std::unique_ptr<VeyNet> net_{newVeyNet()};
};

}  // namespace

TEST_F(VeyNetToControllers, FirstTransactionLogsInThenWritesInDriverMode) {
  auto r = Transact(kReadFirstReg);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Pdu(*r), (Bytes{3, 2, 0x12, 0x34}));
  const auto paths = stub_.Paths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].rfind("/services/user.ks/login?user=", 0), 0u);
  const std::string user = VeyNetStub::Query(paths[0], "user");
  EXPECT_EQ(user.size(), 64u);
  EXPECT_EQ(user.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(paths[1].rfind("/services/file.ks/writeRawData?user=", 0), 0u);
  EXPECT_EQ(VeyNetStub::Query(paths[1], "driverID"), "1");
  EXPECT_NE(paths[1].find("&timeout=500&data=010300000001840A"), std::string::npos) << paths[1];
  EXPECT_EQ(VeyNetStub::Query(paths[1], "user"), "s+1/a&b=c");  // the session id went out encoded
  auto again = Transact(kReadFirstReg);
  EXPECT_EQ(stub_.Logins(), 1);
}

TEST_F(VeyNetToControllers, DeviceModeSendsTheHeaderWithTheProgramWideId) {
  Point(true, "pass word", "1");
  setVeyNetTransactionId(1);
  auto r = Transact(kReadFirstReg);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Pdu(*r), (Bytes{3, 2, 0x12, 0x34}));
  EXPECT_NE(Last().find("writeRawDataToDevice?user="), std::string::npos);
  EXPECT_NE(Last().find("&deviceID=1&timeout=5000&data=000100000006010300000001"), std::string::npos) << Last();
  setVeyNetTransactionId(65535);
  Transact(kReadFirstReg);
  EXPECT_EQ(VeyNetStub::Query(Last(), "data").substr(0, 4), "FFFF");
  Transact(kReadFirstReg);
  EXPECT_EQ(VeyNetStub::Query(Last(), "data").substr(0, 4), "0000");
}

TEST_F(VeyNetToControllers, EmptyPasswordStillAddsItsDigest) {
  VeyNetStub open(devices_, "", "");
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = open.Port();
  net_->SetServer(s);
  auto r = Transact(kReadFirstReg);
  EXPECT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(VeyNetStub::Query(open.Paths()[0], "user"),
            "d41d8cd98f00b204e9800998ecf8427ed41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(VeyNetToControllers, AccessDeniedEndsTheSessionAndTheNextTransactionLogsIn) {
  Transact(kReadFirstReg);
  stub_.EndSessions();
  auto r = Transact(kReadFirstReg);
  EXPECT_EQ(r->GetState(), kMBNetError);
  EXPECT_STREQ(r->GetErrorText(), "The session has Timed-Out, please try again");
  EXPECT_FALSE(veyNetDeviceSilent(r->GetErrorText()));
  auto next = Transact(kReadFirstReg);
  EXPECT_EQ(next->GetState(), kMBComplete) << next->GetErrorText();
  EXPECT_EQ(stub_.Logins(), 2);
}

// Every failure after the login is state 3; the service's word that the
// device did not answer is told apart by its text only.
TEST_F(VeyNetToControllers, AnswersThatFail) {
  struct Case {
    std::string answer;
    int32_t state;
    std::string text;
    bool deviceSilent;
  };
  const std::vector<Case> table = {
      {"{\"status\":\"ok\"}", kMBNetError, "Unknown VeyNet response", false},
      {"not json at all", kMBNetError, "Unknown VeyNet response", false},
      {"{\"error\":\"Driver busy\"}", kMBNetError, "VeyNet Device Error::Driver busy", false},
      {"{\"error\":\"Bad frame\"}", kMBNetError, "VeyNet Device Error::Bad frame", false},
      {"{\"error\":\"Device not responding\"}", kMBNetError, "VeyNet Device Error::Device not responding", true},
      {"{\"error\":\"Driver time-out\"}", kMBNetError, "VeyNet Device Error::Driver time-out", true},
      {"{\"error\":\"Request Timed Out\"}", kMBNetError, "VeyNet Device Error::Request Timed Out", true},
  };
  Transact(kReadFirstReg);  // logged in
  for (const Case& c : table) {
    stub_.AnswerNext(c.answer);
    auto r = Transact(kReadFirstReg);
    EXPECT_EQ(r->GetState(), c.state) << c.answer;
    EXPECT_EQ(std::string(r->GetErrorText()), c.text);
    EXPECT_EQ(veyNetDeviceSilent(r->GetErrorText()), c.deviceSilent) << c.answer;
  }
}

// With a time-out of its own (a server gateway relaying for a client that
// waits 5 s gives it one), device mode asks the service for it plus the
// caller's, an "error" answer is not sent again, and a service that never
// answers costs what was asked plus the grace, its login included.
TEST_F(VeyNetToControllers, WithATimeOutOfItsOwnATransactionEndsWithinWhatItAsked) {
  PointBounded(stub_.Port(), 500);
  stub_.FailNext("Device not responding", 2);
  std::unique_ptr<MBResult> r(net_->Transaction(1, kReadFirstReg.data(), 5, true, 600));
  EXPECT_EQ(r->GetState(), kMBNetError);
  EXPECT_STREQ(r->GetErrorText(), "VeyNet Device Error::Device not responding");
  const auto paths = stub_.Paths();
  ASSERT_EQ(paths.size(), 2u);  // the login and one write
  EXPECT_EQ(VeyNetStub::Query(paths[1], "timeout"), "1100");

  HttpTestServer hanging([](const HttpTestServer::Request&) {
    HttpTestServer::Reply reply;
    reply.silent = true;
    return reply;
  });
  PointBounded(hanging.port(), 100);
  std::unique_ptr<MBResult> h(net_->Transaction(1, kReadFirstReg.data(), 5, true, 0));
  EXPECT_EQ(h->GetState(), kMBNotSent);
  // Ended by the transaction's own limit (1,100 ms), not by a stall.
  EXPECT_NE(std::string(h->GetErrorText()).find("timed out after 1"), std::string::npos) << h->GetErrorText();
}

// With a time-out of its own, a write that the service keeps past it (never
// answered, or answered a byte at a time) ends in the transport's own
// time-out: state 3, told as the device's silence like the service's own
// word; a service that has gone (its port refused) is not.
TEST_F(VeyNetToControllers, AWriteTheServiceKeepsPastItsTimeIsTheDevicesSilence) {
  struct Case {
    const char* what;
    VeyNetStub::SilentDevices how;
    bool silent;
  } const cases[] = {
      {"never answered", VeyNetStub::SilentDevices::kNoAnswer, true},
      {"answered a byte at a time", VeyNetStub::SilentDevices::kByteByByte, true},
      {"answered at once", VeyNetStub::SilentDevices::kErrorAtOnce, true},
  };
  PointBounded(stub_.Port(), 100);
  int writes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stub_.AnswerSilentDevices(c.how);
    std::unique_ptr<MBResult> r(net_->Transaction(9, kReadFirstReg.data(), 5, true, 0));
    EXPECT_EQ(r->GetState(), kMBNetError);
    EXPECT_EQ(veyNetDeviceSilent(r->GetErrorText()), c.silent) << r->GetErrorText();
    EXPECT_EQ(stub_.SilentWrites(), ++writes);
  }
  // The transaction's time gone before the write, and a service that
  // refused the connection.
  EXPECT_TRUE(veyNetDeviceSilent("VeyNet No Response: Time-Out"));
  EXPECT_FALSE(veyNetDeviceSilent(
      "VeyNet No Response: WinHttpSendRequest Error Failed to connect to 127.0.0.1 port 9: Connection refused"));
}

TEST_F(VeyNetToControllers, ShortLoginAnswerIsState4) {
  stub_.AnswerNext("{\"a\":1}");
  auto r = Transact(kReadFirstReg);
  EXPECT_EQ(r->GetState(), kMBNotSent);
  EXPECT_STREQ(r->GetErrorText(), "HTTP Response to short (7)");
}

TEST_F(VeyNetToControllers, WrongPasswordFailsTheLoginWithState4) {
  Point(false, "nope");
  auto r = Transact(kReadFirstReg);
  EXPECT_EQ(r->GetState(), kMBNotSent);
  EXPECT_EQ(std::string(r->GetErrorText()).rfind("JsonInterpreter::", 0), 0u) << r->GetErrorText();
}

TEST_F(VeyNetToControllers, DeviceModeResendAfterAnErrorGivesTheResult) {
  Point(true);
  stub_.FailNext("Device busy", 1);
  auto r = Transact(kReadFirstReg);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Pdu(*r), (Bytes{3, 2, 0x12, 0x34}));
  stub_.FailNext("Device busy", 2);
  auto failed = Transact(kReadFirstReg);
  EXPECT_STREQ(failed->GetErrorText(), "VeyNet Device Error::Device busy");
}

TEST_F(VeyNetToControllers, RequestTooLongForThePathIsRefusedBeforeSending) {
  Transact(kReadFirstReg);
  const size_t before = stub_.Paths().size();
  auto r = Transact(Bytes(700, 3));
  EXPECT_EQ(r->GetState(), kMBBadReply);
  EXPECT_EQ(stub_.Paths().size(), before);
}

// The driver takes frames of at most 528 bytes; the CRC goes only while the
// frame stays below 528 bytes with it.
TEST_F(VeyNetToControllers, DriverFrameCarriesItsCrcOnlyWhileItFits) {
  Transact(kReadFirstReg);
  const struct {
    int pdu;
    int sent;
  } cases[] = {{524, 527}, {525, 526}, {527, 528}};
  for (const auto& c : cases) {
    Transact(Bytes(static_cast<size_t>(c.pdu), 3));
    EXPECT_EQ(VeyNetStub::Query(Last(), "data").size(), 2u * static_cast<size_t>(c.sent)) << c.pdu;
    int32_t length = 0;
    net_->GetLastRequest(length);
    EXPECT_EQ(length, c.sent) << c.pdu;
  }
  const size_t before = stub_.Paths().size();
  EXPECT_EQ(Transact(Bytes(528, 3))->GetState(), kMBBadReply);
  EXPECT_EQ(stub_.Paths().size(), before);
}

TEST_F(VeyNetToControllers, SecretsNeverReachTheLog) {
  LogCapture capture;
  Transact(kReadFirstReg);
  stub_.AnswerNext("{\"status\":\"s+1/a&b=c\"}");
  Transact(kReadFirstReg);
  ASSERT_TRUE(capture->WaitFor("HTTP Unknown response"));
  ASSERT_TRUE(capture->WaitFor("HTTP writeRawData request http://127.0.0.1:"));
  EXPECT_FALSE(capture->Contains(VeyNetStub::Md5Hex("Op")));
  EXPECT_FALSE(capture->Contains(VeyNetStub::Md5Hex("pass word")));
  EXPECT_FALSE(capture->Contains("s+1/a"));
  EXPECT_FALSE(capture->Contains("s%2B1"));
  EXPECT_TRUE(capture->Contains("user=****"));
}

TEST(VeyNetAnswer, ReplyPduOffsetsOfEachMode) {
  VeyNetAnswer device = readVeyNetAnswer("{\"responseData\":\"00010000000501030200FF\"}", true);
  EXPECT_EQ(device.kind, VeyNetAnswer::kReply);
  EXPECT_EQ(device.pdu, (Bytes{3, 2, 0, 0xFF}));
  VeyNetAnswer driver = readVeyNetAnswer("{\"responseData\":\"01030200FFB8\"}", false);
  EXPECT_EQ(driver.pdu, (Bytes{3, 2, 0}));
  EXPECT_TRUE(readVeyNetAnswer("{\"responseData\":\"0001\"}", true).pdu.empty());
  EXPECT_EQ(readVeyNetAnswer("{\"x\":\"Access denied\",\"responseData\":\"00\"}", false).kind,
            VeyNetAnswer::kAccessDenied);
}

TEST(VeyNetAnswer, MaskingCoversTheUserParameterAndTheSession) {
  EXPECT_EQ(maskVeyNetSecrets("/login?user=abc123", ""), "/login?user=****");
  EXPECT_EQ(maskVeyNetSecrets("/w?user=s%2B1&driverID=1", "s+1"), "/w?user=****&driverID=1");
  EXPECT_EQ(maskVeyNetSecrets("{\"sessionID\":\"s+1\"}", "s+1"), "{\"sessionID\":\"****\"}");
}
