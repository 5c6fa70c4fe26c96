// A unit behind the gateway that has stopped answering takes the line about
// once a minute however many programs ask it, the requests for it in
// between answered at once as time-outs; a unit that missed one reply, or
// ignores one kind of request, is served to the other programs as before;
// a busy line is never told as a unit's time-out, so no comm holds a live
// unit off, and no controller is suspended, because others kept the line.
#include <future>
#include <optional>

#include "model/commdef.h"
#include "model/commportdef.h"
#include "qvtoolslib/clock.h"
#include "runtime/commrtdev.h"
#include "runtime/mbpointitems.h"
#include "testing/eventually.h"
#include "testing/fakes/fakeclock.h"
#include "testing/gatewaypeer.h"
#include "testing/p1/emudevice.h"
#include "testing/p1/emuline.h"
#include "testing/p1/veynetstub.h"
#include "testing/runtime/devrt_fixture.h"
#include "testing/stuckconnect.h"
#include "tolvik/tests/gateway_fixture.h"

// Named, as the test files are built as one unit.
namespace holdofftest {

using namespace gatewaytest;

constexpr const char* kServiceUser = "svc";
constexpr const char* kServicePassword = "pw";

// A comm of the suite on the gateway, scanning holding registers of one
// unit; the test drives its cycle.
class SuiteComm {
 public:
  SuiteComm(int port, uint8_t unit, int registers) {
    def_ = CountedPtr<CommDef>(newCommDef(PK_SERVERGATEWAY, 0, "Line1"));
    ServerGatewayDef* g = def_->getPortDef()->serverGateway();
    g->setHost("127.0.0.1");
    g->setTcpPort(port);
    g->setUserName(kUser);
    g->setPassword(kPassword);
    g->setNetworkId(0);
    CommRTDevSetup setup;
    setup.startThread = false;
    setup.recorder = CountedPtr<HistRecorderRT>();
    rt_.reset(newCommRTDevWith(def_.get(), nullptr, 5.0, setup));
    for (int32_t reg = 1; reg <= registers; ++reg) {
      keys_.emplace_back(unit, 3, reg, 0, "Line1");
      rt_->SubscribeMBScan(1, keys_.back());
    }
  }
  // One pass of the cycle; whether every point was read in it.
  bool Pass() {
    const uint64_t before = theClock().UtcNow();
    CommRTDevCycle* cycle = commRTDevCycle(rt_.get());
    cycle->StartWork();
    while (cycle->CycleStep()) {
    }
    for (const MBPointKey& key : keys_) {
      int32_t value = 0;
      uint64_t time = 0;
      if (rt_->GetMBValue(key, value, time).code != kRtSuccessInternal || time < before) return false;
    }
    return true;
  }

