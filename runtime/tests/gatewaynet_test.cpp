// The Modbus/TCP gateway transport against the loopback gateway peer and
// the libmodbus server.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/tcpaddress.h"
#include "runtime/gatewaynet.h"
#include "runtime/device/mbscanmgr.h"
#include "runtime/device/mbwritemgr.h"
#include "testing/eventually.h"
#include "testing/gatewaypeer.h"
#include "testing/holdgate.h"
#include "testing/modbusserver.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two devices behind the gateway, units 5 and 6, each with ten holding
// registers (unit * 100 + index) and ten coils (on at even indexes); other
// units stay silent. Replies are written from the function descriptions.
class TwoDevices {
 public:
  // Called on the peer's connection threads.
  std::optional<Bytes> operator()(uint8_t unit, const Bytes& pdu) {
    std::lock_guard<std::mutex> g(mutex_);
    if (unit != 5 && unit != 6) return std::nullopt;
    if (pdu.size() != 5) return Bytes{static_cast<uint8_t>(pdu[0] | 0x80), 0x03};
    const int index = (pdu[1] << 8) | pdu[2];
    const uint16_t word = static_cast<uint16_t>((pdu[3] << 8) | pdu[4]);
    if (index >= 10) return Bytes{static_cast<uint8_t>(pdu[0] | 0x80), 0x02};
    uint16_t& reg = regs_[unit][index];
    bool& coil = coils_[unit][index];
    if (!init_[unit]) init(unit);
    switch (pdu[0]) {
      case 1:
      case 2:
        return Bytes{pdu[0], 1, static_cast<uint8_t>(coil ? 1 : 0)};
      case 3:
      case 4:
        return Bytes{pdu[0], 2, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg & 0xFF)};
      case 5:
        if (word != 0xFF00 && word != 0x0000) return Bytes{0x85, 0x03};
        coil = word == 0xFF00;
        return pdu;
      case 6:
        reg = word;
        return pdu;
      default:
        return Bytes{static_cast<uint8_t>(pdu[0] | 0x80), 0x01};
    }
  }

 private:
  void init(uint8_t unit) {
    init_[unit] = true;
    for (int i = 0; i < 10; ++i) {
      regs_[unit][i] = static_cast<uint16_t>(unit * 100 + i);
      coils_[unit][i] = i % 2 == 0;
    }
  }
  std::mutex mutex_;
  std::map<int, bool> init_;
  std::map<int, std::map<int, uint16_t>> regs_;
  std::map<int, std::map<int, bool>> coils_;
};

struct Gateway : ::testing::Test {
  void SetUp() override {
    devices = std::make_shared<TwoDevices>();
    auto d = devices;
    peer = std::make_unique<ModbusGatewayPeer>([d](uint8_t u, const Bytes& p) { return (*d)(u, p); });
    pointAt(peer->Port());
  }
  void pointAt(int port) {
    qvNetSettings s;
    s.name = "127.0.0.1";
    s.number = port;
    net->SetServer(s);
  }
  std::unique_ptr<MBResult> transact(uint8_t unit, const Bytes& pdu, bool wait = true, int32_t timeoutMs = 0) {
    return std::unique_ptr<MBResult>(
        net->Transaction(unit, pdu.data(), static_cast<int32_t>(pdu.size()), wait, timeoutMs));
  }
  static Bytes pduOf(MBResult& r) { return Bytes(r.GetPdu(), r.GetPdu() + r.GetPduLength()); }
  std::string connectErrorPrefix(int port) {
    return "Gateway(127.0.0.1:" + std::to_string(port) + ") Connect Error:";
  }

  std::shared_ptr<TwoDevices> devices;
  std::unique_ptr<ModbusGatewayPeer> peer;
  std::unique_ptr<GatewayNet> net{newGatewayNet()};
};

const Bytes kReadReg2 = {3, 0x00, 0x02, 0x00, 0x01};

