// The gateway never works for a client that has gone: a relay starts only
// while its answer can still reach its client and leaves the line's queue
// when its client closes, the VeyNet kind answers inside the client's wait,
// a connection whose client has closed holds no place, and stopping the
// server waits for no relay.
#include <future>

#include "testing/eventually.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/fakes/fakeclock.h"
#include "testing/p1/emudevice.h"
#include "testing/p1/veynetstub.h"
#include "testing/stuckconnect.h"
#include "tolvik/lineturns.h"
#include "tolvik/tests/gateway_fixture.h"

namespace {

using namespace gatewaytest;

// The client's own time-out reads "Response Error": the answer came after
// its wait, or never.
bool answeredInTime(MBResult& r) {
  return std::string(r.GetErrorText()).find("Response Error") == std::string::npos;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Tolvik's Modbus/TCP kind to a unit whose connects never complete, behind
// a running gateway.
struct StuckUnitGateway {
  explicit StuckUnitGateway(const ServerGatewayLimits& limits = ServerGatewayLimits()) {
    comm.SetGateway("127.0.0.1", unit.Port());
    comm.SetKind(kTolvikGateway);
    if (unit.Port() != 0) server = started(comm, host, port, limits);
  }
  StuckConnectPort unit;
  TolvikComm comm;
  Host host;
  int port = 0;
  std::unique_ptr<MBServer> server;
};

class TolvikGiveUp : public ::testing::Test {
 protected:
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }
};

// Turns go in the order asked; a bounded wait ends at its time on the
// program's clock or when its client goes, and the others move up.
TEST(LineTurns, TurnsGoInOrderAndABoundedWaitEndsWithItsTimeOrItsClient) {
  FakeClock clock;
  LineTurns line;
  line.lock();
  std::atomic<bool> wanted{true};
  std::vector<int> order;
  std::mutex orderMutex;
  const auto record = [&](int who) {
    std::lock_guard<std::mutex> g(orderMutex);
    order.push_back(who);
  };
  auto timed = std::async(std::launch::async, [&] { return line.lockWithin(clock.MonotonicMs() + 1000, nullptr); });
  ASSERT_TRUE(eventually([&] { return line.Waiting() == 1; }));
  auto client = std::async(std::launch::async, [&] {
    return line.lockWithin(INT64_MAX, [&] { return wanted.load(); });
  });
  ASSERT_TRUE(eventually([&] { return line.Waiting() == 2; }));
  auto first = std::async(std::launch::async, [&] {
    line.lock();
    record(1);
    line.unlock();
  });
  ASSERT_TRUE(eventually([&] { return line.Waiting() == 3; }));
  auto second = std::async(std::launch::async, [&] {
    const bool got = line.lockWithin(INT64_MAX, nullptr);
    record(2);
    if (got) line.unlock();
    return got;
  });
  ASSERT_TRUE(eventually([&] { return line.Waiting() == 4; }));

  clock.AdvanceMs(1001);
  EXPECT_FALSE(timed.get());
  wanted = false;
  EXPECT_FALSE(client.get());
  EXPECT_EQ(line.Waiting(), 2);
  line.unlock();
  first.get();
  EXPECT_TRUE(second.get());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(line.Waiting(), 0);
  // Free and in time: taken at once.
  EXPECT_TRUE(line.lockWithin(clock.MonotonicMs(), nullptr));
  line.unlock();
}

// A switched-off device behind the VeyNet kind: the service is asked for
// the line's and the request's time, the error it then answers goes to the
// client well inside its wait and is not sent again (nor is the device
// asked again within the minute once it has not answered twice), the
// client keeps its one connection and login, and an operator's program
// reads a live unit behind the same service all the while.
TEST_F(TolvikGiveUp, ASwitchedOffDeviceBehindTheVeyNetKindIsAnsweredInsideItsClientsWait) {
  constexpr uint8_t kLive = 1, kOff = 9;
  constexpr int kAsks = 3;
  EmuDeviceSet devices;
  devices.Add(kLive);
  VeyNetStub service(devices, "svc", "pw");
  service.AnswerSilentDevices(VeyNetStub::SilentDevices::kErrorAfterTheirTime);
  TolvikComm comm;
  comm.SetVeyNet("127.0.0.1", service.Port(), "svc", "pw", 7, true);
  comm.SetKind(kTolvikVeyNet);
  Host host;
  int port = 0;
  std::unique_ptr<MBServer> server = started(comm, host, port);
  ASSERT_TRUE(server) << host.All();

  auto meter = clientNet(port);
  auto operatorNet = clientNet(port);
  std::vector<std::string> offAnswers;
  std::thread asking([&] {
    for (int i = 0; i < kAsks; ++i) {
      auto r = ask(*meter, kOff);
      offAnswers.push_back(r->GetState() == kMBComplete ? "complete" : r->GetErrorText());
    }
  });
  int operatorReads = 0;
  for (int i = 0; i < kAsks; ++i) {
    auto r = ask(*operatorNet, kLive);
    EXPECT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
    operatorReads += r->GetState() == kMBComplete ? 1 : 0;
  }
  asking.join();

  EXPECT_EQ(operatorReads, kAsks);
  ASSERT_EQ(offAnswers.size(), static_cast<size_t>(kAsks));
  // Asked twice without an answer, it is left alone.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(offAnswers[i].find("VeyNet Device Error::Device not responding"), std::string::npos) << offAnswers[i];
  }
  EXPECT_NE(offAnswers[2].find("did not answer within the last minute"), std::string::npos) << offAnswers[2];
  int offWrites = 0;
  for (const std::string& p : service.Paths()) {
    const std::string data = VeyNetStub::Query(p, "data");
    if (data.size() < 14 || data.substr(12, 2) != "09") continue;
    ++offWrites;
    EXPECT_EQ(VeyNetStub::Query(p, "timeout"), "1100") << p;
  }
  EXPECT_EQ(offWrites, 2);  // none sent again, the last held off
  EXPECT_EQ(service.Logins(), 1);
  EXPECT_EQ(countOf(host.All(), "New connction From:"), 2u) << host.All();
  EXPECT_EQ(server->Connections(), 2);
}

