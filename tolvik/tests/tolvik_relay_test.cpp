// The relay without any window: the server gateway runs its clients'
// requests on the transport it is handed, the one the pages share, and
// writes its log to a sink of the core.
#include <atomic>
#include <optional>
#include <thread>

#include "model/commdef.h"
#include "model/commportdef.h"
#include "runtime/commrtdev.h"
#include "runtime/mbpointitems.h"
#include "testing/fakes/fakeclock.h"
#include "testing/gatewaypeer.h"
#include "tolvik/mbpagework.h"
#include "tolvik/serverlog.h"
#include "tolvik/tests/gateway_fixture.h"

namespace {

using namespace gatewaytest;

// The relayed request leaves on the transport's line, and its OUT and IN
// texts reach the transport's observer as a page's request's do.
TEST_F(TolvikServer, TheRelayRunsOnTheTransportItIsHanded) {
  modbus_.SetHoldingRegister(0, 0x1234);
  std::mutex mutex;
  std::vector<TolvikLines> seen;
  comm_.SetLinesObserver([&](const std::string& out, const std::string& in) {
    std::lock_guard<std::mutex> g(mutex);
    seen.push_back({out, in});
  });
  start();
  Client c(port_);
  ASSERT_TRUE(logIn(c));
  const auto r = c.Ask(kSrvGwTransaction, kRelayedRead);
  ASSERT_EQ(r.first, kSrvGwDone) << Client::Text(r.second);
  // Unit 0 goes to the transport's device address, 1 unless set.
  EXPECT_EQ(r.second, (Bytes{1, 3, 2, 0x12, 0x34}));
  comm_.SetLinesObserver(nullptr);
  std::lock_guard<std::mutex> g(mutex);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].out, "0300000001");
  EXPECT_NE(seen[0].in.find("03021234"), std::string::npos) << seen[0].in;
  EXPECT_EQ(modbus_.Requests(), 1);
}

// A page's read and a client's relayed reads at once on the one transport:
// each gets its own answer, and every request reaches the unit once.
TEST_F(TolvikServer, APageAndTheRelayTakeTurnsOnTheOneTransport) {
  for (int i = 0; i < 10; ++i) modbus_.SetHoldingRegister(i, static_cast<uint16_t>(500 + i));
  MBReadRegsSettings s;
  s.functionIndex = 2;
  s.startRegister = 0;
  s.count = 10;
  const MbPageOutcome alone = runReadRegisters(comm_, s, 1);
  ASSERT_TRUE(alone.complete) << alone.text << alone.message;
  start();
  constexpr int kRelayed = 20;
  constexpr int kPageReads = 5;
  std::atomic<int> relayed{0};
  std::thread client([&] {
    Client c(port_);
    if (!logIn(c)) return;
    for (int i = 0; i < kRelayed; ++i) {
      const auto r = c.Ask(kSrvGwTransaction, kRelayedRead);
      relayed += r.first == kSrvGwDone && r.second == Bytes{1, 3, 2, 1, 244} ? 1 : 0;
    }
  });
  for (int i = 0; i < kPageReads; ++i) {
    const MbPageOutcome o = runReadRegisters(comm_, s, 1);
    EXPECT_TRUE(o.complete) << o.text << o.message;
    EXPECT_EQ(o.text, alone.text);
  }
  client.join();
  EXPECT_EQ(relayed.load(), kRelayed);
  EXPECT_EQ(modbus_.Requests(), 1 + kPageReads + kRelayed);
}

