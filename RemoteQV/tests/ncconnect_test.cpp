// The cloud and direct connection sequences against the P6 relay stub and
// a P6 direct server on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "RemoteQV/cloudsettings.h"
#include "RemoteQV/ncconnect.h"
#include "RemoteQV/txnclient.h"
#include "model/oemconfig.h"
#include "remotestore.h"
#include "testing/remote/relaypeer.h"
#include "wirebytes.h"

namespace {

// Runs the cloud and direct connection sequences once per case and checks the result, the offline
// flag, the reported version, the error text and the socket. viaCloud() and direct() each make one
// attempt with a fresh NCConnection and copy what it left behind into an Outcome. The cloud tests
// share the one relay of the process, so the fixture resets it around them, while the direct tests
// build their own peer. The last test skips the network and hands answer frames straight to
// checkRelayAnswer.
struct Outcome {
  bool ok = false;
  bool offline = false;
  int32_t version = 0;
  std::string text;
  CountedPtr<SHPSocket> socket;
};

Outcome viaCloud(const char* name, bool limit = true) {
  // The relay has to exist before the connection is tried: its constructor writes the key store
  // with its host and port and points QV_KEYSTORE at it, and those settings are read once per
  // process.
  TestRelay::get();
  std::atomic<bool> offline{false};
  NCConnection c;
  char text[256] = {};
  Outcome o;
  o.ok = connectNCViaCloud(name, limit, offline, c, text, sizeof text);
  o.offline = offline;
  o.version = c.serverVersion;
  o.text = text;
  // The counted pointer keeps the socket open after the local NCConnection is gone, so a test can
  // build a client on it.
  o.socket = c.socket;
  return o;
}

// The fixed true stands where viaCloud passes its limit, so versions above 130 are refused. With a
// null expected name, a peer called "NC" is accepted.
Outcome direct(int port, const char* expected = nullptr) {
  std::atomic<bool> offline{false};
  NCConnection c;
  char text[256] = {};
  Outcome o;
  o.ok = connectNCDirect("127.0.0.1", port, expected, true, offline, c, text, sizeof text);
  o.offline = offline;
  o.version = c.serverVersion;
  o.text = text;
  o.socket = c.socket;
  return o;
}

// Compared as a whole string, so the message of the connection code and this text must change
// together.
std::string tooNewText() {
  return std::string("New server version not support by this version of ") + oemApplicationName();
}

// The reset restores the answer, the script and the ping reply, but not the request count or the
// list of controller names. Tests therefore compare those with an earlier reading or look at the
// last element.
class CloudConnect : public ::testing::Test {
 protected:
  void SetUp() override { TestRelay::get().reset(); }
  void TearDown() override { TestRelay::get().reset(); }
  RelayPeer& relay() { return TestRelay::get().peer(); }
};

TEST_F(CloudConnect, TheSettingsNameTheRelay) {
  EXPECT_STREQ(cloudHost(), "127.0.0.1");
  EXPECT_EQ(cloudPort(), relay().Port());
  EXPECT_EQ(diRarediUdpPort(), 8150);
}

TEST_F(CloudConnect, TheRelayGetsTheNameAndTheFirstTransactionGoesThrough) {
  const int before = relay().Id().Requests();
  Outcome o = viaCloud("plant-7");
  ASSERT_TRUE(o.ok) << o.text;
  EXPECT_TRUE(o.offline);  // the caller clears it once its client is made
  EXPECT_EQ(o.version, 130);
  EXPECT_EQ(relay().Id().Requests(), before + 1);
  ASSERT_FALSE(relay().ControllerNames().empty());
  EXPECT_EQ(relay().ControllerNames().back(), "plant-7");
  // The connection is then the P5 server's.
  std::unique_ptr<QVTransactionClient> client(newQVTransactionClient(o.socket, nullptr));
  CountedPtr<Blob> reply;
  const std::vector<uint8_t> ping = Wire().record(11145, 112, Wire()).b;
  BlobRef payload(ping.data(), static_cast<int32_t>(ping.size()));
  // The script set by the reset replies done to any command, and Transact reports that as 22101.
  EXPECT_EQ(client->Transact(11145, &payload, reply, 5000), 22101);
}

TEST_F(CloudConnect, RelayVersionsAboveTheNewestAreRefused) {
  struct Case {
    int32_t version;
    bool limit;
    bool ok;
  };
  // With the limit on, 130 passes and 131 does not; with it off, 131 passes. The -5 case shows
  // that there is no lower bound. A refused version is still reported to the caller.
  for (const Case& c : {Case{130, true, true}, Case{131, true, false}, Case{500, true, false},
                        Case{131, false, true}, Case{-5, true, true}}) {
    relay().SetAnswer(RelayAnswer::server(c.version));
    Outcome o = viaCloud("plant", c.limit);
    EXPECT_EQ(o.ok, c.ok) << c.version;
    EXPECT_EQ(o.version, c.version);
    EXPECT_TRUE(o.offline);
    if (!c.ok) {
      EXPECT_EQ(o.text, tooNewText());
    }
  }
}

TEST_F(CloudConnect, RelayAnswersOtherThanAServerFail) {
  struct Case {
    RelayAnswer answer;
    std::string text;
  };
  RelayAnswer shortServer = RelayAnswer::server(130);
  shortServer.shortServer = true;
  for (const Case& c : {Case{RelayAnswer::error("no such controller"), "Server Error:no such controller"},
                        Case{RelayAnswer::other(7), "Unknown Error Connecting to Cloud"},
                        Case{RelayAnswer::other(2), "Unknown Error Connecting to Cloud"},
                        Case{shortServer, "Unknown Error Connecting to Cloud"}}) {
    relay().SetAnswer(c.answer);
    Outcome o = viaCloud("plant");
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.offline);
    EXPECT_EQ(o.text, c.text);
    // A failed attempt must not hand out a socket, even though the relay was reached and did
    // answer.
    EXPECT_FALSE(o.socket);
  }
}