// Three programs ask a Modbus/TCP unit whose connect never completes, each
// relay holding the line for the connect's time-out: every one is answered
// by the gateway inside its wait (those that would start too late hear of a
// unit that did not answer), none of them logs in again, and a fourth
// program finds a place and is served.
TEST_F(TolvikGiveUp, AUnitWhoseConnectNeverCompletesAnswersEveryClientInItsWait) {
  ServerGatewayLimits limits;
  limits.maxConnections = 4;
  StuckUnitGateway g(limits);
  ASSERT_TRUE(g.server) << g.host.All();
  Host& host = g.host;
  const int port = g.port;

  constexpr int kPrograms = 3, kAsks = 2;
  std::mutex mutex;
  std::vector<std::string> late;
  std::vector<int> states;
  std::vector<std::thread> programs;
  for (int p = 0; p < kPrograms; ++p) {
    programs.emplace_back([&] {
      auto net = clientNet(port);
      for (int i = 0; i < kAsks; ++i) {
        auto r = ask(*net, 1);
        std::lock_guard<std::mutex> g(mutex);
        states.push_back(r->GetState());
        if (!answeredInTime(*r)) late.push_back(r->GetErrorText());
      }
    });
  }
  for (auto& t : programs) t.join();
  EXPECT_TRUE(late.empty()) << late.front();
  EXPECT_EQ(std::count(states.begin(), states.end(), kMBComplete), 0);
  EXPECT_EQ(countOf(host.All(), "New connction From:"), static_cast<size_t>(kPrograms)) << host.All();

  auto fourth = clientNet(port);
  auto r = ask(*fourth, 2);  // unit 1 is held off for the minute
  EXPECT_TRUE(answeredInTime(*r)) << r->GetErrorText();
  EXPECT_NE(std::string(r->GetErrorText()).find("Connect Error"), std::string::npos) << r->GetErrorText();
  EXPECT_FALSE(host.Holds("Connection limit")) << host.All();
}

// A transport whose reads of unit 5 wait at a gate; unit 1 answers at once.
class HeldTransport : public MbTransactor {
 public:
  MBResult* Transact(const uint8_t*, int32_t, int32_t address) override {
    if (address == 5) {
      ++inside;
      gate.pass();
      ++done;
      return newMBResultError("held", kMBTimeOut);
    }
    return newScriptedResult(kMBComplete, {3, 2, 0, 42}, "", 0);
  }
  void ReleasePort() override {}
  int32_t GetBase() override { return 0; }
  HoldGate gate;
  std::atomic<int> inside{0}, done{0};
};

