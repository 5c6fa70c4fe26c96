// The server-gateway transport against P4 (the server end on a loopback
// port), and the server end's answers to each message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/md5hash.h"
#include "qvtoolslib/shpsocket.h"
#include "runtime/srvgwnet.h"
#include "runtime/srvgwproto.h"
#include "runtime/tests/srvgw_peer.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/p1/emudevice.h"
#include "testing/tcppeer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Types = std::vector<uint32_t>;

const Bytes kReadReg0 = {3, 0, 0, 0, 1};
const std::atomic<bool> kStopped{true};
const Bytes kReadReg1 = {3, 0, 1, 0, 1};

std::unique_ptr<MBResult> transact(qvNet& net, uint8_t address, const Bytes& pdu, bool wait = true) {
  return std::unique_ptr<MBResult>(net.Transaction(address, pdu.data(), static_cast<int32_t>(pdu.size()), wait, 0));
}

Bytes pduOf(MBResult& r) { return r.GetPduLength() > 0 ? Bytes(r.GetPdu(), r.GetPdu() + r.GetPduLength()) : Bytes{}; }

void point(ServerGatewayNet& net, int port, const char* password, const char* user = "op") {
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = port;
  s.user = user;
  s.password = password;
  s.id = "7";
  net.SetServer(s);
}

std::string withPort(const char* format, int port) {
  char text[512];
  std::snprintf(text, sizeof text, format, port);
  return text;
}

class ServerGatewayClient : public ::testing::Test {
 protected:
  void SetUp() override {
    qvNet::SetRequestPauseMs(0);
    serveEmuDevices(line_, devices_);
    devices_.Add(1).SetRegister(0, 0x1234);
    devices_.Find(1)->SetRegister(1, 0x5678);
    point(*net_, peer_.Port(), "s3cret");
  }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }

  EmuDeviceSet devices_;
  FakeQvNet line_;
  ServerGatewayPeer peer_{&line_, "op", "s3cret"};
  std::unique_ptr<ServerGatewayNet> net_{newServerGatewayNet()};
};

}  // namespace

TEST_F(ServerGatewayClient, NewConnectionLogsInThenCarriesTheTransaction) {
  auto r = transact(*net_, 1, kReadReg0);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(pduOf(*r), (Bytes{3, 2, 0x12, 0x34}));
  EXPECT_EQ(r->GetFrameLength(), 5);  // unit byte, then the PDU
  EXPECT_EQ(peer_.Wire(), (Types{101, 201, 102, 202, 1001, 2001}));
  int32_t n = 0;
  const uint8_t* last = net_->GetLastRequest(n);
  EXPECT_EQ(Bytes(last, last + n), (Bytes{7, 0, 0, 0, 1, 3, 0, 0, 0, 1}));  // network id, address, PDU

  auto again = transact(*net_, 1, kReadReg1);
  EXPECT_EQ(pduOf(*again), (Bytes{3, 2, 0x56, 0x78}));
  EXPECT_EQ(peer_.Wire().size(), 8u);  // logged in once per connection
  EXPECT_EQ(peer_.Connections(), 1);
}

TEST_F(ServerGatewayClient, ResultKeepsItsPayloadAfterTheNextTransaction) {
  auto first = transact(*net_, 1, kReadReg0);
  auto second = transact(*net_, 1, kReadReg1);
  EXPECT_EQ(pduOf(*first), (Bytes{3, 2, 0x12, 0x34}));
  EXPECT_EQ(pduOf(*second), (Bytes{3, 2, 0x56, 0x78}));
}

TEST_F(ServerGatewayClient, AnswerToARequestSentWithoutWaitingIsNotTakenForTheNext) {
  auto sent = transact(*net_, 1, kReadReg0, false);
  EXPECT_EQ(sent->GetState(), kMBComplete);
  EXPECT_EQ(sent->GetFrameLength(), 0);
  auto r = transact(*net_, 1, kReadReg1);
  EXPECT_EQ(pduOf(*r), (Bytes{3, 2, 0x56, 0x78}));
}