// The ping is still answered here, so the sequence gets past it and fails in the later wait, which
// has its own text.
TEST_F(CloudConnect, ASilentRelayTimesOutWaitingForTheServerName) {
  relay().SetAnswer(RelayAnswer::silent());
  Outcome o = viaCloud("plant");
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.offline);
  EXPECT_EQ(o.text, "Time-Out waiting for server name.");
}

TEST_F(CloudConnect, NoPingReplyMeansTheCloudIsNotAvailable) {
  const std::string expected = "(127.0.0.1:" + std::to_string(relay().Port()) + ") Cloud Server Not Available";
  relay().Id().SetSilent(true);
  Outcome o = viaCloud("plant");
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.offline);
  EXPECT_EQ(o.text, expected);
  // A reply of the wrong size or first word fails too, without the wait.
  relay().Id().SetSilent(false);
  // One reply is a byte short, the other has its full size but a changed first byte, so the size
  // check and the word check are each tested alone.
  std::vector<uint8_t> shortReply = IdResponder::Reply("relay", 1);
  shortReply.pop_back();
  std::vector<uint8_t> wrongWord = IdResponder::Reply("relay", 1);
  wrongWord[0] = 0xEA;
  for (const auto& bytes : {shortReply, wrongWord}) {
    relay().Id().SetRawReply(bytes);
    const size_t names = relay().ControllerNames().size();
    Outcome bad = viaCloud("plant");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.text, expected);
    EXPECT_EQ(relay().ControllerNames().size(), names);  // no TCP connection was made
  }
}

