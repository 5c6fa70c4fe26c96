// The internal comm: its one device, the identity and pre-configuration
// answers that leave the caller's other bytes, the readiness check, the
// stamp, re-synchronisation; and both comms' stops that time out.
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "model/asyncprogress.h"
#include "qvtoolslib/bytes.h"
#include "testing/eventually.h"
#include "testing/fakes/logcapture.h"
#include "testing/runtime/simcomm_fixture.h"

namespace {

// Puts a second comm, nc_, beside the fixture's comm_. Both share def_, clock_ and recorder_, so a
// test can hold a step or read the recorded steps of either comm in the same way.
class NCInt : public SimCommFixture {
 protected:
  // The controller's own device at address 1 on a comm of its own.
  CommRT& makeNC(const char* name = "Own", SimCommSetup setup = manual()) {
    // Replaces the fixture's definition with one that holds just the device at address 1, so
    // cord(1, ...) and deviceCord(1) in the tests refer to the same device that the comm runs.
    def_.reset(newCommDef(PK_SIMULATED, 0, "NCComm"));
    CountedPtr<DeviceDef> d = simDevice(1);
    // IdentScan later reports this name, cut to 15 characters, in the record's text2.
    d->setName(name);
    def_->addDevice(d, -1);
    nc_.reset(newCommRTNCIntWith(def_.get(), device(1), nullptr, 5.0, setup));
    return *nc_;
  }
  // Ends the comm while the fixture's clock_, recorder_ and def_ are still there. Resetting an
  // empty nc_ does nothing, so tests that have already dropped it need no special case.
  void TearDown() override { nc_.reset(); }
  // Moves the clock on by 500 ms before running the steps by hand, so the step finds time elapsed
  // since the last one.
  void stepNC() {
    clock_.AdvanceMs(500);
    simCommSteps(nc_.get())->StepAll();
  }

  std::unique_ptr<CommRT> nc_;
};

TEST_F(NCInt, NamesItselfAndHoldsNoAddressedDevice) {
  CommRT& nc = makeNC();
  // The literal pins the number itself; the test below compares with the constant, which would
  // follow a renumbering.
  EXPECT_EQ(nc.GetKind(), 1);
  EXPECT_STREQ(nc.GetName(), "InternalComm");
  // The device does have address 1, yet it is not found by address: this comm keeps it apart from
  // any address lookup.
  EXPECT_FALSE(nc.HasDevice(1));
  // Zero until a first step has run. After it only a lower bound is asked, as the figure is not
  // fixed.
  EXPECT_EQ(nc.GetCycleTime(), 0);
  stepNC();
  EXPECT_EQ(recorder_->Steps(), (std::vector<std::string>{"1"}));
  EXPECT_GE(nc.GetCycleTime(), 0);
}

// The device operations of a device comm never reach the internal comm.
TEST_F(NCInt, ItsKindIsNotADeviceComm) {
  CommRT& nc = makeNC();
  EXPECT_EQ(nc.GetKind(), kCommKindInternal);
  // The conversion answers null both for the wrong kind of comm and for a null pointer, so callers
  // can test its result alone. The step access works all the same, and stepNC depends on it.
  EXPECT_EQ(asCommRTDevice(&nc), nullptr);
  EXPECT_EQ(asCommRTDevice(nullptr), nullptr);
  EXPECT_NE(simCommSteps(&nc), nullptr);
}

TEST_F(NCInt, TheIdentityAnswerWritesOnlyTheStampAndTheName) {
  CommRT& nc = makeNC("ControllerOwnDevice");  // longer than 15
  DeviceIdentRecord record;
  // The 0x5A filling makes each byte that the answer leaves alone recognisable afterwards.
  std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
  // Address 77 is not the device's own, and the scan still succeeds: the address plays no part
  // here.
  ASSERT_TRUE(nc.IdentScan(77, record).IsOk());
  uint8_t stamp[16];
  device(1)->getStamp(stamp);
  uint8_t expected[64];
  std::memset(expected, 0x5A, sizeof expected);
  // Just the second half of the 16-byte stamp, the program part, is copied, to the same offset 8.
  std::memcpy(expected + 8, stamp + 8, 8);
  // Clearing 16 bytes and then copying 15 leaves byte 47 as the terminator: the 19 characters of
  // the name are cut to "ControllerOwnDe".
  std::memset(expected + 32, 0, 16);
  std::memcpy(expected + 32, "ControllerOwnDe", 15);
  uint8_t bytes[64];
  std::memcpy(bytes, &record, 64);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 64), std::vector<uint8_t>(expected, expected + 64));
}