// Opens the gate however the test ends, before the server's end waits for
// what it holds.
struct GateOpener {
  HoldGate& gate;
  ~GateOpener() { gate.open(); }
};

// Programs that gave up while their relays were held hold no place: with
// two places, both taken by logged-in programs that then closed, an
// operator's program comes in and reads its unit.
TEST_F(TolvikGiveUp, AConnectionWhoseClientClosedHoldsNoPlace) {
  HeldTransport transport;
  transport.gate.close();
  Host host;
  int port = 0;
  ServerGatewayLimits limits;
  limits.maxConnections = 2;
  std::unique_ptr<MBServer> server = started(transport, host, port, limits);
  ASSERT_TRUE(server) << host.All();
  GateOpener opener{transport.gate};
  for (int i = 0; i < 2; ++i) {
    Client gone(port);
    ASSERT_TRUE(logIn(gone));
    gone.Send(kSrvGwTransaction, relayedRead(5));
    ASSERT_TRUE(eventually([&] { return transport.inside.load() == i + 1; }));
  }  // both close with their relays held

  Client operatorClient(port);
  ASSERT_TRUE(logIn(operatorClient)) << host.All();
  const auto r = operatorClient.Ask(kSrvGwTransaction, relayedRead(1));
  EXPECT_EQ(r.first, kSrvGwDone) << host.All();
  EXPECT_EQ(r.second, (Bytes{0, 3, 2, 0, 42}));
  EXPECT_EQ(server->Connections(), 1);
}

// Stopping with relays out returns at once and answers nobody: a relay
// held inside the transport ends on its own thread afterwards, one waiting
// for the line leaves its queue at once, and the server's end waits for
// what is still out however long it takes (here the relays end 6 s into
// that wait, past the 5 s a thread's end waits by default), so that no
// connection is freed under its relay.
TEST_F(TolvikGiveUp, StoppingWithRelaysOutReturnsAtOnceAndTheRelaysEndAlone) {
  HeldTransport transport;
  transport.gate.close();
  Host host;
  int port = 0;
  std::unique_ptr<MBServer> server = started(transport, host, port);
  ASSERT_TRUE(server) << host.All();
  GateOpener opener{transport.gate};
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(logIn(*clients.back()));
    clients.back()->Send(kSrvGwTransaction, relayedRead(5));
  }
  ASSERT_TRUE(eventually([&] { return transport.inside.load() == 3; }));

  auto stopped = std::async(std::launch::async, [&] { server->Stop(); });
  // A stop that waited for the relays would wait for the gate.
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(transport.done.load(), 0);
  for (auto& c : clients) EXPECT_TRUE(c->ClosedWithin(5000));
  GateValve later(transport.gate, std::chrono::seconds(6));  // the relays end then
  server.reset();  // waits for the three relays, which touch nothing gone
  EXPECT_EQ(transport.done.load(), 3);
}

// On the utility's transport a relay waiting for the line, behind one that
// holds it for a connect that never completes, leaves the queue as soon as
// the server stops and never takes the line. The program's clock stands
// still, so the waiting relay's own latest start never comes: only the stop
// can take it out of the queue.
TEST_F(TolvikGiveUp, AStoppedRelayWaitsForTheLineNoMore) {
  FakeClock clock;
  StuckUnitGateway g;
  ASSERT_TRUE(g.server) << g.host.All();
  std::atomic<int> onLine{0};
  g.comm.SetSendingObserver([&](const std::string&) { ++onLine; });
  Client first(g.port), second(g.port);
  ASSERT_TRUE(logIn(first));
  ASSERT_TRUE(logIn(second));
  first.Send(kSrvGwTransaction, relayedRead(5));
  ASSERT_TRUE(eventually([&] { return onLine.load() == 1; }, 1000));
  second.Send(kSrvGwTransaction, relayedRead(1));
  ASSERT_TRUE(eventually([&] { return g.comm.Waiting() == 1; }, 1000));

  g.server->Stop();
  EXPECT_TRUE(eventually([&] { return g.comm.Waiting() == 0; }, 1000));
  EXPECT_TRUE(first.ClosedWithin(1000));
  EXPECT_TRUE(second.ClosedWithin(1000));
  g.server.reset();  // once the first relay's connect has given up
  EXPECT_EQ(onLine.load(), 1);
}

}  // namespace