TEST(DirectConnect, TheServerVersionComesFromThePing) {
  for (int32_t version : {130, 131, 7}) {
    DirectServerPeer server("NC", version, [](const PeerCommand&) { return PeerReply::done(); });
    Outcome o = direct(server.Port());
    EXPECT_EQ(o.version, version);
    // Unlike the cloud sequence, the direct one leaves offline false even when it refuses the
    // version.
    EXPECT_FALSE(o.offline);
    if (version > 130) {
      EXPECT_FALSE(o.ok);
      EXPECT_EQ(o.text, tooNewText());
      // The version is already known from the ping, so a server that is too new is refused before
      // any TCP connection is opened.
      EXPECT_EQ(server.Server().Connections(), 0);
    } else {
      EXPECT_TRUE(o.ok) << o.text;
      EXPECT_TRUE(o.socket);
    }
  }
}

TEST(DirectConnect, NoAnswerOrAnotherNameMeansNotResponding) {
  DirectServerPeer server("Linkar", 100, [](const PeerCommand&) { return PeerReply::done(); });
  const std::string expected = "(127.0.0.1:" + std::to_string(server.Port()) + ") NC Server Not Responding";
  Outcome named = direct(server.Port(), "Linkar");
  EXPECT_TRUE(named.ok) << named.text;
  // Names are compared with regard to case: "linkar" does not match "Linkar", and the result looks
  // the same as silence.
  Outcome other = direct(server.Port(), "linkar");
  EXPECT_FALSE(other.ok);
  EXPECT_TRUE(other.offline);
  EXPECT_EQ(other.text, expected);
  server.Id().SetSilent(true);
  Outcome silent = direct(server.Port());
  EXPECT_FALSE(silent.ok);
  EXPECT_TRUE(silent.offline);
  EXPECT_EQ(silent.text, expected);
}

TEST(DirectConnect, AFailedTcpConnectionSetsOfflineWithTheSocketText) {
  // Identification answers, but nothing listens for TCP on that port.
  IdResponder id(0, "NC", 120);
  Outcome o = direct(id.Port());
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.offline);
  // rfind with position 0 tests for a prefix. What follows is the socket's own error text, which
  // can differ between systems.
  EXPECT_EQ(o.text.rfind("(127.0.0.1:" + std::to_string(id.Port()) + ") ", 0), 0u) << o.text;
}

TEST(RelayAnswerCheck, VerdictsOnAnswerFrames) {
  struct Case {
    uint32_t type;
    std::vector<uint8_t> payload;
    bool ok;
    int32_t version;
    std::string text;
  };
  // The type is decided first: 101 fails even with a valid version in its payload. Type 1000 needs
  // four bytes and ignores what follows them; with two bytes the version stays 0. Type 1 carries a
  // text that ends at its first zero byte or at the payload's end, so "no", 0, "x" gives "no". The
  // 400 letters are cut to 255 although the buffer holds 512, so that bound is not the caller's
  // buffer size.
  const std::vector<Case> cases = {
      {1000, Wire().i32(130).b, true, 130, ""},
      {1000, Wire().i32(130).u32(99).b, true, 130, ""},
      {1000, Wire().i32(131).b, false, 131, tooNewText()},
      {1000, {0x82, 0}, false, 0, "Unknown Error Connecting to Cloud"},
      {1, {'n', 'o', 0, 'x'}, false, 0, "Server Error:no"},
      {1, {'n', 'o'}, false, 0, "Server Error:no"},
      {1, {}, false, 0, "Server Error:"},
      {1, std::vector<uint8_t>(400, 'a'), false, 0, "Server Error:" + std::string(255, 'a')},
      {101, Wire().i32(130).b, false, 0, "Unknown Error Connecting to Cloud"},
  };
  for (const Case& c : cases) {
    int32_t version = 0;
    char text[512] = {};
    // For the empty payload data() may be null, so the length has to be respected before anything
    // is read.
    EXPECT_EQ(checkRelayAnswer(c.type, c.payload.data(), static_cast<int32_t>(c.payload.size()), true, version,
                               text, sizeof text),
              c.ok);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(std::string(text), c.text);
  }
}

}  // namespace