TEST_F(NCInt, PreConfigurationWritesTheFirstFourBytesOnly) {
  CommRT& nc = makeNC();
  PreConfigRecord record;
  std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
  ASSERT_TRUE(nc.PreConfig(1, record).IsOk());
  // Twelve bytes are compared: four written by the answer and eight that must still hold 0x5A. The
  // simulated comm answers 0 in the first byte, where this one answers 14.
  uint8_t bytes[12];
  std::memcpy(bytes, &record, 12);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12),
            (std::vector<uint8_t>{14, 0, 127, 0, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
}

TEST_F(NCInt, ReadinessChecksTheProgramPartOfTheCord) {
  CommRT& nc = makeNC();
  // Each case spoils a fresh, matching cord in one way. Bytes 0 to 7 of the stamp are the
  // definition part, which is ignored here; bytes 8 to 15 are the program part, where all 0xFF
  // stands for unknown and is accepted.
  struct Case {
    const char* what;
    std::function<void(DefCord&)> spoil;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"its program", [](DefCord&) {}, kRtOk},
      {"another definition, same program", [](DefCord& c) { c.deviceStamp[3] ^= 1; }, kRtOk},
      {"program unknown", [](DefCord& c) { std::memset(c.deviceStamp + 8, 0xFF, 8); }, kRtOk},
      {"stale program", [](DefCord& c) { c.deviceStamp[15] ^= 1; }, kRtDeviceNotSynced},
  };
  for (const Case& c : cases) {
    DefCord cord = deviceCord(1);
    c.spoil(cord);
    // Starts as false, so a true can only come from the call.
    bool ready = false;
    RTStatus s = nc.IsDevDataReady(cord, ready);
    EXPECT_EQ(s.code, c.code) << c.what;
    if (s.IsOk()) {
      EXPECT_TRUE(ready) << c.what;
    } else {
      EXPECT_STREQ(s.text, "NC Device not synced") << c.what;
    }
  }
}