TEST_F(ServerGatewayClient, WrongPasswordEndsWithState4AndLogsInAgainOnTheSameConnection) {
  point(*net_, peer_.Port(), "wrong");
  auto r = transact(*net_, 1, kReadReg0);
  EXPECT_EQ(r->GetState(), kMBNotSent);
  EXPECT_EQ(std::string(r->GetErrorText()),
            withPort("TCP/IP Server Gateway(127.0.0.1:%d) Authorization Error:Wrong Password.", peer_.Port()));
  transact(*net_, 1, kReadReg0);
  EXPECT_EQ(peer_.Wire(), (Types{101, 201, 102, 203, 101, 201, 102, 203}));
  EXPECT_EQ(peer_.Connections(), 1);
}

TEST_F(ServerGatewayClient, UnknownUserIsRefused) {
  point(*net_, peer_.Port(), "s3cret", "Op");  // the name is compared case-sensitively
  auto r = transact(*net_, 1, kReadReg0);
  EXPECT_EQ(std::string(r->GetErrorText()),
            withPort("TCP/IP Server Gateway(127.0.0.1:%d) Authorization Error:Unknown User.", peer_.Port()));
}

// The server answered, so the connection stays: the next transaction goes
// on it without another login.
TEST_F(ServerGatewayClient, TransactionFormatErrorKeepsTheConnection) {
  auto r = transact(*net_, 1, Bytes{});  // a 5-byte 1001
  EXPECT_EQ(r->GetState(), kMBNetError);
  EXPECT_EQ(std::string(r->GetErrorText()),
            withPort("TCP/IP Server Gateway(127.0.0.1:%d) Error:Transaction format error.", peer_.Port()));
  auto next = transact(*net_, 1, kReadReg0);
  EXPECT_EQ(next->GetState(), kMBComplete);
  EXPECT_EQ(peer_.Connections(), 1);
  EXPECT_EQ(peer_.Wire(), (Types{101, 201, 102, 202, 1001, 2004, 1001, 2001}));
}

// A device that does not answer behind the server is a time-out, as on a
// line, and costs no connection.
TEST_F(ServerGatewayClient, ADeviceThatDoesNotAnswerIsATimeOutWithTheServersText) {
  auto r = transact(*net_, 9, kReadReg0);  // no device 9: the server's transport times out
  EXPECT_EQ(r->GetState(), kMBTimeOut);
  const std::string timedOut = withPort("TCP/IP Server Gateway(127.0.0.1:%d) Timeout:", peer_.Port());
  EXPECT_EQ(std::string(r->GetErrorText()).rfind(timedOut, 0), 0u) << r->GetErrorText();
  EXPECT_EQ(transact(*net_, 1, kReadReg0)->GetState(), kMBComplete);
  EXPECT_EQ(peer_.Connections(), 1);
}

TEST_F(ServerGatewayClient, OversizedPduIsRefusedBeforeAnythingIsSent) {
  auto r = transact(*net_, 1, Bytes(1025, 3));
  EXPECT_EQ(r->GetState(), kMBBadReply);
  EXPECT_EQ(peer_.Connections(), 0);
  transact(*net_, 1, Bytes(1024, 3));  // goes out whole
  int32_t n = 0;
  net_->GetLastRequest(n);
  EXPECT_EQ(n, 1029);
}

TEST(ServerGatewayNoServer, ConnectFailureIsState4) {
  int port = 0;
  { TcpTestPeer gone([](int) {}); port = gone.Port(); }
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  point(*net, port, "x");
  auto r = transact(*net, 1, kReadReg0);
  EXPECT_EQ(r->GetState(), kMBNotSent);
  const std::string expected = withPort("TCP/IP Server Gateway(127.0.0.1:%d) Connect Error:", port);
  EXPECT_EQ(std::string(r->GetErrorText()).rfind(expected, 0), 0u) << r->GetErrorText();
}