// A name service that answers 127.0.0.1 for any name once the test lets it
// through its gate. It is installed while it lives, and lives until every
// lookup it began has returned.
class GatedNameService : public HostLookup {
 public:
  GatedNameService() {
    gate.close();
    setHostLookup(this);
  }
  ~GatedNameService() override {
    setHostLookup(nullptr);
    gate.open();
    eventually([this] { return returned.load() == asked.load(); });
  }
  bool Lookup(const char*, in_addr& address) override {
    ++asked;
    gate.pass();
    address.s_addr = htonl(INADDR_LOOPBACK);
    ++returned;
    return true;
  }
  HoldGate gate;
  std::atomic<int> asked{0}, returned{0};
};

}  // namespace

TEST_F(Gateway, TransactionIdsFollowOnAndComeRoundToOne) {
  const int32_t n = net->NextTransactionId();
  ASSERT_EQ(transact(5, kReadReg2)->GetState(), kMBComplete);
  ASSERT_EQ(transact(5, kReadReg2)->GetState(), kMBComplete);
  net->SetNextTransactionId(kGatewayLastTransactionId);
  std::unique_ptr<MBResult> last = transact(6, kReadReg2);
  ASSERT_EQ(last->GetState(), kMBComplete);
  EXPECT_EQ(last->GetTransactionId(), 65519);
  std::unique_ptr<MBResult> wrapped = transact(6, kReadReg2);
  ASSERT_EQ(wrapped->GetState(), kMBComplete);
  EXPECT_EQ(peer->TransactionIds(), (std::vector<uint16_t>{static_cast<uint16_t>(n), static_cast<uint16_t>(n + 1),
                                                           65519, 1}));
  // The request as framed: id 1, protocol 0, length 6, unit 6, the PDU; the
  // reply as received: register 2 of unit 6 is 602.
  int32_t length = 0;
  const uint8_t* request = net->GetLastRequest(length);
  EXPECT_EQ(Bytes(request, request + length), (Bytes{0, 1, 0, 0, 0, 6, 6, 3, 0, 2, 0, 1}));
  const uint8_t* reply = net->GetLastResponse(length);
  EXPECT_EQ(Bytes(reply, reply + length), (Bytes{0, 1, 0, 0, 0, 5, 6, 3, 2, 0x02, 0x5A}));
  EXPECT_EQ(peer->Connections(), 1);  // one connection carries them all
}

TEST_F(Gateway, ClosedPortIsNotConnectedAndTheNextTransactionTriesAgain) {
  peer->SetClosed(true);
  std::unique_ptr<MBResult> r = transact(5, kReadReg2);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetState(), kMBNotSent);
  const std::string text = r->GetErrorText();
  EXPECT_EQ(text.rfind(connectErrorPrefix(peer->Port()), 0), 0u) << text;
  EXPECT_GT(text.size(), connectErrorPrefix(peer->Port()).size());
  EXPECT_EQ(net->GetErrorText(), text);

  peer->SetClosed(false);
  std::unique_ptr<MBResult> again = transact(5, kReadReg2);
  ASSERT_EQ(again->GetState(), kMBComplete) << again->GetErrorText();
  EXPECT_EQ(pduOf(*again), (Bytes{3, 2, 0x01, 0xF6}));  // 502
}

TEST_F(Gateway, HostThatDoesNotResolveIsAConnectError) {
  qvNetSettings s;
  s.name = "";
  s.number = 502;
  net->SetServer(s);
  std::unique_ptr<MBResult> r = transact(5, kReadReg2);
  EXPECT_EQ(r->GetState(), kMBNotSent);
  EXPECT_STREQ(r->GetErrorText(), "Connect Error: Hostname() could not be resoved ");
}

// A name service slower than the connect's 2 s (it answers once the
// first connect has given up, and would hang again when asked anew): the
// first connect fails, and its late answer serves the connects after.
TEST_F(Gateway, ANameServiceSlowerThanTheConnectCostsTheFirstConnectOnly) {
  GatedNameService names;
  qvNetSettings s;
  s.name = "gateway.slow.test";
  s.number = peer->Port();
  net->SetServer(s);
  std::unique_ptr<MBResult> first = transact(5, kReadReg2);
  EXPECT_EQ(first->GetState(), kMBNotSent);
  EXPECT_STREQ(first->GetErrorText(), "Connect Error: Hostname(gateway.slow.test) not resolved within 2000 ms");
  names.gate.open();
  ASSERT_TRUE(eventually([&] { return names.returned.load() == 1; }));
  names.gate.close();
  for (int i = 0; i < 2; ++i) {
    net->SetServer(s);  // the next transaction connects anew
    std::unique_ptr<MBResult> r = transact(5, kReadReg2);
    EXPECT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  }
  EXPECT_EQ(names.asked.load(), 1);
  EXPECT_EQ(peer->Connections(), 2);
}

