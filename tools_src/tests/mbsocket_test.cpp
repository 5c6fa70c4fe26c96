/*
 * Runs the Modbus TCP client over real connections. A libmodbus server answers the ordinary
 * requests, and a scripted peer sends the replies such a server would not give. A transaction is a
 * Request followed by a Result that waits for the reply. The last test uses Listen instead, where
 * replies arrive at a receiver object and a semaphore tells the test when two of them are in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <semaphore>
#include <string>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbsocket.h"
#include "testing/modbusserver.h"
#include "testing/tcppeer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives an empty pointer when the connection fails, so callers have to test it before use. An open
// descriptor is handed on to the TcpSocket, which in turn goes to the MBSocket.
CountedPtr<MBSocket> connectTo(const sockaddr_in& address) {
  char text[kTcpTextSize] = "";
  const int fd = tcpConnectSockaddr(address, 2000, text, sizeof text);
  EXPECT_GE(fd, 0) << text;
  if (fd < 0) return CountedPtr<MBSocket>();
  return CountedPtr<MBSocket>(newMBSocket(CountedPtr<TcpSocket>(newTcpSocket(fd))));
}

// A request that fails is recorded but does not stop the helper; it still goes on to Result.
CountedPtr<MBResult> transact(MBSocket& s, uint16_t tid, const Bytes& pdu, int32_t timeoutMs = 5000) {
  char text[kTcpTextSize] = "";
  EXPECT_TRUE(s.Request(tid, 1, pdu.data(), static_cast<int32_t>(pdu.size()), text, sizeof text, nullptr)) << text;
  return CountedPtr<MBResult>(s.Result(timeoutMs));
}

// For a result without a frame the PDU is null and its length 0, which gives an empty vector.
Bytes pduOf(MBResult& r) { return Bytes(r.GetPdu(), r.GetPdu() + r.GetPduLength()); }

// A raw peer that answers the first request with the given bytes and then
// waits for the client to go.
TcpTestPeer::Handler replyWith(Bytes reply, bool closeAfter = false) {
  // The reply is captured by value, because the handler runs after replyWith has returned.
  return [reply, closeAfter](int fd) {
    // 12 bytes are exactly one kReadThree request: 7 of header and 5 of PDU.
    uint8_t request[12];
    TcpTestPeer::ReadExact(fd, request, sizeof request);
    TcpTestPeer::WriteAll(fd, reply.data(), reply.size());
    if (closeAfter) return;
    char c;
    // Waiting for a byte keeps the connection open, so the client judges the reply alone and
    // doesn't see a close.
    TcpTestPeer::ReadExact(fd, &c, 1);
  };
}

const Bytes kReadThree = {3, 0x00, 0x00, 0x00, 0x03};

}  // namespace

TEST(MBSocket, ReadsAndWritesRegistersOfLibmodbusServer) {
  ModbusTestServer server;
  ASSERT_TRUE(server.IsValid());
  CountedPtr<MBSocket> s = connectTo(server.Address());
  ASSERT_TRUE(s);
  CountedPtr<MBResult> r = transact(*s, 0x0101, kReadThree);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(r->GetTransactionId(), 0x0101);
  EXPECT_EQ(r->GetHeaderField(), 1);
  EXPECT_STREQ(r->GetErrorText(), "");
  // Function 3, a byte count of 6, then the registers 0, 10 and 20. These 8 bytes and the 7 header
  // bytes make the frame length of 15.
  EXPECT_EQ(pduOf(*r), (Bytes{3, 6, 0, 0, 0, 10, 0, 20}));
  EXPECT_EQ(r->GetFrameLength(), 15);

  r = transact(*s, 2, {6, 0x00, 0x05, 0x12, 0x34});
  ASSERT_EQ(r->GetState(), kMBComplete);
  EXPECT_EQ(pduOf(*r), (Bytes{6, 0x00, 0x05, 0x12, 0x34}));
  EXPECT_EQ(server.HoldingRegister(5), 0x1234);

  r = transact(*s, 3, {16, 0x00, 0x07, 0x00, 0x02, 4, 0xAB, 0xCD, 0x00, 0x01});
  ASSERT_EQ(r->GetState(), kMBComplete);
  EXPECT_EQ(pduOf(*r), (Bytes{16, 0x00, 0x07, 0x00, 0x02}));
  // Reads the two registers back to show that the write reached the server, not merely that it was
  // acknowledged.
  r = transact(*s, 4, {3, 0x00, 0x07, 0x00, 0x02});
  EXPECT_EQ(pduOf(*r), (Bytes{3, 4, 0xAB, 0xCD, 0x00, 0x01}));
}

TEST(MBSocket, ExceptionReply) {
  ModbusTestServer server;
  CountedPtr<MBSocket> s = connectTo(server.Address());
  ASSERT_TRUE(s);
  CountedPtr<MBResult> r = transact(*s, 9, {3, 0x00, 200, 0x00, 0x01});
  ASSERT_EQ(r->GetState(), kMBComplete);
  ASSERT_EQ(r->GetPduLength(), 2);
  // The server answers an address it doesn't have with the function code plus 0x80. To the socket
  // that is still a complete reply; telling it apart is up to the caller.
  EXPECT_EQ(r->GetPdu()[0], 0x83);
  EXPECT_STREQ(modbusExceptionName(r->GetPdu()[1]), "ILLEGAL DATA ADDRESS");
}

TEST(MBSocket, SilentServerTimesOut) {
  ModbusTestServer server;
  server.SetSilent(true);
  CountedPtr<MBSocket> s = connectTo(server.Address());
  ASSERT_TRUE(s);
  CountedPtr<MBResult> r = transact(*s, 1, kReadThree, 100);
  EXPECT_EQ(r->GetState(), kMBTimeOut);
  EXPECT_STREQ(r->GetErrorText(), "TCPIP Network Time-out");
  EXPECT_EQ(r->GetFrame(), nullptr);
  EXPECT_EQ(r->GetPdu(), nullptr);
  EXPECT_EQ(r->GetPduLength(), 0);
  // The server answers again once it has swallowed the first request: the
  // next transaction starts clean.
  for (int i = 0; i < 500 && server.Requests() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The server must have taken the first request while still silent. If silence ended sooner, that
  // request could be answered and its reply would come ahead of the one to request 2.
  ASSERT_EQ(server.Requests(), 1);
  server.SetSilent(false);
  r = transact(*s, 2, kReadThree);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(r->GetTransactionId(), 2);
}

TEST(MBSocket, RepliesFromScriptedPeer) {
  struct Case {
    const char* name;
    Bytes reply;
    bool closeAfter;
    int32_t state;
    const char* text;
    int32_t tid;
    int32_t frameLength;
    Bytes pdu;
  };
  // A reply with another transaction id is still delivered as complete, so matching ids is left to
  // the caller. In the short frame the length 6 promises 12 bytes but 9 arrive before the close,
  // and those 9 are kept. Length 0x01FB is 507, one above the limit, and is refused once the 7
  // header bytes are in.
  const Case cases[] = {
      {"wrong transaction id", {0, 8, 0, 0, 0, 3, 1, 3, 0}, false, kMBComplete, "", 8, 9, {3, 0}},
      {"unit only", {0, 1, 0, 0, 0, 1, 1}, false, kMBComplete, "", 1, 7, {}},
      {"short frame", {0, 1, 0, 0, 0, 6, 1, 3, 2}, true, kMBNetError, "Connection Closed", 0, 9, {}},
      {"bad protocol id", {0, 1, 0, 7, 0, 3, 1, 3, 0}, false, kMBNetError,
       "Receive Data error(Bad Modbus header start word.)", 0, 7, {}},
      {"length too big", {0, 1, 0, 0, 0x01, 0xFB, 1}, false, kMBNetError,
       "Receive Data error(Bad Modbus header length=507)", 0, 7, {}},
  };
  for (const Case& c : cases) {
    // Declared before the socket and so destroyed after it. The handler is waiting for the client
    // to go, and can finish once the socket is gone.
    TcpTestPeer peer(replyWith(c.reply, c.closeAfter));
    CountedPtr<MBSocket> s = connectTo(peer.Address());
    ASSERT_TRUE(s);
    CountedPtr<MBResult> r = transact(*s, 1, kReadThree);
    EXPECT_EQ(r->GetState(), c.state) << c.name;
    EXPECT_STREQ(r->GetErrorText(), c.text) << c.name;
    EXPECT_EQ(r->GetTransactionId(), c.tid) << c.name;
    EXPECT_EQ(r->GetFrameLength(), c.frameLength) << c.name;
    EXPECT_EQ(pduOf(*r), c.pdu) << c.name;
  }
}

TEST(MBSocket, RequestFrameAndPduLimit) {
  ModbusTestServer server;
  CountedPtr<MBSocket> s = connectTo(server.Address());
  ASSERT_TRUE(s);
  MBFrameBuffer sent;
  char text[kTcpTextSize] = "";
  ASSERT_TRUE(s->Request(0x0A0B, 1, kReadThree.data(), 5, text, sizeof text, &sent));
  EXPECT_EQ(Bytes(sent.frame, sent.frame + sent.count), (Bytes{0x0A, 0x0B, 0, 0, 0, 6, 1, 3, 0, 0, 0, 3}));
  CountedPtr<MBResult> r(s->Result(5000));
  EXPECT_EQ(r->GetState(), kMBComplete);
  // 506 bytes are one too many for a frame. The request fails before anything is sent, which the
  // server's count of 1 confirms, and the copy of the sent frame is emptied.
  Bytes big(506, 3);
  EXPECT_FALSE(s->Request(1, 1, big.data(), 506, text, sizeof text, &sent));
  EXPECT_STREQ(text, "invalid Modbus PUD length");
  EXPECT_EQ(sent.count, 0);
  EXPECT_EQ(server.Requests(), 1);
}

namespace {

// Turns each event into one line of text. A reply becomes transaction id, unit, PDU length and
// first PDU byte, with -1 for an empty PDU.
class ReplyLog : public MBReceiver {
 public:
  void Received(int32_t tid, int32_t unit, const uint8_t* pdu, int32_t n) override {
    lines.push_back(std::to_string(tid) + "/" + std::to_string(unit) + "/" + std::to_string(n) + "/" +
                    std::to_string(n > 0 ? pdu[0] : -1));
    // Released at exactly two lines and not at later ones, since a binary semaphore must not be
    // released beyond 1.
    if (lines.size() == 2) two.release();
  }
  void ReceiveError(const char* text) override { lines.push_back(text); }
  void Closed() override { lines.push_back("closed"); }
  std::vector<std::string> lines;
  std::binary_semaphore two{0};
};

}  // namespace

TEST(MBSocket, ListenDeliversReplies) {
  ModbusTestServer server;
  CountedPtr<MBSocket> s = connectTo(server.Address());
  ASSERT_TRUE(s);
  ReplyLog log;
  // Listening starts before the first request, so the receiver is in place when the replies come.
  s->Listen(&log);
  char text[kTcpTextSize];
  ASSERT_TRUE(s->Request(5, 1, kReadThree.data(), 5, text, sizeof text, nullptr));
  ASSERT_TRUE(s->Request(6, 1, Bytes{3, 0, 200, 0, 1}.data(), 5, text, sizeof text, nullptr));
  log.two.acquire();
  s->Close();
  // Closing may add a line of its own, so the count is a lower bound.
  ASSERT_GE(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "5/1/8/3");
  // 131 is 0x83, the exception to function 3 for address 200; its PDU has 2 bytes.
  EXPECT_EQ(log.lines[1], "6/1/2/131");
}