// A server that logs every client in and then never answers a transaction.
TEST(ServerGatewaySilentServer, ReplyTimeOutIsState3AndTheNextTransactionReconnects) {
  qvNet::SetRequestPauseMs(0);
  std::atomic<int> connections{0};
  TcpTestPeer peer([&connections](int fd) {
    ++connections;
    CountedPtr<TcpSocket> tcp(newTcpSocket(dup(fd)));
    std::unique_ptr<SHPSocket> socket(newSHPSocket(tcp));
    for (;;) {
      std::unique_ptr<SHPResult> in(socket->Result(60000));
      if (!in || in->GetState() != kSHPComplete) return;
      char text[256];
      if (in->GetType() == kSrvGwSaltRequest) socket->Send(kSrvGwSalt, "0A1B", 5, text, sizeof text);
      if (in->GetType() == kSrvGwAuthorise) socket->Send(kSrvGwAuthorised, "", 0, text, sizeof text);
    }
  });
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  point(*net, peer.Port(), "x");
  auto r = transact(*net, 1, kReadReg0);
  EXPECT_EQ(r->GetState(), kMBNetError);
  EXPECT_EQ(std::string(r->GetErrorText()),
            withPort("TCP/IP Server Gateway(127.0.0.1:%d) Response Error:Time-Out", peer.Port()));
  transact(*net, 1, kReadReg0, false);
  EXPECT_EQ(connections.load(), 2);
  qvNet::SetRequestPauseMs(20);
}

namespace {

// A server written from the wire: it logs every client in and answers
// each transaction with the next reply of its script.
class ScriptedServer {
 public:
  struct Reply {
    uint32_t type;
    Bytes payload;
  };
  explicit ScriptedServer(std::vector<Reply> script)
      : script_(std::move(script)), peer_([this](int fd) { serve(fd); }) {}
  int Port() const { return peer_.Port(); }
  int Connections() const { return connections_.load(); }
  int Logins() const { return logins_.load(); }

 private:
  void serve(int fd) {
    ++connections_;
    CountedPtr<TcpSocket> tcp(newTcpSocket(dup(fd)));
    std::unique_ptr<SHPSocket> socket(newSHPSocket(tcp));
    for (;;) {
      std::unique_ptr<SHPResult> in(socket->Result(60000));
      if (!in || in->GetState() != kSHPComplete) return;
      char text[256];
      Reply r{kSrvGwSalt, {'0', 'A', '1', 'B', 0}};
      if (in->GetType() == kSrvGwAuthorise) {
        ++logins_;
        r = {kSrvGwAuthorised, {}};
      }
      if (in->GetType() == kSrvGwTransaction) r = script_.at(next_++ % script_.size());
      socket->Send(r.type, r.payload.data(), static_cast<int32_t>(r.payload.size()), text, sizeof text);
    }
  }

  const std::vector<Reply> script_;
  size_t next_ = 0;  // the one connection's thread only
  std::atomic<int> connections_{0}, logins_{0};
  TcpTestPeer peer_;  // last: its threads stop before the rest goes
};

Bytes textPayload(const std::string& text) {
  Bytes b(text.begin(), text.end());
  b.push_back(0);
  return b;
}

}  // namespace

