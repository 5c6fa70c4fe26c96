// The client processors over loopback: connection on first use, the reply
// kinds of a command, and reconnection after a connection ended.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RemoteQV/qvclientproc.h"
#include "model/oemconfig.h"
#include "remotestore.h"
#include "testing/fakes/logcapture.h"
#include "testing/remote/relaypeer.h"
#include "wirebytes.h"

namespace {

// Sends commands through QVClientProcessor to loopback peers and checks the reply, the error text
// and the number of connections made. The request itself chooses the answer: send() writes one
// word as the body, and answerFor() on the peer's side turns that word into a kind of reply.
// Connecting happens inside SendCommand, so a test steers it by the order of its commands, and a
// command after a lost connection opens a new one.
constexpr int32_t kGetStatus = 11127;

// The tests neither delete reply nor read it after a further command on the same processor.
struct Sent {
  pStreamR* reply = nullptr;
  std::string text;
};

// BeginCommand opens a record of version 112, the word becomes its body, and SendCommand sends it
// and waits for the answer. The text is copied because its buffer ends with this function.
Sent send(QVClientProcessor& p, int32_t id, uint32_t body, int32_t timeoutMs = 5000) {
  pStreamW* w = p.BeginCommand(id, 112);
  w->PutUInt(body);
  Sent s;
  char text[256] = {};
  s.reply = p.SendCommand(text, sizeof text, timeoutMs);
  s.text = text;
  return s;
}

// The body starts after the 12-byte record header, so a request with one word has at least 16
// bytes. Only the word's lowest byte is looked at: a body of 3 arrives as 03 00 00 00 and picks
// the status reply, while 256 would count as 0 and give done.
PeerReply answerFor(const PeerCommand& c) {
  // The body's word says how to answer.
  const uint32_t how = c.request.size() >= 16 ? c.request[12] : 0;
  switch (how) {
    case 1: return PeerReply::data(Wire().record(c.id, 112, Wire().u32(0xBEEF)).b);
    // A well-formed record whose tag is one too high, so only the tag check can refuse it.
    case 2: return PeerReply::data(Wire().record(c.id + 1, 112, Wire().u32(0xBEEF)).b);
    case 3: return PeerReply::status(101005, "Device not found");
    case 4: return PeerReply::errorText("Server busy");
    case 5: return PeerReply::close();
    default: return PeerReply::done();
  }
}

TEST(QVClientProcessor, ConnectsOnTheFirstCommandAndReturnsTheReplyRecord) {
  LogCapture log;
  DirectServerPeer server("Linkar", 120, answerFor);
  std::unique_ptr<QVClientProcessor> p(newQVClientProcessorDirect("127.0.0.1", server.Port(), "Linkar"));
  p->SetClientName("secret-pw");
  // A processor that has not tried to connect does not count as disconnected; only a failed or
  // ended connection can make it so.
  EXPECT_FALSE(p->IsDisconnected());
  EXPECT_EQ(server.Server().Connections(), 0);
  Sent s = send(*p, kGetStatus, 1);
  ASSERT_NE(s.reply, nullptr) << s.text;
  EXPECT_EQ(s.reply->Tag(), kGetStatus);
  uint32_t word = 0;
  // ReadUInt returns the number of bytes read, here the four of one word.
  EXPECT_EQ(s.reply->ReadUInt(word), 4);
  EXPECT_EQ(word, 0xBEEFu);
  EXPECT_EQ(p->ServerVersion(), 120);
  EXPECT_FALSE(p->IsDisconnected());
  ASSERT_EQ(server.Server().Commands().size(), 1u);
  EXPECT_EQ(server.Server().Commands()[0].request, Wire().record(kGetStatus, 112, Wire().u32(1)).b);
  EXPECT_EQ(server.Server().Commands()[0].clientText, "secret-pw");
  // The processor is destroyed and the message queue flushed first, so that lines logged during
  // shutdown are also searched for the client text.
  p.reset();
  theMsgMgr.Flush();
  EXPECT_FALSE(log->Contains("secret-pw"));
}

TEST(QVClientProcessor, ReplyKindsGiveTheirTexts) {
  DirectServerPeer server("NC", 130, answerFor);
  std::unique_ptr<QVClientProcessor> p(newQVClientProcessorDirect("127.0.0.1", server.Port(), nullptr));
  struct Case {
    uint32_t how;
    std::string text;
  };
  // Done carries no record, so a command that expects one fails just as it does with a wrong tag.
  // For a status reply the server's text is passed on without its number 101005.
  for (const Case& c : {Case{2, "Unexpected response type"}, Case{3, "Device not found"},
                        Case{0, "Unexpected response type"}}) {
    Sent s = send(*p, kGetStatus, c.how);
    EXPECT_EQ(s.reply, nullptr);
    EXPECT_EQ(s.text, c.text) << c.how;
  }
  // None of these ends the connection.
  EXPECT_EQ(server.Server().Connections(), 1);
}

TEST(QVClientProcessor, AnErrorReplyEndsTheConnectionAndTheNextCommandConnectsAgain) {
  DirectServerPeer server("NC", 130, answerFor);
  std::unique_ptr<QVClientProcessor> p(newQVClientProcessorDirect("127.0.0.1", server.Port(), nullptr));
  p->SetClientName("first");
  Sent s = send(*p, kGetStatus, 4);
  EXPECT_EQ(s.reply, nullptr);
  EXPECT_EQ(s.text, "Server busy");
  // Set after the connection has ended, so the name can reach the server only with the next
  // connection.
  p->SetClientName("second");
  ASSERT_NE(send(*p, kGetStatus, 1).reply, nullptr);
  EXPECT_EQ(server.Server().Connections(), 2);
  ASSERT_EQ(server.Server().Commands().size(), 2u);
  EXPECT_EQ(server.Server().Commands()[1].clientText, "second");
}

TEST(QVClientProcessor, AClosedConnectionIsOpenedAgain) {
  DirectServerPeer server("NC", 130, answerFor);
  std::unique_ptr<QVClientProcessor> p(newQVClientProcessorDirect("127.0.0.1", server.Port(), nullptr));
  Sent closed = send(*p, kGetStatus, 5, 3000);
  EXPECT_EQ(closed.reply, nullptr);
  // Only the presence of a text is checked, not its wording.
  EXPECT_FALSE(closed.text.empty());
  ASSERT_NE(send(*p, kGetStatus, 1).reply, nullptr);
  EXPECT_EQ(server.Server().Connections(), 2);
}

TEST(QVClientProcessor, TheNameSetWhileConnectedGoesOutAtOnce) {
  DirectServerPeer server("NC", 130, answerFor);
  std::unique_ptr<QVClientProcessor> p(newQVClientProcessorDirect("127.0.0.1", server.Port(), nullptr));
  p->SetClientName("one");
  ASSERT_NE(send(*p, kGetStatus, 1).reply, nullptr);
  p->SetClientName("two");
  ASSERT_NE(send(*p, kGetStatus, 1).reply, nullptr);
  ASSERT_EQ(server.Server().Commands().size(), 2u);
  EXPECT_EQ(server.Server().Commands()[1].clientText, "two");
  // Still one connection: the second name went out over the open one and did not need a
  // reconnection.
  EXPECT_EQ(server.Server().Connections(), 1);
}

TEST(QVClientProcessor, AFailedConnectionLeavesItDisconnected) {
  DirectServerPeer server("NC", 131, answerFor);
  std::unique_ptr<QVClientProcessor> tooNew(newQVClientProcessorDirect("127.0.0.1", server.Port(), nullptr));
  Sent s = send(*tooNew, kGetStatus, 1);
  EXPECT_EQ(s.reply, nullptr);
  EXPECT_EQ(s.text, std::string("New server version not support by this version of ") + oemApplicationName());
  // The failed attempt changes the state, which was not disconnected before the first command.
  EXPECT_TRUE(tooNew->IsDisconnected());
  std::unique_ptr<QVClientProcessor> wrongName(newQVClientProcessorDirect("127.0.0.1", server.Port(), "Linkar"));
  s = send(*wrongName, kGetStatus, 1);
  EXPECT_EQ(s.text, "(127.0.0.1:" + std::to_string(server.Port()) + ") NC Server Not Responding");
  EXPECT_TRUE(wrongName->IsDisconnected());
  // Both attempts ended at the ping, one over the version and one over the name, so the peer saw
  // no TCP connection.
  EXPECT_EQ(server.Server().Connections(), 0);
}

TEST(QVClientProcessor, TheCloudProcessorTakesAnyServerVersion) {
  TestRelay& relay = TestRelay::get();
  relay.reset();
  // This has to follow the reset, which installs a script of its own.
  relay.setScript(answerFor);
  relay.peer().SetAnswer(RelayAnswer::server(131));
  std::unique_ptr<QVClientProcessor> p(newQVClientProcessorCloud("plant-9"));
  Sent s = send(*p, kGetStatus, 1);
  ASSERT_NE(s.reply, nullptr) << s.text;
  // The direct processor refuses this same version 131.
  EXPECT_EQ(p->ServerVersion(), 131);
  EXPECT_EQ(relay.peer().ControllerNames().back(), "plant-9");
  relay.peer().SetAnswer(RelayAnswer::error("unknown controller"));
  // A second processor is needed because the first already has its connection, and the relay's
  // answer matters only while connecting.
  std::unique_ptr<QVClientProcessor> q(newQVClientProcessorCloud("nowhere"));
  s = send(*q, kGetStatus, 1);
  EXPECT_EQ(s.reply, nullptr);
  EXPECT_EQ(s.text, "Server Error:unknown controller");
  EXPECT_TRUE(q->IsDisconnected());
  // The relay outlives this test, so its script and answer are put back for the cloud tests that
  // run later in the process.
  relay.reset();
}

}  // namespace