// A comm of the runtime on the server gateway, which relays to Modbus/TCP
// units: unit 5 never answers, unit 1 answers register r with 1000 + r.
// The gateway's line gives up on unit 5 while the comm still waits for the
// answer, so the comm reads it as a time-out, leaves the unit alone for a
// minute and keeps its one connection and login; unit 1's value arrives
// all the while.
TEST_F(TolvikServer, ASilentUnitBehindTheModbusTcpKindIsHeldOffOnOneConnection) {
  FakeClock clock;
  resetServerGatewaySalts();  // the salt rate reads this clock from now on
  constexpr uint8_t kSilent = 5, kLive = 1;
  constexpr int kMostAsked = 2;  // in two minutes
  std::atomic<int> silentAsked{0};
  ModbusGatewayPeer units([&](uint8_t unit, const Bytes& pdu) -> std::optional<Bytes> {
    if (unit == kSilent) ++silentAsked;
    if (unit != kLive || pdu.size() != 5 || pdu[0] != 3) return std::nullopt;
    const int value = 1000 + (pdu[1] << 8 | pdu[2]);
    return Bytes{3, 2, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
  });
  comm_.SetGateway("127.0.0.1", units.Port());
  start();
  CountedPtr<CommDef> def(newCommDef(PK_SERVERGATEWAY, 0, "Line1"));
  ServerGatewayDef* g = def->getPortDef()->serverGateway();
  g->setHost("127.0.0.1");
  g->setTcpPort(port_);
  g->setUserName("op");
  g->setPassword("s3cret");
  g->setNetworkId(0);
  CommRTDevSetup setup;
  setup.startThread = false;
  setup.recorder = CountedPtr<HistRecorderRT>();
  std::unique_ptr<CommRTDevice> rt(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
  for (int32_t reg = 1; reg <= 4; ++reg) rt->SubscribeMBScan(1, MBPointKey(kSilent, 3, reg, 0, "Line1"));
  const MBPointKey live(kLive, 3, 8, 0, "Line1");
  rt->SubscribeMBScan(2, live);
  CommRTDevCycle* cycle = commRTDevCycle(rt.get());
  // The program's pause before each request, the relay's among them, so
  // that the gateway's answer leaves as late as it does in the program.
  qvNet::SetRequestPauseMs(20);
  // A relay that outlasts the comm's wait costs seconds an ask: the count
  // is over once it passes.
  for (int second = 0; second < 120 && silentAsked.load() <= kMostAsked; second += 2) {
    clock.AdvanceMs(2000);
    cycle->StartWork();
    while (cycle->CycleStep()) {
    }
  }
  EXPECT_LE(silentAsked.load(), kMostAsked);
  EXPECT_GE(silentAsked.load(), 1);
  int32_t value = 0;
  uint64_t time = 0;
  EXPECT_EQ(rt->GetMBValue(live, value, time).code, kRtSuccessInternal);
  EXPECT_EQ(value, 1007);  // register 8 is the 0-based 7
  EXPECT_GE(time, clock.UtcNow() - 20'000'000ULL);  // read within the last cycle
  // Each connection the comm opens logs in once: one connection, still
  // open, is one login.
  const std::string log = host_.All();
  size_t connections = 0;
  for (size_t at = log.find("New connction From:"); at != std::string::npos;
       at = log.find("New connction From:", at + 1)) {
    ++connections;
  }
  EXPECT_EQ(connections, 1u) << log;
  EXPECT_EQ(server_->Connections(), 1);
  rt.reset();
  server_.reset();  // its end waits for the connections, which read the clock
}

// The page's log, kept in the core: one wake until the reader has taken
// the text, and the last 4,092 characters or so.
TEST(ServerGatewayLog, WakesOnceUntilTakenAndKeepsTheLastCharacters) {
  ServerGatewayLog log;
  int wakes = 0;
  log.SetWake([&wakes] { ++wakes; });
  log.Log("one");
  log.Log("two");
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(log.Take(), "one\r\ntwo\r\n");
  log.Log(nullptr);
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(log.Take(), "one\r\ntwo\r\n\r\n");
  log.Clear();
  EXPECT_EQ(log.Take(), "");

  struct Case {
    size_t lineLength;
    int lines;
  } const cases[] = {{10, 1000}, {100, 100}, {4000, 3}, {5000, 1}, {1, 5000}};
  for (const Case& c : cases) {
    log.Clear();
    std::string last;
    for (int i = 0; i < c.lines; ++i) {
      last = std::string(c.lineLength, static_cast<char>('a' + i % 26));
      log.Log(last.c_str());
    }
    const std::string text = log.Take();
    last.resize(std::min(last.size(), ServerGatewayLog::kLimit));
    EXPECT_LE(text.size(), ServerGatewayLog::kLimit + 2) << c.lineLength;
    EXPECT_EQ(text.substr(text.size() - last.size() - 2), last + "\r\n") << c.lineLength;
    EXPECT_GT(text.size() + c.lineLength + 2, std::min<size_t>(ServerGatewayLog::kLimit, c.lines * (c.lineLength + 2)))
        << c.lineLength;
  }
}

}  // namespace