TEST_F(Gateway, SilentGatewayTimesOutAfterFiveSecondsWhateverTheCallerAsksAndIsReconnected) {
  ASSERT_EQ(transact(5, kReadReg2)->GetState(), kMBComplete);
  peer->SetReply(ModbusGatewayPeer::Reply::Silent);
  std::unique_ptr<MBResult> r = transact(5, kReadReg2, true, 50);
  EXPECT_EQ(r->GetState(), kMBTimeOut);
  EXPECT_STREQ(r->GetErrorText(), "TCPIP Network Time-out");
  peer->SetReply(ModbusGatewayPeer::Reply::Answer);
  ASSERT_EQ(transact(5, kReadReg2)->GetState(), kMBComplete);
  EXPECT_EQ(peer->Connections(), 2);
}

TEST_F(Gateway, ReplyWithAnotherTransactionIdNeverCounts) {
  // A stray frame with the previous id comes first: it is dropped and the
  // request's own reply is taken.
  peer->SetReply(ModbusGatewayPeer::Reply::StrayThenAnswer);
  std::unique_ptr<MBResult> r = transact(6, kReadReg2);
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(pduOf(*r), (Bytes{3, 2, 0x02, 0x5A}));

  // The reply to a request sent without waiting arrives late: the next
  // request still gets its own.
  peer->SetReply(ModbusGatewayPeer::Reply::Answer);
  EXPECT_FALSE(transact(5, {3, 0x00, 0x01, 0x00, 0x01}, false));
  std::unique_ptr<MBResult> own = transact(5, kReadReg2);
  ASSERT_EQ(own->GetState(), kMBComplete);
  EXPECT_EQ(pduOf(*own), (Bytes{3, 2, 0x01, 0xF6}));  // 502, not 501
  EXPECT_EQ(own->GetTransactionId(), net->NextTransactionId() - 1);
}

TEST_F(Gateway, WaitFalseSendsAndReturnsNoResult) {
  EXPECT_FALSE(transact(5, kReadReg2, false));
  ASSERT_EQ(transact(5, kReadReg2)->GetState(), kMBComplete);
  EXPECT_EQ(peer->Requests(), 2);
}

TEST_F(Gateway, SetServerWithTheSameSettingsConnectsAnew) {
  ASSERT_EQ(transact(5, kReadReg2)->GetState(), kMBComplete);
  const int32_t id = net->NextTransactionId();
  pointAt(peer->Port());
  std::unique_ptr<MBResult> r = transact(5, kReadReg2);
  ASSERT_EQ(r->GetState(), kMBComplete);
  EXPECT_EQ(peer->Connections(), 2);
  EXPECT_EQ(r->GetTransactionId(), id);  // the count is not reset
  EXPECT_STREQ(net->GetName(), "127.0.0.1");
}

TEST_F(Gateway, ConnectionClosedByTheGatewayFailsOnceThenReconnects) {
  peer->CloseAfter(1);
  ASSERT_EQ(transact(5, kReadReg2)->GetState(), kMBComplete);
  std::unique_ptr<MBResult> broken = transact(5, kReadReg2);
  EXPECT_EQ(broken->GetState(), kMBNetError) << broken->GetErrorText();
  ASSERT_EQ(transact(5, kReadReg2)->GetState(), kMBComplete);
  EXPECT_EQ(peer->Connections(), 2);
}

// Functions 1 to 6 through the gateway peer and against the libmodbus
// server: request PDU, reply PDU as the function descriptions give them.
struct PduExchange {
  Bytes request;
  Bytes reply;
};