 private:
  CountedPtr<CommDef> def_;
  std::vector<MBPointKey> keys_;
  std::unique_ptr<CommRTDevice> rt_;  // last: ends before its definition
};

// The utility's serial kind on the emulated line, lent on its server
// gateway; null when the server did not start (host says why).
std::unique_ptr<MBServer> startedOnLine(EmuLine& line, TolvikComm& comm, Host& host, int& port) {
  comm.SetSerial(line.path().c_str(), 19200);
  comm.SetKind(kTolvikSerial);
  return started(comm, host, port);
}

class TolvikHoldOff : public ::testing::Test {
 protected:
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override { qvNet::SetRequestPauseMs(20); }
};

// What lies behind the utility's transport in each case.
enum class Far { kSerialSilent, kTcpSilent, kTcpStuck, kTcpClosed, kVeySilent, kVeyNoAnswer, kVeyByteByByte, kVeyFailing };

struct FarSide {
  explicit FarSide(Far far) {
    if (far == Far::kSerialSilent) line = std::make_unique<EmuLine>();
    if (far == Far::kTcpSilent || far == Far::kTcpClosed) {
      unit = std::make_unique<ModbusGatewayPeer>(
          [](uint8_t, const std::vector<uint8_t>&) { return std::optional<std::vector<uint8_t>>(); });
      if (far == Far::kTcpClosed) unit->SetClosed(true);
    }
    if (far == Far::kTcpStuck) stuck = std::make_unique<StuckConnectPort>();
    if (far == Far::kVeySilent || far == Far::kVeyNoAnswer || far == Far::kVeyByteByByte ||
        far == Far::kVeyFailing) {
      devices.Add(1);
      service = std::make_unique<VeyNetStub>(devices, kServiceUser, kServicePassword);
      if (far == Far::kVeyFailing) service->FailNext("Bad data", 5);
      if (far == Far::kVeyNoAnswer) service->AnswerSilentDevices(VeyNetStub::SilentDevices::kNoAnswer);
      if (far == Far::kVeyByteByByte) service->AnswerSilentDevices(VeyNetStub::SilentDevices::kByteByByte);
    }
  }
  void Connect(TolvikComm& comm) {
    if (line) {
      comm.SetSerial(line->path().c_str(), 19200);
      comm.SetKind(kTolvikSerial);
    } else if (service) {
      comm.SetVeyNet("127.0.0.1", service->Port(), kServiceUser, kServicePassword, 7, true);
      comm.SetKind(kTolvikVeyNet);
    } else {
      comm.SetGateway("127.0.0.1", unit ? unit->Port() : stuck->Port());
      comm.SetKind(kTolvikGateway);
    }
  }
  std::unique_ptr<EmuLine> line;
  std::unique_ptr<ModbusGatewayPeer> unit;
  std::unique_ptr<StuckConnectPort> stuck;
  EmuDeviceSet devices;
  std::unique_ptr<VeyNetStub> service;  // after the devices it serves
};

// A unit that did not answer (the line's time-out, a connect that found
// nobody, the service's word that the device is not responding or no word
// from the service in the transaction's time) is answered 2002, whatever
// state the kind gives it. Once it has left two requests in a row
// unanswered, the requests for it in the minute after are answered 2002
// without the line; then it is asked again, and held off again at once if
// it still does not answer. A failure that says nothing of the unit's
// silence (a closed port, another error of the service) is answered 2004
// and costs no minute.
TEST_F(TolvikHoldOff, AUnitThatStoppedAnsweringTakesTheLineOnceAMinute) {
  struct Case {
    const char* what;
    Far far;
    uint32_t first;
    bool heldOff;
  } const cases[] = {
      {"serial, silent unit", Far::kSerialSilent, kSrvGwTimedOut, true},
      {"Modbus/TCP, silent unit", Far::kTcpSilent, kSrvGwTimedOut, true},
      {"Modbus/TCP, connect never completes", Far::kTcpStuck, kSrvGwTimedOut, true},
      {"Modbus/TCP, closed port", Far::kTcpClosed, kSrvGwFailed, false},
      {"VeyNet, device not responding", Far::kVeySilent, kSrvGwTimedOut, true},
      {"VeyNet, the service never answers", Far::kVeyNoAnswer, kSrvGwTimedOut, true},
      {"VeyNet, the service answers a byte at a time", Far::kVeyByteByByte, kSrvGwTimedOut, true},
      {"VeyNet, another error", Far::kVeyFailing, kSrvGwFailed, false},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    resetServerGatewaySalts();  // the salt rate reads this clock from now on
    FarSide far(c.far);
    TolvikComm comm;
    far.Connect(comm);
    std::atomic<int> sent{0};  // requests that took the line
    comm.SetSendingObserver([&sent](const std::string&) { ++sent; });
    Host host;
    int port = 0;
    std::unique_ptr<MBServer> server = started(comm, host, port);
    ASSERT_TRUE(server) << c.what << host.All();
    Client program(port);
    ASSERT_TRUE(logIn(program)) << c.what;
    const auto ask = [&] { return program.Ask(kSrvGwTransaction, relayedRead(9)).first; };
    const uint32_t held = c.heldOff ? kSrvGwTimedOut : c.first;

    EXPECT_EQ(ask(), c.first) << c.what;
    EXPECT_EQ(ask(), c.first) << c.what;  // one miss holds nobody off
    EXPECT_EQ(sent.load(), 2) << c.what;
    clock.AdvanceMs(59000);
    EXPECT_EQ(ask(), held) << c.what;
    EXPECT_EQ(sent.load(), c.heldOff ? 2 : 3) << c.what;
    // A minute after the last time it did not answer.
    clock.AdvanceMs(1000);
    EXPECT_EQ(ask(), c.first) << c.what;
    EXPECT_EQ(ask(), held) << c.what;  // still silent: held off again at once
    EXPECT_EQ(sent.load(), c.heldOff ? 3 : 5) << c.what;
    comm.SetSendingObserver(nullptr);
    server.reset();  // its end waits for the connections, which read the clock
  }
}

// A live unit (address 1) behind the serial or the Modbus/TCP kind, that
// leaves one request unanswered, or every request of function 0x2B.
class LapsingUnit {
 public:
  explicit LapsingUnit(bool serial) {
    if (serial) {
      line_ = std::make_unique<EmuLine>();
      device_ = &line_->Devices().Add(1);
      return;
    }
    peer_ = std::make_unique<ModbusGatewayPeer>([this](uint8_t unit, const Bytes& pdu) -> std::optional<Bytes> {
      if (unit != 1 || pdu.empty() || loseNext_.exchange(false) || (pdu[0] == 0x2B && ignore2B_.load())) {
        return std::nullopt;
      }
      if (pdu.size() == 5 && pdu[0] == 3) return Bytes{3, 2, 0, 42};
      return Bytes{static_cast<uint8_t>(pdu[0] | 0x80), 1};
    });
  }
  void Connect(TolvikComm& comm) {
    if (line_) {
      comm.SetSerial(line_->path().c_str(), 19200);
      comm.SetKind(kTolvikSerial);
    } else {
      comm.SetGateway("127.0.0.1", peer_->Port());
      comm.SetKind(kTolvikGateway);
    }
  }
  void LoseNext() {
    if (line_) line_->Inject(1, EmuFault::kSilence);
    loseNext_ = true;
  }
  void Ignore2B() {
    if (device_ != nullptr) device_->IgnoreFunction(0x2B);
    ignore2B_ = true;
  }