// The server tells that the device did not answer (a time-out, as on a
// line) or that the transaction failed; either way it answered, so the
// connection and its login stay. A server that answers 2004 for every
// failure works as before, on one connection.
TEST(ServerGatewayScriptedServer, AnswersForTheDeviceKeepTheConnectionAndATimeOutIsState2) {
  qvNet::SetRequestPauseMs(0);
  struct Row {
    uint32_t type;
    const char* text;
    int32_t state;
    const char* what;  // the client's text after "(host:port) "
  };
  const Row rows[] = {
      {kSrvGwTimedOut, "COMM Receive timeout after(1100ms).", kMBTimeOut,
       "Timeout:COMM Receive timeout after(1100ms)."},
      {kSrvGwFailed, "Modbus Transaction error:COMM Receive timeout after(1100ms).", kMBNetError,
       "Error:Modbus Transaction error:COMM Receive timeout after(1100ms)."},
      {kSrvGwFailed, "Modbus Transaction error:RS485 line is busy", kMBNetError,
       "Error:Modbus Transaction error:RS485 line is busy"},
      {kSrvGwTimedOut, "TCPIP Network Time-out", kMBTimeOut, "Timeout:TCPIP Network Time-out"},
      // The server's line had no turn for the request: a busy line, which
      // says nothing of the device.
      {kSrvGwFailed, "Modbus Transaction error:No turn on the line within the client's wait", kMBLineBusy,
       "Error:Modbus Transaction error:No turn on the line within the client's wait"},
  };
  std::vector<ScriptedServer::Reply> script;
  for (const Row& r : rows) script.push_back({r.type, textPayload(r.text)});
  script.push_back({kSrvGwDone, {0, 3, 2, 0, 7}});
  ScriptedServer server(script);
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  point(*net, server.Port(), "x");
  for (const Row& r : rows) {
    auto result = transact(*net, 1, kReadReg0);
    EXPECT_EQ(result->GetState(), r.state) << r.text;
    EXPECT_EQ(std::string(result->GetErrorText()),
              withPort("TCP/IP Server Gateway(127.0.0.1:%d) ", server.Port()) + r.what);
  }
  auto done = transact(*net, 1, kReadReg0);
  ASSERT_EQ(done->GetState(), kMBComplete) << done->GetErrorText();
  EXPECT_EQ(pduOf(*done), (Bytes{3, 2, 0, 7}));
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(server.Logins(), 1);
  qvNet::SetRequestPauseMs(20);
}

// A connection the server closes or resets while the client waits reads as
// what it is.
TEST(ServerGatewayScriptedServer, AConnectionTheServerClosesOrResetsSaysSo) {
  struct Case {
    bool reset;
    const char* text;
  };
  const Case cases[] = {{false, "Response Error:Connection Closed"},
                        {true, "Response Error:WSARecv Error(104):Connection reset by peer"}};
  for (const Case& c : cases) {
    TcpTestPeer peer([&c](int fd) {
      uint8_t header[12];
      TcpTestPeer::ReadExact(fd, header, sizeof header);  // the salt request
      if (c.reset) TcpTestPeer::ResetOnClose(fd);
    });
    std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
    point(*net, peer.Port(), "x");
    auto r = transact(*net, 1, kReadReg0);
    EXPECT_EQ(r->GetState(), kMBNotSent) << c.text;
    EXPECT_EQ(std::string(r->GetErrorText()), withPort("TCP/IP Server Gateway(127.0.0.1:%d) ", peer.Port()) + c.text);
  }
}

// The server end, message by message.
namespace {

struct Answer {
  uint32_t type = 0;
  Bytes payload;
  bool keep = true;
  std::string Text() const { return payload.empty() ? "" : std::string(payload.begin(), payload.end() - 1); }
};

Answer ask(ServerGatewaySession& s, uint32_t type, const Bytes& payload) {
  Answer a;
  a.keep = s.Handle(type, payload.data(), static_cast<int32_t>(payload.size()), a.type, a.payload);
  return a;
}

Bytes login(const std::string& salt, const std::string& password, const std::string& user) {
  std::unique_ptr<Hash> h(newMD5Hash((salt + password).c_str()));
  Bytes p(h->Data(), h->Data() + 16);
  p.insert(p.end(), user.begin(), user.end());
  p.push_back(0);
  return p;
}

}  // namespace