TEST_F(Gateway, FunctionsOneToSixReachTheDevicesBehindThePeer) {
  const std::vector<PduExchange> table = {
      {{1, 0, 2, 0, 1}, {1, 1, 1}},                // coil 2 is on
      {{2, 0, 3, 0, 1}, {2, 1, 0}},                // input 3 is off
      {{3, 0, 4, 0, 1}, {3, 2, 0x01, 0xF8}},       // 504
      {{4, 0, 9, 0, 1}, {4, 2, 0x01, 0xFD}},       // 509
      {{5, 0, 3, 0xFF, 0x00}, {5, 0, 3, 0xFF, 0x00}},
      {{1, 0, 3, 0, 1}, {1, 1, 1}},                // now on
      {{6, 0, 4, 0x12, 0x34}, {6, 0, 4, 0x12, 0x34}},
      {{3, 0, 4, 0, 1}, {3, 2, 0x12, 0x34}},
  };
  for (const PduExchange& e : table) {
    std::unique_ptr<MBResult> r = transact(5, e.request);
    ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
    EXPECT_EQ(pduOf(*r), e.reply) << "function " << int(e.request[0]);
    EXPECT_EQ(r->GetHeaderField(), 5);
  }
}

TEST_F(Gateway, FunctionsOneToSixReachTheLibmodbusServer) {
  ModbusTestServer server;
  ASSERT_TRUE(server.IsValid());
  pointAt(server.Port());
  const std::vector<PduExchange> table = {
      {{1, 0, 7, 0, 1}, {1, 1, 1}},  // coil 7: odd, on
      {{1, 0, 8, 0, 1}, {1, 1, 0}},
      {{2, 0, 9, 0, 1}, {2, 1, 1}},  // discrete input 9: a multiple of 3
      {{2, 0, 10, 0, 1}, {2, 1, 0}},
      {{3, 0, 12, 0, 1}, {3, 2, 0, 120}},
      {{4, 0, 12, 0, 1}, {4, 2, 0x03, 0xF4}},  // 1012
      {{5, 0, 8, 0xFF, 0x00}, {5, 0, 8, 0xFF, 0x00}},
      {{6, 0, 12, 0xAB, 0xCD}, {6, 0, 12, 0xAB, 0xCD}},
  };
  for (const PduExchange& e : table) {
    std::unique_ptr<MBResult> r = transact(1, e.request);
    ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
    EXPECT_EQ(pduOf(*r), e.reply) << "function " << int(e.request[0]);
  }
  EXPECT_TRUE(server.Coil(8));
  EXPECT_EQ(server.HoldingRegister(12), 0xABCD);
}

// The point managers over the gateway on a standard device: coils read 0
// or 1 and are switched with the standard on and off words.
TEST_F(Gateway, PointManagersReadAndSwitchCoilsOfTheLibmodbusServer) {
  ModbusTestServer server;
  ASSERT_TRUE(server.IsValid());
  pointAt(server.Port());
  std::unique_ptr<MBScanMgr> scan(newMBScanMgr());
  std::unique_ptr<MBWriteMgr> write(newMBWriteMgr());
  const MBPointKey coil(1, 1, 21, 0, "Gw");    // coil 20 (counted from 0)
  const MBPointKey input(1, 2, 10, 0, "Gw");   // discrete input 9: on
  const MBPointKey holding(1, 3, 3, 0, "Gw");  // register 2: 20
  const MBPointKey out(1, 5, 21, 0, "Gw");
  for (const MBPointKey& k : {coil, input, holding}) scan->Subscribe(1, k);
  write->Subscribe(1, out);
  auto valueOf = [&](const MBPointKey& k) {
    while (scan->Step(net.get())) {
    }
    int32_t v = -1;
    uint64_t t = 0;
    EXPECT_TRUE(scan->GetValue(k, v, t));
    return v;
  };
  EXPECT_EQ(valueOf(coil), 0);
  EXPECT_EQ(valueOf(input), 1);
  EXPECT_EQ(valueOf(holding), 20);
  for (int32_t value : {7, 0}) {
    write->SetValue(value, out);
    while (write->Step(net.get())) {
    }
    bool written = false;
    uint64_t t = 0;
    ASSERT_TRUE(write->GetState(written, t, out));
    EXPECT_TRUE(written) << value;
    EXPECT_EQ(server.Coil(20), value != 0);
    EXPECT_EQ(valueOf(coil), value != 0 ? 1 : 0);
  }
}