 private:
  std::unique_ptr<EmuLine> line_;
  EmuDevice* device_ = nullptr;
  std::atomic<bool> loseNext_{false}, ignore2B_{false};
  std::unique_ptr<ModbusGatewayPeer> peer_;  // last: stops before the flags go
};

// Function 0x2B, "read device identification", of unit 1, as a 1001 payload.
const Bytes kAskIdentity = {7, 0, 0, 0, 1, 0x2B, 0x0E, 0x01, 0x00};

// One program's request that the unit left unanswered costs that program
// alone: another program's read right after, and a comm that met no
// time-out of its own, read the unit; so does the next read of a unit that
// ignores a kind of request, asked again.
TEST_F(TolvikHoldOff, AUnitThatMissedOneRequestIsServedToTheOthers) {
  struct Case {
    const char* what;
    bool serial;
    bool ignores2B;
  } const cases[] = {
      {"serial, one reply lost", true, false},
      {"serial, function 0x2B ignored", true, true},
      {"Modbus/TCP, one reply lost", false, false},
      {"Modbus/TCP, function 0x2B ignored", false, true},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    resetServerGatewaySalts();
    LapsingUnit unit(c.serial);
    TolvikComm comm;
    unit.Connect(comm);
    Host host;
    int port = 0;
    std::unique_ptr<MBServer> server = started(comm, host, port);
    ASSERT_TRUE(server) << c.what << host.All();
    Client first(port), second(port);
    ASSERT_TRUE(logIn(first) && logIn(second)) << c.what;
    SuiteComm suite(port, 1, 1);
    ASSERT_TRUE(suite.Pass()) << c.what;

    for (int time = 0; time < 2; ++time) {
      if (c.ignores2B) {
        unit.Ignore2B();
        EXPECT_EQ(first.Ask(kSrvGwTransaction, kAskIdentity).first, kSrvGwTimedOut) << c.what;
      } else {
        unit.LoseNext();
        EXPECT_EQ(first.Ask(kSrvGwTransaction, relayedRead(1)).first, kSrvGwTimedOut) << c.what;
      }
      EXPECT_EQ(second.Ask(kSrvGwTransaction, relayedRead(1)).first, kSrvGwDone) << c.what << " " << time;
      EXPECT_TRUE(suite.Pass()) << c.what << " " << time;
      clock.AdvanceMs(1000);
    }
    server.reset();
  }
}

// An operator asks function 0x2B of a unit that ignores it every 10 s,
// while another program reads the unit every second and a comm scans it:
// on the program's clock, every read and every pass completes.
TEST_F(TolvikHoldOff, AnIgnoredRequestEveryTenSecondsCostsTheOtherReadersNothing) {
  constexpr int kSeconds = 40;
  for (bool serial : {true, false}) {
    FakeClock clock;
    resetServerGatewaySalts();
    LapsingUnit unit(serial);
    unit.Ignore2B();
    TolvikComm comm;
    unit.Connect(comm);
    Host host;
    int port = 0;
    std::unique_ptr<MBServer> server = started(comm, host, port);
    ASSERT_TRUE(server) << host.All();
    Client operatorProgram(port), reader(port);
    ASSERT_TRUE(logIn(operatorProgram) && logIn(reader));
    SuiteComm suite(port, 1, 1);
    int reads = 0, passes = 0, ignored = 0;
    for (int second = 0; second < kSeconds; ++second) {
      if (second % 10 == 0) ignored += operatorProgram.Ask(kSrvGwTransaction, kAskIdentity).first == kSrvGwTimedOut;
      reads += reader.Ask(kSrvGwTransaction, relayedRead(1)).first == kSrvGwDone ? 1 : 0;
      passes += suite.Pass() ? 1 : 0;
      clock.AdvanceMs(1000);
    }
    EXPECT_EQ(ignored, kSeconds / 10) << (serial ? "serial" : "Modbus/TCP");
    EXPECT_EQ(reads, kSeconds) << (serial ? "serial" : "Modbus/TCP");
    EXPECT_EQ(passes, kSeconds) << (serial ? "serial" : "Modbus/TCP");
    server.reset();
  }
}

// A controller scanned by the device runtime through the gateway, on a
// serial line: another program's read of it that got no reply leaves the
// scan alone, and a line kept busy for it is no failure of the controller.
TEST_F(TolvikHoldOff, AnotherProgramsLostReplyNeverSuspendsAControllersScan) {
  FakeClock clock;
  resetServerGatewaySalts();
  EmuLine line;
  ASSERT_TRUE(line.ready());
  FakeCommParent commParent;
  CountedPtr<DeviceDef> def = makeDevice({{BT_AV, "Temp", 1, 1, false}, {BT_DV, "Pump", 2, 0, false}}, SCAN_ON,
                                         false, &commParent);
  EmuDevice& controller = line.Devices().Add(5, 14);  // makeDevice's address
  controller.SetBlocks({{false, false}, {true, false}});
  controller.SetStamp(programStamp(def.get()));
  controller.SetValue(def->findBlock("Temp"), 21.5f);
  RecordingDevRTParent parent;
  CountedPtr<DevRT> rt(newDevRT(def.get(), &parent, 5.0, CountedPtr<HistRecorderRT>(new RecordingRecorder)));
  TolvikComm comm;
  Host host;
  int port = 0;
  std::unique_ptr<MBServer> server = startedOnLine(line, comm, host, port);
  ASSERT_TRUE(server) << host.All();
  auto workbench = clientNet(port, kPassword);
  Client other(port);
  ASSERT_TRUE(logIn(other));
  const auto temp = [&] {
    float v = 0;
    uint64_t t = 0;
    const RTStatus s = rt->GetBlkValue(blockCordOf(def.get(), "Temp"), v, t);
    return s.IsOk() ? std::to_string(v) : std::string(s.text);
  };
  rt->Scan(workbench.get());
  EXPECT_EQ(temp(), std::to_string(21.5f));

  line.Inject(5, EmuFault::kSilence);
  EXPECT_EQ(other.Ask(kSrvGwTransaction, relayedRead(5)).first, kSrvGwTimedOut);
  for (int pass = 0; pass < 3; ++pass) {
    controller.SetValue(def->findBlock("Temp"), 22.0f + static_cast<float>(pass));
    clock.AdvanceMs(1000);
    rt->Scan(workbench.get());
    EXPECT_EQ(temp(), std::to_string(22.0f + static_cast<float>(pass))) << pass;
  }
  rt.reset();
  server.reset();
}

// A relay that finds no turn on the line in time is a busy line, not a
// silent unit: its client's comm asks the unit again at its next pass. The
// line is held by relays for silent units (1.1 s each), the comm's read of
// a live unit comes in behind them.
TEST_F(TolvikHoldOff, ARelayThatFoundNoTurnLeavesItsUnitToTheNextPass) {
  constexpr uint8_t kLive = 1;
  const uint8_t silent[] = {5, 6, 8};
  ModbusGatewayPeer units([&](uint8_t unit, const Bytes& pdu) -> std::optional<Bytes> {
    if (unit != kLive || pdu.size() != 5 || pdu[0] != 3) return std::nullopt;
    return Bytes{3, 2, 0, 42};
  });
  TolvikComm comm;
  comm.SetGateway("127.0.0.1", units.Port());
  comm.SetKind(kTolvikGateway);
  Host host;
  int port = 0;
  std::unique_ptr<MBServer> server = started(comm, host, port);
  ASSERT_TRUE(server) << host.All();
  SuiteComm suite(port, kLive, 1);
  ASSERT_TRUE(suite.Pass());  // connected and logged in

  std::vector<std::unique_ptr<Client>> programs;
  for (uint8_t unit : silent) {
    programs.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(logIn(*programs.back()));
    programs.back()->Send(kSrvGwTransaction, relayedRead(unit));
  }
  ASSERT_TRUE(eventually([&] { return comm.Waiting() == 2; }));
  EXPECT_FALSE(suite.Pass());  // no turn before its client's wait ends
  // The first two had the line; the third, like the comm's, found no turn,
  // which a client of the suite reads as a busy line.
  for (auto& p : programs) EXPECT_NE(p->Read().first, 0u);
  EXPECT_TRUE(suite.Pass());
  for (size_t i = 0; i < programs.size(); ++i) programs[i]->Send(kSrvGwTransaction, relayedRead(silent[i]));
  ASSERT_TRUE(eventually([&] { return comm.Waiting() == 2; }));
  auto late = clientNet(port, kPassword);
  std::unique_ptr<MBResult> busy = ask(*late, kLive);
  EXPECT_EQ(busy->GetState(), kMBLineBusy) << busy->GetErrorText();
  for (auto& p : programs) EXPECT_NE(p->Read().first, 0u);
}

// Behind the VeyNet kind, one device switched off and a live unit: three
// programs ask the switched-off one again and again, an operator's program
// and a comm of the suite read the live unit behind them. Whether the
// service answers "error" once the device's time has passed, never answers
// the write, or answers it a byte at a time, the service hears of the
// switched-off device twice at most, each program learns of a time-out or a
// busy line, and every read of the live unit completes, the comm's on every
// pass.
TEST_F(TolvikHoldOff, ASwitchedOffDeviceBehindTheVeyNetKindLeavesTheLineToTheLiveUnit) {
  constexpr uint8_t kLive = 1, kOff = 9;
  constexpr int kPrograms = 3, kReads = 8;
  for (VeyNetStub::SilentDevices how :
       {VeyNetStub::SilentDevices::kErrorAfterTheirTime, VeyNetStub::SilentDevices::kNoAnswer,
        VeyNetStub::SilentDevices::kByteByByte}) {
    SCOPED_TRACE(static_cast<int>(how));
    EmuDeviceSet devices;
    devices.Add(kLive);
    VeyNetStub service(devices, kServiceUser, kServicePassword);
    service.AnswerSilentDevices(how);
    TolvikComm comm;
    comm.SetVeyNet("127.0.0.1", service.Port(), kServiceUser, kServicePassword, 7, true);
    comm.SetKind(kTolvikVeyNet);
    Host host;
    int port = 0;
    std::unique_ptr<MBServer> server = started(comm, host, port);
    ASSERT_TRUE(server) << host.All();
    std::vector<std::unique_ptr<ServerGatewayNet>> programs;
    for (int p = 0; p < kPrograms; ++p) programs.push_back(clientNet(port, kPassword));
    auto operatorNet = clientNet(port, kPassword);
    SuiteComm suite(port, kLive, 4);

    std::vector<int> offStates;
    int operatorReads = 0, suitePasses = 0;
    for (int round = 0; round < kReads; ++round) {
      // The three ask at once; the live unit's readers come in behind them.
      std::atomic<int> answered{0};
      std::vector<std::future<int>> asked;
      for (auto& net : programs) {
        asked.push_back(std::async(std::launch::async, [&answered, &net] {
          const int state = ask(*net, kOff)->GetState();
          ++answered;
          return state;
        }));
      }
      ASSERT_TRUE(eventually([&] { return comm.Waiting() >= kPrograms - 1 || answered.load() == kPrograms; }));
      auto operatorRead = std::async(std::launch::async, [&] { return ask(*operatorNet, kLive)->GetState(); });
      suitePasses += suite.Pass() ? 1 : 0;
      operatorReads += operatorRead.get() == kMBComplete ? 1 : 0;
      for (auto& a : asked) offStates.push_back(a.get());
    }

    EXPECT_EQ(operatorReads, kReads);
    EXPECT_EQ(suitePasses, kReads);
    EXPECT_EQ(std::count(offStates.begin(), offStates.end(), kMBTimeOut) +
                  std::count(offStates.begin(), offStates.end(), kMBLineBusy),
              kReads * kPrograms);
    EXPECT_LE(service.SilentWrites(), 2);
    server.reset();
  }
}

// The serial kind: a meter that answers in 900 ms read by four programs at
// once keeps the line past the wait of a comm's read of a live unit behind
// them; that read fails for want of a turn, and the comm's next pass reads
// the live unit. The meter, slow but answering, is held off by nobody.
TEST_F(TolvikHoldOff, AMeterReadByFourProgramsHoldsNoLiveUnitOff) {
  constexpr uint8_t kLive = 1, kMeter = 3;
  constexpr int kPrograms = 4;
  EmuLine line;
  ASSERT_TRUE(line.ready());
  line.Devices().Add(kLive);
  line.Devices().Add(kMeter);
  TolvikComm comm;
  Host host;
  int port = 0;
  std::unique_ptr<MBServer> server = startedOnLine(line, comm, host, port);
  ASSERT_TRUE(server) << host.All();
  SuiteComm suite(port, kLive, 1);
  ASSERT_TRUE(suite.Pass());  // connected and logged in
  std::vector<std::unique_ptr<ServerGatewayNet>> programs;
  for (int p = 0; p < kPrograms; ++p) programs.push_back(clientNet(port, kPassword));

  line.Inject(kMeter, EmuFault::kLate, kPrograms, 900);
  std::vector<std::future<int>> asked;
  for (auto& net : programs) {
    asked.push_back(std::async(std::launch::async, [&net] { return ask(*net, kMeter)->GetState(); }));
  }
  ASSERT_TRUE(eventually([&] { return comm.Waiting() == kPrograms - 1; }));
  suite.Pass();  // behind the four, past its wait
  for (auto& a : asked) EXPECT_EQ(a.get(), kMBComplete);
  EXPECT_TRUE(suite.Pass());
  for (auto& net : programs) EXPECT_EQ(ask(*net, kMeter)->GetState(), kMBComplete);
}

}  // namespace holdofftest