TEST(ServerGatewaySession, AnswersEachMessageAsTheProtocolSays) {
  FakeQvNet net;
  ServerGatewaySession s(&net, "op", "pw");
  struct Case {
    uint32_t type;
    Bytes payload;
    uint32_t replyType;
    std::string text;
  };
  const std::vector<Case> before = {
      {102, login("0000", "pw", "op"), 203, "No salt."},
      {1001, {7, 0, 0, 0, 1, 3}, 2004, "Not authorised."},
      {1001, {7, 0, 0, 0, 1}, 2004, "Transaction format error."},
      {7, {}, 99, "Unknown Server Gateway Command:7"},
  };
  for (const Case& c : before) {
    Answer a = ask(s, c.type, c.payload);
    EXPECT_EQ(a.type, c.replyType) << c.type;
    EXPECT_EQ(a.Text(), c.text);
  }
  EXPECT_TRUE(net.Requests().empty());

  Answer salt = ask(s, 101, {});
  ASSERT_EQ(salt.type, 201u);
  ASSERT_EQ(salt.payload.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isxdigit(salt.payload[i]) && !std::islower(salt.payload[i]));
  EXPECT_EQ(salt.payload[4], 0);
  EXPECT_EQ(ask(s, 102, Bytes(16, 0)).Text(), "Authorization format error.");
  // Each salt serves one attempt, whatever its outcome.
  EXPECT_EQ(ask(s, 102, login(salt.Text(), "pw", "op")).Text(), "No salt.");
  EXPECT_EQ(ask(s, 102, login(ask(s, 101, {}).Text(), "pW", "op")).Text(), "Wrong Password.");
  EXPECT_EQ(ask(s, 102, login(ask(s, 101, {}).Text(), "pw", "op")).type, 202u);
  ServerGatewaySession other(&net, "op", "pw");
  EXPECT_EQ(ask(other, 102, login(ask(other, 101, {}).Text(), "pw", "OP")).Text(), "Unknown User.");

  net.QueueReply({3, 2, 0, 9});
  Answer done = ask(s, 1001, {7, 0, 0, 0, 4, 3, 0, 0, 0, 1});
  EXPECT_EQ(done.type, 2001u);
  EXPECT_EQ(done.payload, (Bytes{0, 3, 2, 0, 9}));
  ASSERT_EQ(net.Requests().size(), 1u);
  EXPECT_EQ(net.Requests()[0].address, 4);
  EXPECT_EQ(net.Requests()[0].pdu, (Bytes{3, 0, 0, 0, 1}));
  // A transaction that got no reply is told as a time-out with the
  // transport's text; any other failure as a failed transaction.
  struct Failure {
    int32_t state;
    const char* text;
    uint32_t replyType;
    const char* replyText;
  };
  const Failure failures[] = {
      {kMBTimeOut, "TCPIP Network Time-out", 2002, "TCPIP Network Time-out"},
      {kMBNetError, "RS485 line is busy", 2004, "Modbus Transaction error:RS485 line is busy"},
      {kMBNotSent, "COMM TX error (gone)", 2004, "Modbus Transaction error:COMM TX error (gone)"},
      {kMBBadReply, "COMM RX error (CRC does not match)", 2004,
       "Modbus Transaction error:COMM RX error (CRC does not match)"},
      {kMBLineBusy, "No turn on the line within the client's wait", 2004,
       "Modbus Transaction error:No turn on the line within the client's wait"},
  };
  for (const Failure& f : failures) {
    net.QueueFailure(f.state, f.text);
    Answer failed = ask(s, 1001, {7, 0, 0, 0, 4, 3, 0, 0, 0, 1});
    EXPECT_EQ(failed.type, f.replyType) << f.state;
    EXPECT_EQ(failed.Text(), f.replyText) << f.state;
    EXPECT_TRUE(failed.keep) << f.state;
  }
}

TEST(ServerGatewaySession, SaltsNeverRepeatAndAConnectionGetsThreeAtMost) {
  FakeQvNet net;
  ServerGatewaySession s(&net, "op", "pw");
  std::set<std::string> seen;
  std::string first;
  for (int i = 0; i < kServerGatewayMaxSalts; ++i) {
    Answer a = ask(s, 101, {});
    EXPECT_EQ(a.type, 201u);
    if (i == 0) first = a.Text();
    seen.insert(a.Text());
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kServerGatewayMaxSalts));
  // A login made for an earlier salt no longer passes.
  EXPECT_EQ(ask(s, 102, login(first, "pw", "op")).Text(), "Wrong Password.");
  Answer refused = ask(s, 101, {});
  EXPECT_EQ(refused.type, 203u);
  EXPECT_EQ(refused.Text(), "Too many salt requests.");
  EXPECT_FALSE(refused.keep);
}

