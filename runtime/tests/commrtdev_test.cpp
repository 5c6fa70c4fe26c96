// The device comm: its scanner cycle driven step by step with the injected
// clock, reconfiguration, lookups, stopping, and the emulated line.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "model/commdef.h"
#include "model/devicedef.h"
#include "model/qvdef.h"
#include "qvtoolslib/bytes.h"
#include "runtime/commrtdev.h"
#include "runtime/commrtsim.h"
#include "runtime/transports/qvcommnet.h"
#include "runtime/tests/fake_rtdata.h"
#include "runtime/tests/rtuline_fixture.h"
#include "testing/fakes/logcapture.h"
#include "testing/runtime/devrt_fixture.h"
#include "runtime/tests/qvcmd_codes.h"

namespace {

// Builds a device with no blocks by removing index 0 until none is left, as the rest move down.
// SCAN_ON has it scanned in every cycle without a scan request; tests of requested scans switch it
// to SCAN_AUTO.
CountedPtr<DeviceDef> bareDevice(const char* name, int32_t address) {
  CountedPtr<DeviceDef> d(newDefaultDevice(14, name, address, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  d->setScanMode(SCAN_ON);
  return d;
}

// The order of the addresses becomes the comm's list order, which the scan-order tests compare
// against. Address 7 gives a device named "Dev7".
CountedPtr<CommDef> commWith(int32_t portKind, const std::vector<int32_t>& addresses) {
  CountedPtr<CommDef> c(newCommDef(portKind, 0, "Line1"));
  for (int32_t a : addresses) c->addDevice(bareDevice(("Dev" + std::to_string(a)).c_str(), a), -1);
  return c;
}

// Every device answers as running its definition's program.
class CommRTDevTest : public ::testing::Test {
 protected:
  // The pause is a static setting shared by all transports, so TearDown has to put 20 ms back for
  // the tests that follow.
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  // The comm goes first, while def, data and the clock still exist and the pause is still zero.
  void TearDown() override {
    rt.reset();
    qvNet::SetRequestPauseMs(20);
  }

  // Has to run before runCycle() or scanned(), which use the cycle and net set here. No scanner
  // thread is started, so the test decides when each step happens. With withSource the first
  // device also gets a block that takes "Supply" of device 7 on Line1.
  void make(const std::vector<int32_t>& addresses, bool withSource = false) {
    def = commWith(PK_SERIAL, addresses);
    if (withSource) {
      CountedPtr<RAVFncBlkDef> remote(new RAVFncBlkDef("FromCtrl"));
      std::strcpy(remote->source.comm, "Line1");
      remote->source.deviceAddress = 7;
      std::strcpy(remote->source.block, "Supply");
      def->getDeviceAt(0)->insertBlock(CountedPtr<FncBlkDef>(remote));
    }
    net = new FakeQvNet;
    CommDef* d = def.get();
    // Looks the device up in def at the time of each request, so a device added or replaced later
    // is answered with its current stamp. The lambda holds a plain pointer, so def must outlive
    // the comm's requests.
    net->SetResponder([d](uint8_t address, const Bytes& pdu) -> Bytes {
      const int32_t i = d->indexOfAddress(address);
      // A broadcast to address 0 or a request to an address not in def gets an empty reply.
      if (i < 0 || pdu.size() < 2) return {};
      if (pdu[1] == kIdentCmd) return identReply(programStamp(d->getDeviceAt(i)));
      if (pdu[1] == kScanCmd) return scanReply(d->getDeviceAt(i), {});
      return {};
    });
    CommRTDevSetup setup;
    setup.net = net;
    setup.startThread = false;
    setup.recorder = CountedPtr<HistRecorderRT>();
    rt.reset(newCommRTDevWith(def.get(), &data, 5.0, setup));
    cycle = commRTDevCycle(rt.get());
    ASSERT_NE(cycle, nullptr);
  }

  // Runs one cycle's steps; the phase of every step in order.
  std::vector<int32_t> runCycle() {
    // The phase is read before each step, so the step that ends the cycle by returning false is
    // recorded too. That is why the lists in the tests end with 8.
    std::vector<int32_t> phases;
    cycle->StartWork();
    do {
      phases.push_back(cycle->Phase());
    } while (cycle->CycleStep());
    return phases;
  }

  // The addresses of the scan requests sent since the last call.
  std::vector<int32_t> scanned() {
    // Identification requests and broadcasts are left out of the result, but seen moves past them
    // as well. A call whose result is ignored therefore just discards what was sent so far.
    std::vector<int32_t> out;
    const auto sent = net->Requests();
    for (size_t i = seen; i < sent.size(); ++i) {
      if (sent[i].pdu.size() > 1 && sent[i].pdu[1] == kScanCmd) out.push_back(sent[i].address);
    }
    seen = sent.size();
    return out;
  }

  // Declared before rt, so it is destroyed after the comm that runs on it.
  FakeClock clock;
  FakeRTdata data;
  CountedPtr<CommDef> def;
  // Handed to the comm through the setup; use it only while rt still holds this transport.
  FakeQvNet* net = nullptr;  // the comm's
  std::unique_ptr<CommRTDevice> rt;
  CommRTDevCycle* cycle = nullptr;
  // Index of the first request that scanned() has not looked at yet.
  size_t seen = 0;
};

// Phase 1 takes one step per device and one more that finds no device left: three devices give
// four 1s, then phases 2 to 8 take one step each.
TEST_F(CommRTDevTest, EachDeviceIsScannedOncePerCycleInListOrder) {
  make({7, 3, 5});
  EXPECT_EQ(runCycle(), (std::vector<int32_t>{1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(scanned(), (std::vector<int32_t>{7, 3, 5}));
  runCycle();
  EXPECT_EQ(scanned(), (std::vector<int32_t>{7, 3, 5}));
}

// Besides the kind, this pins down that commRTDevCycle accepts null and answers null, and that a
// device comm has no simulated steps to offer.
TEST_F(CommRTDevTest, ItsKindIsADeviceCommWithAScannerCycleAndNoSimulatedSteps) {
  make({1});
  EXPECT_EQ(rt->GetKind(), kCommKindDevice);
  EXPECT_EQ(asCommRTDevice(rt.get()), rt.get());
  EXPECT_EQ(simCommSteps(rt.get()), nullptr);
  EXPECT_EQ(commRTDevCycle(nullptr), nullptr);
}

TEST_F(CommRTDevTest, AScannedDeviceGetsItsSourcesBroadcast) {
  data.values["Supply"] = 21.5f;
  make({1}, true);
  runCycle();
  // The last four bytes are 21.5 as a little-endian float: 0x41AC0000 is sent as 00 00 AC 41.
  const Bytes expected{0x46, 0x0D, 0x00, 0x00, 0x00, 0x00, 0xAC, 0x41};
  int broadcasts = 0;
  for (const auto& r : net->Requests()) {
    if (r.address == 0) {
      // Address 0 is the broadcast address. Counting the hits catches both a missing broadcast and
      // a repeated one, since the comparison alone would pass if none were sent.
      ++broadcasts;
      EXPECT_EQ(r.pdu, expected);
    }
  }
  EXPECT_EQ(broadcasts, 1);
}

// StartWork marks the start of the work and BeginCycle measures it on the fake clock. 200 ms of
// work leaves 1000 - 200 = 800; 950 ms would leave 50 and is raised to 100; 1500 ms would be
// negative and also becomes 100. GetCycleTime reports the work alone, without the wait.
TEST_F(CommRTDevTest, TheWaitIsOneSecondLessTheLastCyclesWorkNeverUnder100Ms) {
  make({1});
  struct Case {
    int64_t workMs;
    int32_t waitMs;
  };
  for (const Case& c : {Case{950, 100}, Case{200, 800}, Case{1500, 100}, Case{0, 1000}}) {
    cycle->StartWork();
    clock.AdvanceMs(c.workMs);
    EXPECT_EQ(cycle->BeginCycle(), c.waitMs) << c.workMs;
    EXPECT_EQ(rt->GetCycleTime(), c.workMs);
  }
}

// The single phase 1 step finds no device and moves on; the later phases still run but send
// nothing.
TEST_F(CommRTDevTest, AnEmptyCommRunsPhasesTwoToSeven) {
  make({});
  EXPECT_EQ(runCycle(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(net->Requests().empty());
}

TEST_F(CommRTDevTest, ADeviceAddedAfterTheLastScannedIsScannedInTheSamePass) {
  make({1, 2});
  cycle->StartWork();
  ASSERT_TRUE(cycle->CycleStep());  // device 1
  CountedPtr<DeviceDef> added = bareDevice("Dev9", 9);
  // Both calls are needed: SyncDev makes the device known to the comm, while the responder can
  // answer address 9 only once def holds it.
  def->addDevice(added, -1);
  rt->SyncDev(added.get());
  while (cycle->CycleStep()) {
  }
  EXPECT_EQ(scanned(), (std::vector<int32_t>{1, 2, 9}));
}

// The pass goes on from the device scanned last. When that one, device 2, is gone, the position is
// lost and the pass starts over, so device 1 is scanned a second time before 3.
TEST_F(CommRTDevTest, RemovingTheLastScannedDeviceRestartsAtTheFirst) {
  make({1, 2, 3});
  cycle->StartWork();
  ASSERT_TRUE(cycle->CycleStep());
  ASSERT_TRUE(cycle->CycleStep());  // 1, 2
  def->removeDeviceAt(1);
  rt->SyncComm(def.get());
  while (cycle->CycleStep()) {
  }
  EXPECT_EQ(scanned(), (std::vector<int32_t>{1, 2, 1, 3}));
}

TEST_F(CommRTDevTest, SyncDevOfAChangedProgramKeepsTheScanRequests) {
  make({4});
  DeviceDef* d = def->getDeviceAt(0);
  d->setScanMode(SCAN_AUTO);
  rt->SyncDev(d);
  // Only the address of this variable matters; it identifies who holds the scan request.
  int owner = 0;
  dynamic_cast<DevRTParent*>(rt.get())->AddScanRequests(&owner, DeviceAddressSet{4});
  runCycle();
  EXPECT_EQ(scanned(), (std::vector<int32_t>{4}));
  CountedPtr<DeviceDef> changed = bareDevice("Dev4", 4);
  changed->setScanMode(SCAN_AUTO);
  // The new name changes the program stamp, so SyncDev meets a different program at the same
  // address. The check below makes sure of that, or the test would prove nothing.
  changed->setName("Dev4b");
  uint8_t a[16], b[16];
  ASSERT_NE(std::memcmp(changed->getStamp(a), d->getStamp(b), 16), 0);
  def->replaceDevice(changed, 0);
  rt->SyncDev(def->getDeviceAt(0));
  bool ready = false;
  runCycle();
  // No request was added after the replacement, so this scan of a SCAN_AUTO device comes from the
  // request made for the old program.
  EXPECT_EQ(scanned(), (std::vector<int32_t>{4}));
  EXPECT_TRUE(rt->IsDevDataReady(cordOf(def->getDeviceAt(0)), ready).IsOk());
}

TEST_F(CommRTDevTest, LookupsAnswerPerCallWithTheirTexts) {
  make({4});
  DefCord comm = cordOf(def->getDeviceAt(0));
  // A cord of level 2 does not name a device, which is refused before any question of address or
  // stamp.
  comm.level = 2;
  bool ready = false;
  RTStatus st = rt->IsDevDataReady(comm, ready);
  EXPECT_EQ(st.code, kRtNotFound);
  EXPECT_NE(std::string(st.text).find("doesn't specifiy a Device node"), std::string::npos) << st.text;

  DefCord missing = cordOf(def->getDeviceAt(0));
  missing.deviceAddress = 12;
  st = rt->RequestTempScan(missing);
  EXPECT_EQ(st.code, kRtDeviceNotSynced);
  EXPECT_STREQ(st.text, "Device node(.Line1.DevAddr(12)) not found");

  DefCord stale = cordOf(def->getDeviceAt(0));
  // Byte 12 lies in the second half of the stamp. One changed bit there is enough for "not
  // synced", although the address is found.
  stale.deviceStamp[12] ^= 1;
  st = rt->RequestTempScan(stale);
  EXPECT_EQ(st.code, kRtDeviceNotSynced);
  EXPECT_STREQ(st.text, "Device node(.Line1.DevAddr(4)) not synced");

  DefCord any = cordOf(def->getDeviceAt(0));
  // A second half of all 0xFF matches whatever program the device runs, so callers who know only
  // the address can still look it up.
  std::memset(any.deviceStamp + 8, 0xFF, 8);
  EXPECT_TRUE(rt->RequestTempScan(any).IsOk());

  int32_t mode = -1;
  // Lookups by plain address report a missing device as kRtNoDevice, unlike the cord lookups
  // above, which answer kRtDeviceNotSynced.
  st = rt->GetDevScanMode(12, mode);
  EXPECT_EQ(st.code, kRtNoDevice);
  EXPECT_STREQ(st.text, "Device(12) not found");
  EXPECT_TRUE(rt->GetDevScanMode(4, mode).IsOk());
  EXPECT_EQ(mode, SCAN_ON);
  EXPECT_TRUE(rt->HasDevice(4));
  EXPECT_FALSE(rt->HasDevice(5));
  EXPECT_EQ(rt->FindBlock(5, "X"), -1);
}

// Two threads provoke different errors on the same comm 300 times each. If the texts shared one
// buffer, a thread would sooner or later read the other's message.
TEST_F(CommRTDevTest, ConcurrentLookupsKeepTheirOwnTexts) {
  make({4});
  DefCord missing = cordOf(def->getDeviceAt(0));
  missing.deviceAddress = 12;
  DefCord comm = cordOf(def->getDeviceAt(0));
  comm.level = 2;
  std::atomic<int> wrong{0};
  auto run = [&](DefCord cord, const char* expected) {
    for (int i = 0; i < 300; ++i) {
      if (std::strstr(rt->RequestTempScan(cord).text, expected) == nullptr) ++wrong;
    }
  };
  std::thread a(run, missing, "not found");
  std::thread b(run, comm, "doesn't specifiy");
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CommRTDevTest, TheConfigStampSumsDevicesAndCommAndTakesOnlyTheCurrentOld) {
  make({1, 2});
  uint8_t s[16];
  def->getStamp(s);
  // The configuration stamp is the 64-bit sum of both halves of the comm's stamp and every
  // device's program stamp; overflow simply wraps, here as in the comm.
  uint64_t sum = loadLE64(s) + loadLE64(s + 8);
  for (int32_t i = 0; i < 2; ++i) sum += programStamp(def->getDeviceAt(i));
  EXPECT_EQ(rt->GetConfigStamp(), sum);

  const uint64_t old = loadLE64(s + 8);
  // The update works as compare and set on the second half of the comm's id: a wrong old value
  // changes nothing, so a caller with outdated knowledge cannot overwrite a newer stamp.
  EXPECT_FALSE(rt->UpdateConfigStamp(old + 1, 77));
  EXPECT_EQ(rt->GetConfigStamp(), sum);
  EXPECT_EQ(loadLE64(rt->GetDefId() + 8), old);

  EXPECT_TRUE(rt->UpdateConfigStamp(old, 77));
  EXPECT_EQ(loadLE64(rt->GetDefId() + 8), 77u);
  // Only the replaced half changes the sum, so the old value goes out and 77 comes in.
  EXPECT_EQ(rt->GetConfigStamp(), sum - old + 77);
}

TEST_F(CommRTDevTest, ACorruptedReplySuspendsEveryDeviceOfTheComm) {
  make({1, 2});
  runCycle();  // identified and scanned
  // Drops the first cycle's scans, so the next call shows only what was sent after the failure was
  // queued.
  scanned();
  // Both devices are already identified, so the failure hits the scan of device 1. Device 2 is
  // then not asked in that cycle, nor is either device in the next.
  net->QueueFailure(5, "CRC Error");
  runCycle();
  EXPECT_EQ(scanned(), (std::vector<int32_t>{1}));
  runCycle();
  EXPECT_EQ(scanned(), (std::vector<int32_t>{}));
  // One second more than the minute's rest, after which both devices are scanned again in a single
  // cycle.
  clock.AdvanceMs(61000);
  runCycle();
  EXPECT_EQ(scanned(), (std::vector<int32_t>{1, 2}));
}

TEST_F(CommRTDevTest, NonVolatileSavesAreNotOffered) {
  make({5, 6});
  EXPECT_EQ(rt->SaveNV(DefCord()).code, kRtNotImplemented);
}

TEST(QvCommNet, TheOwnersRequestsAreHeldBackButProgramPagesPass) {
  FakeQvNet* inner = new FakeQvNet;
  // Answers everything that reaches it, so state 1 below means passed on and state 2 means refused
  // by the wrapper.
  inner->SetResponder([](uint8_t, const Bytes&) { return Bytes{0x46, 'A'}; });
  qvCommNet net(inner);
  struct Case {
    int32_t owner;
    uint8_t address;
    Bytes pdu;
    int32_t state;
  };
  // With device 5 as owner, its 0x46 0x05 and its plain 0x03 read are held back, while its 0x46
  // 0x06 passes. Requests to device 6, or with no owner set, pass too.
  const Case cases[] = {
      {5, 5, {0x46, 0x05, 0, 0}, 2}, {5, 5, {0x46, 0x06, 0, 0}, 1}, {5, 6, {0x46, 0x05, 0, 0}, 1},
      {kNoLineOwner, 5, {0x46, 0x05, 0, 0}, 1}, {5, 5, {0x03, 0x00, 0, 1}, 2},
  };
  for (const Case& c : cases) {
    net.SetOwner(c.owner);
    std::unique_ptr<MBResult> r(net.Transaction(c.address, c.pdu.data(), static_cast<int32_t>(c.pdu.size()), true, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetState(), c.state) << c.owner << " " << int(c.address);
    if (c.state == 2) {
      EXPECT_STREQ(r->GetErrorText(), "Busy uploading program or flashing firmware");
    }
  }
  // Two of the five cases are refused without touching the inner transport, which leaves three.
  EXPECT_EQ(inner->Requests().size(), 3u);
}

// With no thread to wait for, stopping succeeds at once and still sets the devices' scan mode to
// off.
TEST_F(CommRTDevTest, StopScanningWithoutAThreadTurnsDevicesOff) {
  make({1, 2});
  EXPECT_TRUE(rt->StopScanning());
  int32_t mode = -1;
  ASSERT_TRUE(rt->GetDevScanMode(2, mode).IsOk());
  EXPECT_EQ(mode, SCAN_OFF);
}

TEST(CommRTDevNoTransport, KindsWithoutATransportDoNotScanAndSaySo) {
  for (int32_t kind : {PK_SIMULATED}) {
    CountedPtr<CommDef> def = commWith(kind, {3});
    CommRTDevSetup setup;
    setup.recorder = CountedPtr<HistRecorderRT>();
    std::unique_ptr<CommRTDevice> rt(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
    DeviceIdentRecord ident;
    RTStatus st = rt->IdentScan(3, ident);
    EXPECT_EQ(st.code, kRtDeviceComm);
    EXPECT_EQ(std::string(st.text), "No transport for port kind " + std::to_string(kind));
    // Even without a transport the caller gets a result object to own and inspect, not null; only
    // its state tells that nothing was done.
    std::unique_ptr<MBResult> r(rt->DoTransaction(3, Bytes{0x03, 0, 0, 0, 1}.data(), 5, true));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->GetState(), 1);
    // Starts as true so that the check below proves the call wrote false.
    bool ready = true;
    EXPECT_TRUE(rt->IsDevDataReady(cordOf(def->getDeviceAt(0)), ready).IsOk());
    EXPECT_FALSE(ready);
    EXPECT_TRUE(rt->StopScanning());
  }
}

// A transport whose transactions wait until the test lets them go.
class GateNet : public FakeQvNet {
 public:
  // Reports that a transaction has arrived, then blocks until Open(). The lock is released before
  // the base class does the real work. Once opened the gate stays open, so later transactions pass
  // straight through.
  MBResult* Transaction(uint8_t a, const uint8_t* p, int32_t n, bool w, int32_t t) override {
    {
      std::unique_lock<std::mutex> hold(m_);
      entered_ = true;
      // Both waits share one condition variable, so everyone is woken and each checks its own
      // flag.
      cv_.notify_all();
      cv_.wait(hold, [this] { return open_; });
    }
    return FakeQvNet::Transaction(a, p, n, w, t);
  }
  // Returns at once if a transaction has already arrived, so it does not matter whether the
  // scanner or the test gets there first.
  void WaitEntered() {
    std::unique_lock<std::mutex> hold(m_);
    cv_.wait(hold, [this] { return entered_; });
  }
  void Open() {
    std::lock_guard<std::mutex> hold(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool entered_ = false, open_ = false;
};

TEST(CommRTDevStop, AStuckScannerTimesOutAndIsLogged) {
  qvNet::SetRequestPauseMs(0);
  AppLogCapture log;
  CountedPtr<CommDef> def = commWith(PK_SERIAL, {1});
  GateNet* net = new GateNet;
  CommRTDevSetup setup;
  setup.net = net;
  setup.recorder = CountedPtr<HistRecorderRT>();
  std::unique_ptr<CommRTDevice> rt(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
  commRTDevCycle(rt.get())->SetStopWaitMs(200);
  // Stopping earlier could find the scanner not yet inside the transport, and it might then end in
  // time.
  net->WaitEntered();
  EXPECT_FALSE(rt->StopScanning());
  bool logged = false;
  for (const std::string& l : log.Lines()) {
    logged = logged || (l.find("~CommRTDev()") != std::string::npos &&
                        l.find("Timed out waiting to stop scanner thread.") != std::string::npos);
  }
  EXPECT_TRUE(logged);
  // The scanner has to leave the transport before the comm is destroyed. Opening the gate and
  // stopping again with a longer wait makes sure that the thread has ended.
  net->Open();
  commRTDevCycle(rt.get())->SetStopWaitMs(5000);
  EXPECT_TRUE(rt->StopScanning());
  rt.reset();
  qvNet::SetRequestPauseMs(20);
}

// Three devices on the emulated line, scanned by the comm's own thread.
class CommRTDevLineTest : public RtuLineTest {};

TEST_F(CommRTDevLineTest, ThreeDevicesOnTheLineAreScannedInListOrder) {
  CountedPtr<CommDef> def = commWith(PK_SERIAL, {2, 9, 4});
  def->getPortDef()->serialPort()->setPortName(line_.path().c_str());
  def->getPortDef()->serialPort()->setBaudRate(115200);
  for (int32_t i = 0; i < 3; ++i) {
    DeviceDef* d = def->getDeviceAt(i);
    // The emulated device must report the stamp of its definition's program, or it would not count
    // as running it.
    line_.Devices().Add(static_cast<uint8_t>(d->getAddress())).SetStamp(programStamp(d));
  }
  {
    std::unique_ptr<CommRTDevice> rt(newCommRTDev(def.get(), nullptr, 5.0));
    ASSERT_TRUE(line_.WaitRequests(12));
    EXPECT_TRUE(rt->StopScanning());
    int32_t mode = -1;
    ASSERT_TRUE(rt->GetDevScanMode(9, mode).IsOk());
    EXPECT_EQ(mode, SCAN_OFF);
  }
  std::vector<int32_t> scans;
  for (const auto& f : line_.Requests()) {
    // Frames on the line begin with the address, so the command is at index 2; in the fake
    // transport's requests it is at index 1.
    if (f.size() > 2 && f[1] == 0x46 && f[2] == kScanCmd) scans.push_back(f[0]);
  }
  ASSERT_GE(scans.size(), 6u);
  // Six scans cover at least two full passes, and i % 3 repeats the list order: scan 4 must go to
  // device 9 again.
  for (size_t i = 0; i < scans.size(); ++i) EXPECT_EQ(scans[i], (std::vector<int32_t>{2, 9, 4})[i % 3]) << i;
}

}  // namespace

namespace {

// A scanner stepping without pause, user-interface-like and point-data-like
// readers, and a reconfiguring writer: the writer gets in between steps and
// every reader keeps answering.
TEST_F(CommRTDevTest, ReadersAndAReconfiguringWriterShareTheScanningComm) {
  make({1, 2, 3});
  std::atomic<bool> done{false};
  std::atomic<int> steps{0}, reads{0}, writes{0};
  std::thread scanner([&] {
    while (!done.load()) {
      cycle->StartWork();
      while (cycle->CycleStep()) ++steps;
    }
  });
  auto reader = [&](int32_t address) {
    while (!done.load()) {
      // The writer syncs spares into the comm and leaves def alone, so the readers take their
      // cords from a definition that does not change during the run.
      DefCord c = cordOf(def->getDeviceAt(0));
      c.deviceAddress = address;
      // The writer keeps changing programs, so the readers match any program and depend on the
      // address only.
      std::memset(c.deviceStamp + 8, 0xFF, 8);
      bool ready = false;
      rt->IsDevDataReady(c, ready);
      int32_t mode = 0;
      rt->GetDevScanMode(address, mode);
      rt->HasDevice(address);
      ++reads;
    }
  };
  std::thread ui(reader, 1), points(reader, 2), panes(reader, 3);
  std::vector<CountedPtr<DeviceDef>> spares;
  // The spares alternate between addresses 2 and 3, so two of the three devices being read are
  // replaced again and again.
  for (int i = 0; i < 20; ++i) spares.push_back(bareDevice("Spare", 2 + (i % 2)));
  for (int i = 0; i < 20; ++i) {
    rt->SyncDev(spares[static_cast<size_t>(i)].get());
    rt->UnsyncAllDevices();
    // This thread alone updates the stamp, so the old value it reads is still current when it is
    // passed in.
    rt->UpdateConfigStamp(loadLE64(rt->GetDefId() + 8), static_cast<uint64_t>(i));
    ++writes;
  }
  while (reads.load() < 100 || steps.load() < 20) std::this_thread::yield();
  done.store(true);
  scanner.join();
  ui.join();
  points.join();
  panes.join();
  EXPECT_EQ(writes.load(), 20);
  EXPECT_TRUE(rt->HasDevice(3));
}

}  // namespace

namespace {

// An empty comm sends no scans, so every request seen here is the clock. Two cycles without
// advancing the fake clock fall within the same hour and give one request.
TEST_F(CommRTDevTest, TheHourlyClockGoesToAddressZeroOncePerHourWhenTurnedOn) {
  make({});
  runCycle();
  EXPECT_TRUE(net->Requests().empty());  // off by default
  setCommHourlyClock(true);
  runCycle();
  runCycle();
  // Turned off before the assertions, because a failing ASSERT leaves the test at once and the
  // setting would stay on for later tests.
  setCommHourlyClock(false);
  const auto sent = net->Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].address, 0);
  ASSERT_GE(sent[0].pdu.size(), 2u);
  EXPECT_EQ(sent[0].pdu[0], 0x46);
}

TEST_F(CommRTDevTest, ANewPortWithoutATransportStopsTheLineOperations) {
  make({1});
  def->getPortDef()->setPortKind(PK_SIMULATED);
  uint8_t before[16], after[16];
  // Copied, because SyncComm below changes the comm's own id.
  std::memcpy(before, rt->GetDefId(), 16);
  def->getStamp(after);
  // The new port kind shows in the first half of the stamp. After SyncComm the comm's whole id
  // must equal the definition's new stamp.
  ASSERT_NE(std::memcmp(before, after, 8), 0);
  rt->SyncComm(def.get());
  DeviceIdentRecord ident;
  const RTStatus st = rt->IdentScan(1, ident);
  EXPECT_EQ(st.code, kRtDeviceComm);
  EXPECT_STREQ(st.text, "No transport for port kind 5");
  EXPECT_EQ(std::memcmp(rt->GetDefId(), after, 16), 0);
}

}  // namespace

namespace {

// A reply whose CRC is corrupted on the emulated line rests every device of
// the comm for a minute.
TEST_F(CommRTDevLineTest, ACorruptedCrcSuspendsEveryDevice) {
  // This fixture does not touch the pause itself, so the test sets it and restores it at the end.
  qvNet::SetRequestPauseMs(0);
  FakeClock clock;
  CountedPtr<CommDef> def = commWith(PK_SERIAL, {2, 9, 4});
  def->getPortDef()->serialPort()->setPortName(line_.path().c_str());
  def->getPortDef()->serialPort()->setBaudRate(115200);
  def->getPortDef()->serialPort()->setTimeOut(200);
  for (int32_t i = 0; i < 3; ++i) {
    DeviceDef* d = def->getDeviceAt(i);
    line_.Devices().Add(static_cast<uint8_t>(d->getAddress())).SetStamp(programStamp(d));
  }
  CommRTDevSetup setup;
  // No transport is given, so the comm makes its own from the port definition and the requests
  // really cross the emulated line.
  setup.startThread = false;
  setup.recorder = CountedPtr<HistRecorderRT>();
  std::unique_ptr<CommRTDevice> rt(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
  CommRTDevCycle* cycle = commRTDevCycle(rt.get());
  auto runCycle = [&] {
    cycle->StartWork();
    while (cycle->CycleStep()) {
    }
    // Lets the line finish before its recorded requests are read, so the last frames are not
    // missed.
    line_.WaitQuiet();
  };
  auto scans = [&] {
    std::vector<int32_t> out;
    for (const auto& f : line_.Requests()) {
      if (f.size() > 2 && f[1] == 0x46 && f[2] == kScanCmd) out.push_back(f[0]);
    }
    line_.ClearRequests();
    return out;
  };
  runCycle();
  EXPECT_EQ(scans(), (std::vector<int32_t>{2, 9, 4}));
  // Device 2 comes before 9 in the list and is still scanned. The bad reply from 9 then rests them
  // all, so 4 is not asked, and the next cycle sends no scans because the fake clock has not been
  // advanced.
  line_.Inject(9, EmuFault::kBadCrc);
  runCycle();
  EXPECT_EQ(scans(), (std::vector<int32_t>{2, 9}));
  runCycle();
  EXPECT_EQ(scans(), (std::vector<int32_t>{}));
  rt.reset();
  qvNet::SetRequestPauseMs(20);
}

}  // namespace