TEST_F(NCInt, ReadsAndWritesPassToItsDevice) {
  CommRT& nc = makeNC();
  ASSERT_TRUE(nc.SetBlkValue(cord(1, "SP1"), 6.5f).IsOk());
  ASSERT_TRUE(nc.WriteRegValue(200, 40, 9).IsOk());  // any address
  // The block value is read back after a step, once the device has had the chance to take it over.
  stepNC();
  float v = 0;
  uint64_t t = 0;
  ASSERT_TRUE(nc.GetBlkValue(cord(1, "SP1"), v, t).IsOk());
  EXPECT_FLOAT_EQ(v, 6.5f);
  int16_t reg = 0;
  // Written through address 200 and read through address 3: both reach the one device.
  ASSERT_TRUE(nc.ReadRegValue(3, 40, reg).IsOk());
  EXPECT_EQ(reg, 9);
  ASSERT_TRUE(nc.WriteManOverride(cord(1, "X"), 1).IsOk());
  int32_t count = 0;
  std::vector<uint8_t> states;
  ASSERT_TRUE(nc.GetAutoManStates(cord(1, "X"), count, states).IsOk());
  ASSERT_EQ(count, 2);
  // The states follow block order, SP1 at 0 and X at 1, so the override written to X shows at
  // index 1.
  EXPECT_EQ(states.at(1), 1);
  std::vector<DefCord> points;
  nc.CollectPoints(points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_STREQ(points[1].blockName, "X");
  bool changed = false;
  // An empty cord is enough, since there is one device to mean. The writes above make it report a
  // change, and SaveNV clears that.
  ASSERT_TRUE(nc.IsNVChanged(DefCord(), changed).IsOk());
  EXPECT_TRUE(changed);
  ASSERT_TRUE(nc.SaveNV(DefCord()).IsOk());
  ASSERT_TRUE(nc.IsNVChanged(DefCord(), changed).IsOk());
  EXPECT_FALSE(changed);
}

TEST_F(NCInt, TheStampIsComputedFromItsDeviceAndTheCommIdentity) {
  CommRT& nc = makeNC();
  uint8_t comm[16], dev[16];
  def_->getStamp(comm);
  device(1)->getStamp(dev);
  EXPECT_EQ(std::vector<uint8_t>(nc.GetDefId(), nc.GetDefId() + 16), std::vector<uint8_t>(comm, comm + 16));
  // The sum takes both halves of the comm's stamp but only the program half of the device's, in
  // unsigned 64-bit arithmetic that may wrap.
  EXPECT_EQ(nc.GetConfigStamp(), loadLE64(comm) + loadLE64(comm + 8) + loadLE64(dev + 8));
  // The first argument must equal the comm's present second half, or nothing is updated. With the
  // right one, that half becomes 40 and the first half stays.
  EXPECT_FALSE(nc.UpdateConfigStamp(1, 2));
  ASSERT_TRUE(nc.UpdateConfigStamp(loadLE64(comm + 8), 40));
  EXPECT_EQ(nc.GetConfigStamp(), loadLE64(comm) + 40 + loadLE64(dev + 8));
}

TEST_F(NCInt, SyncDevReplacesTheDeviceKeepingItsSavedValues) {
  CommRT& nc = makeNC();
  // Not saved explicitly: SyncDev itself has to carry the value over to the new device.
  ASSERT_TRUE(nc.SetBlkValue(cord(1, "X"), 21.0f).IsOk());
  CountedPtr<DeviceDef> next = simDevice(1);
  next->setName("Next");
  nc.SyncDev(next.get());
  DeviceIdentRecord record;
  ASSERT_TRUE(nc.IdentScan(1, record).IsOk());
  EXPECT_STREQ(record.text2, "Next");
  uint8_t stamp[16];
  next->getStamp(stamp);
  EXPECT_EQ(record.stamp, loadLE64(stamp + 8));
  stepNC();
  DefCord c;
  // The cord is taken from the new definition, so that its stamp and block index match the device
  // now running.
  next->getBlockCord(c, next->getBlockAt(next->findBlock("X")).get());
  float v = 0;
  uint64_t t = 0;
  ASSERT_TRUE(nc.GetBlkValue(c, v, t).IsOk());
  EXPECT_FLOAT_EQ(v, 21.0f);
  // Attached to the owner: its cord names the owner's comm.
  EXPECT_STREQ(c.commName, "NCComm");
}

TEST_F(NCInt, UploadsAndFlashesAreCompleteAtOnce) {
  CommRT& nc = makeNC();
  struct Monitor : AsyncProgressMonitor {
    int32_t completed = 0;
    void progress(int32_t, int32_t) override {}
    void error(const char*, int32_t, int32_t) override {}
    void complete() override { ++completed; }
  } upload, flash;
  EXPECT_TRUE(nc.StartProgramUpload(1, &upload, nullptr).IsOk());
  EXPECT_TRUE(nc.StartDeviceFlash(1, &flash, nullptr, 0).IsOk());
  // Read straight after the two calls, with no step or wait between: complete() has to be called
  // before each of them returns.
  EXPECT_EQ(upload.completed + flash.completed, 2);
  EXPECT_TRUE(nc.CancelFlash().IsOk());
}

// The lines "clock:level:source text" the log holds.
int32_t countLines(AppLogCapture& log, const std::string& level, const std::string& source, const std::string& text) {
  int32_t n = 0;
  for (const std::string& l : log.Lines()) {
    // The leading colon skips the clock, and the text may go on after the part given, so callers
    // can pass just the start of a message.
    if (l.find(":" + level + ":" + source + " " + text) != std::string::npos) ++n;
  }
  return n;
}
bool hasLine(AppLogCapture& log, const std::string& level, const std::string& source, const std::string& text) {
  return countLines(log, level, source, text) > 0;
}

// Limits both waits to 100 ms so that the timeouts are reached quickly. Unlike manual(), it leaves
// the comm to step by itself, which the held steps below need.
SimCommSetup shortStops() {
  SimCommSetup s;
  s.stopWaitMs = 100;
  s.destroyWaitMs = 100;
  return s;
}

// A device step held past the stop's wait: the stop answers false and says
// so in the application log; the comm still goes once the step ends.
TEST_F(NCInt, ASimulatedCommWhoseStepOutlivesTheStopWaitSaysSo) {
  AppLogCapture log;
  def_.reset(newCommDef(PK_SIMULATED, 0, "Sim1"));
  def_->addDevice(simDevice(3), -1);
  // Closed before the start, so the very first step is held.
  recorder_->Close();
  start(shortStops());
  // Without this wait the stop could arrive before a step is under way and succeed.
  recorder_->WaitHeld();
  EXPECT_FALSE(comm_->StopScanning());
  EXPECT_TRUE(hasLine(log, "E", "~CommRTSim()", "Timed out waiting to stop scanner thread."));
  // Destroyed on another thread, because the destructor waits for a step that this thread has yet
  // to let go. The first log line came from StopScanning, the second comes from here.
  std::thread late([this] { comm_.reset(); });
  // The destruction's own wait runs out as well before the step ends.
  EXPECT_TRUE(eventually([&] { return countLines(log, "E", "~CommRTSim()", "Timed out waiting to stop scanner thread.") == 2; }));
  // Must come before the join, as the destruction ends only after the held step does.
  recorder_->Open();
  late.join();
  EXPECT_EQ(comm_, nullptr);
}

TEST_F(NCInt, AnInternalCommWhoseStepOutlivesTheStopWaitSaysSo) {
  AppLogCapture log;
  recorder_->Close();
  makeNC("Own", shortStops());
  recorder_->WaitHeld();
  EXPECT_FALSE(nc_->StopScanning());
  // The source is the same as for the destructor's message; the leading "StopScanning" in the text
  // tells the two apart.
  EXPECT_TRUE(hasLine(log, "E", "~CommRTNCInt()", "StopScanning Timed out waiting to stop scanner thread."));
  recorder_->Open();
  nc_.reset();
}

TEST_F(NCInt, AnInternalCommStuckAtItsEndWarns) {
  AppLogCapture log;
  makeNC("Own", shortStops());
  // Closed with the comm already running, so a later step is the one held. StopScanning is not
  // called: the line awaited comes from the destructor, at level W1 instead of E.
  recorder_->Close();
  recorder_->WaitHeld();
  std::thread late([this] { nc_.reset(); });
  EXPECT_TRUE(eventually(
      [&] { return hasLine(log, "W1", "~CommRTNCInt()", "Timed out waiting to stop CommRTNCInt scanner thread."); }));
  recorder_->Open();
  late.join();
}

TEST_F(NCInt, StopsThatAreAnsweredInTimeSucceed) {
  makeNC("Own", shortStops());
  EXPECT_TRUE(nc_->StopScanning());
  // Starts as true to show that the call clears it: a stopped comm still answers Ok, but its data
  // is not ready.
  bool ready = true;
  ASSERT_TRUE(nc_->IsDevDataReady(deviceCord(1), ready).IsOk());
  EXPECT_FALSE(ready);
  def_.reset(newCommDef(PK_SIMULATED, 0, "Sim1"));
  start(shortStops());
  EXPECT_TRUE(comm_->StopScanning());
}

}  // namespace