// Salts come from one cycle: all 65,536 differ, and each comes back only
// after all the others, in the same order, exactly 65,536 salts later.
TEST(ServerGatewaySession, EachSaltComesBackOnlyAfterAllTheOthersInTheSameOrder) {
  FakeQvNet net;
  resetServerGatewaySalts();
  auto draw = [&net](size_t n) {
    std::vector<std::string> out;
    while (out.size() < n) {
      ServerGatewaySession s(&net, "op", "pw");
      for (int k = 0; k < kServerGatewayMaxSalts && out.size() < n; ++k) out.push_back(ask(s, 101, {}).Text());
    }
    return out;
  };
  const std::vector<std::string> first = draw(65536);
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 65536u);
  EXPECT_TRUE(draw(65536) == first);
}

// Salts leave at 32 a second after a burst of 32, on the program's clock,
// and the log says when the rate holds requests back (at most every 10 s).
// At that rate a salt comes round again only after more than half an hour.
TEST(ServerGatewaySalts, ABurstThen32ASecondAndTheLogSaysWhenTheRateBites) {
  FakeClock clock;
  resetServerGatewaySalts();
  LogCapture capture;
  std::string note;
  // The salts that leave now, and the note of the request held back.
  auto takeAll = [&clock, &note] {
    int n = 0;
    note.clear();
    while (awaitServerGatewaySaltTurn(0, clock.MonotonicMs(), nullptr, note)) ++n;
    return n;
  };
  struct Case {
    int64_t advanceMs;
    int salts;
    const char* note;
  };
  const Case cases[] = {
      {0, 32, "Salt rate limit (32 a second) reached: 1 request(s) held back since the last note"},
      {500, 16, ""},
      {31, 0, ""},
      {1, 1, ""},  // 32 ms make one salt
      {1000, 32, ""},
      {5000, 32, ""},  // the burst is all the bucket holds
      {3468, 32, "Salt rate limit (32 a second) reached: 6 request(s) held back since the last note"},
  };
  for (const Case& c : cases) {
    clock.AdvanceMs(c.advanceMs);
    EXPECT_EQ(takeAll(), c.salts) << c.advanceMs;
    EXPECT_EQ(note, c.note) << c.advanceMs;
  }
  EXPECT_TRUE(capture->WaitFor("Salt rate limit (32 a second) reached", 2));
  EXPECT_FALSE(awaitServerGatewaySaltTurn(0, clock.MonotonicMs() + 1000, &kStopped, note));

  resetServerGatewaySalts();
  int64_t halfHour = 0;
  for (int step = 0; step < 1800 * 4; ++step) {
    halfHour += takeAll();
    clock.AdvanceMs(250);
  }
  EXPECT_EQ(halfHour, 32 + 32 * 1800 - 8);
  EXPECT_LT(halfHour, 65536);
}

TEST(ServerGatewaySession, RefusedLoginsNeverLogThePassword) {
  LogCapture capture;
  FakeQvNet net;
  ServerGatewaySession s(&net, "op", "Sup3rSecret");
  for (int i = 0; i < kServerGatewayMaxSalts; ++i) {
    const std::string salt = ask(s, 101, {}).Text();
    EXPECT_TRUE(ask(s, 102, login(salt, "guess", "op")).keep);
  }
  EXPECT_FALSE(ask(s, 101, {}).keep);
  ASSERT_TRUE(capture->WaitFor("too many salt requests"));
  EXPECT_FALSE(capture->Contains("Sup3rSecret"));
  EXPECT_FALSE(capture->Contains("guess"));
}
