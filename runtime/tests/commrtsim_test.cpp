// The simulated comm: its steps in list order, the device lookup, the
// identity, pre-configuration and wire-only answers, the configuration
// stamp, re-synchronisation and the non-volatile values across it.
#include <cstring>
#include <functional>
#include <memory>

#include "model/asyncprogress.h"
#include "model/devmodels.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commrtdev.h"
#include "testing/runtime/simcomm_fixture.h"

namespace {

using SimComm = SimCommFixture;
using Steps = std::vector<std::string>;

TEST_F(SimComm, StepsEveryDeviceOncePerPassInListOrderAndNotTheOffOnes) {
  // The first list gives the order of the devices, deliberately not sorted, and the second the
  // addresses that start switched off. Device 9 is skipped in both passes but stays in the list.
  make({5, 3, 9, 1}, {9});
  stepAll();
  stepAll();
  EXPECT_EQ(recorder_->Steps(), (Steps{"5", "3", "1", "5", "3", "1"}));
  EXPECT_TRUE(comm_->HasDevice(9));
}

TEST_F(SimComm, ItsKindIsADeviceCommWithSimulatedStepsAndNoScannerCycle) {
  CommRTDevice& c = make({3});
  EXPECT_EQ(c.GetKind(), kCommKindSimulated);
  // The same object comes back, not a wrapper, while the scanner's cycle access answers null:
  // having device operations does not imply having a scanner cycle.
  EXPECT_EQ(asCommRTDevice(&c), &c);
  EXPECT_NE(simCommSteps(&c), nullptr);
  EXPECT_EQ(commRTDevCycle(&c), nullptr);
  EXPECT_EQ(simCommSteps(nullptr), nullptr);
}

TEST_F(SimComm, AReSynchronisedDeviceIsSteppedLast) {
  make({5, 3, 1});
  // The device is synchronised with its own unchanged definition, and it still moves: the old
  // entry is taken out and the new one appended, giving 3, 1, 5.
  comm_->SyncDev(device(5));
  stepAll();
  EXPECT_EQ(recorder_->Steps(), (Steps{"3", "1", "5"}));
}

TEST_F(SimComm, TheCycleTimeIsTheStepPeriodWhateverTheDevices) {
  // From no device to eight, the answer stays at the 500 ms period, so it is not a measured time
  // that grows with the work.
  for (const std::vector<int32_t>& addresses : {std::vector<int32_t>{}, {1}, {1, 2, 3, 4, 5, 6, 7, 8}}) {
    make(addresses);
    stepAll();
    EXPECT_EQ(comm_->GetCycleTime(), 500) << addresses.size();
  }
}

TEST_F(SimComm, AnOffDeviceIsListedButNotReady) {
  make({2, 4}, {4});
  // Starts as true so that the false must have been written. An OFF device is no error: the call
  // succeeds and just reports it as not ready.
  bool ready = true;
  ASSERT_TRUE(comm_->IsDevDataReady(deviceCord(4), ready).IsOk());
  EXPECT_FALSE(ready);
  DeviceIdentRecord record;
  ASSERT_TRUE(comm_->IdentScan(4, record).IsOk());
  EXPECT_EQ(record.dataReady, 0);
  // The same record is used again, so the 1 also shows that the scan overwrites the 0 left by the
  // one before.
  ASSERT_TRUE(comm_->IdentScan(2, record).IsOk());
  EXPECT_EQ(record.dataReady, 1);

  // Any mode but OFF simulates it from now on.
  ASSERT_TRUE(comm_->SetDevScanMode(deviceCord(4), SCAN_AUTO).IsOk());
  ASSERT_TRUE(comm_->IsDevDataReady(deviceCord(4), ready).IsOk());
  EXPECT_TRUE(ready);
  stepAll();
  EXPECT_EQ(recorder_->Steps(), (Steps{"2", "4"}));
  ASSERT_TRUE(comm_->SetDevScanMode(deviceCord(2), SCAN_OFF).IsOk());
  // Drops the steps recorded so far, so that the next pass alone shows device 2 gone and device 4
  // still stepped.
  recorder_->Clear();
  stepAll();
  EXPECT_EQ(recorder_->Steps(), (Steps{"4"}));
}

TEST_F(SimComm, TheIdentityRecordIsFilledWhole) {
  make({3});
  DeviceIdentRecord record;
  // Filled with 0x5A so that a byte the answer forgot would differ from the zeros expected below.
  std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
  ASSERT_TRUE(comm_->IdentScan(3, record).IsOk());
  uint8_t stamp[16];
  device(3)->getStamp(stamp);
  uint8_t bytes[sizeof record];
  std::memcpy(bytes, &record, sizeof record);
  // All zero but for the model code at 4, the program half of the stamp at 8 to 15 and the ready
  // flag at 57. The name field from byte 32 stays empty, unlike the internal comm's answer, which
  // writes the name and leaves the rest.
  uint8_t expected[64] = {};
  expected[4] = devModelCode(14);
  std::memcpy(expected + 8, stamp + 8, 8);
  expected[57] = 1;  // data ready
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 64), std::vector<uint8_t>(expected, expected + 64));

  // Here the address counts: one that is not in the list fails, and the text names it.
  RTStatus missing = comm_->IdentScan(8, record);
  EXPECT_EQ(missing.code, kRtNoDevice);
  EXPECT_STREQ(missing.text, "Device at Address(8) not found");
}

TEST_F(SimComm, PreConfigurationWritesTheFirstFourBytesOnly) {
  make({3});
  PreConfigRecord record;
  std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
  ASSERT_TRUE(comm_->PreConfig(3, record).IsOk());
  uint8_t bytes[sizeof record];
  std::memcpy(bytes, &record, sizeof record);
  // The first four bytes are the answer; the eight after them must keep the 0x5A put in before the
  // call.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12),
            (std::vector<uint8_t>{0, 0, 127, 0, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
}

// Every operation that looks a device up by cord, against each way the
// lookup fails.
struct LookupCase {
  const char* what;
  std::function<void(DefCord&)> spoil;
  // It also picks the text form of the cord: kRtNotFound goes with the text at the cord's own
  // level, the other codes with the text at device level.
  int32_t code;
  const char* text;  // printf form with the cord's text
};

// Runs five spoilt cords through nine operations. They have to fail alike, in code and in text, so
// an operation that did its own lookup or skipped a check would show up. A stale definition half
// is refused here, whereas the internal comm's readiness check lets it pass.
TEST_F(SimComm, EveryCordOperationAnswersTheLookupFailure) {
  make({3, 4});
  const std::vector<LookupCase> cases = {
      {"comm level", [](DefCord& c) { c.level = 2; }, kRtNotFound, "Cord(%s) doesn't specifiy a Device node"},
      {"controller level", [](DefCord& c) { c.level = 1; }, kRtNotFound, "Cord(%s) doesn't specifiy a Device node"},
      {"no device", [](DefCord& c) { c.deviceAddress = 77; }, kRtNoDevice, "Device node(%s) not found"},
      {"stale program", [](DefCord& c) { c.deviceStamp[12] ^= 1; }, kRtDeviceNotSynced, "Device node(%s) not synced"},
      {"stale definition", [](DefCord& c) { c.deviceStamp[0] ^= 1; }, kRtDeviceNotSynced,
       "Device node(%s) not synced"},
  };
  using Op = std::function<RTStatus(CommRTDevice&, DefCord)>;
  // Each entry takes the cord by value, so no operation can change the one handed to the next. The
  // outputs are left unread, since only the failure matters.
  const std::vector<std::pair<const char*, Op>> ops = {
      {"IsDevDataReady", [](CommRTDevice& c, DefCord d) { bool r; return c.IsDevDataReady(d, r); }},
      {"GetBlkValue", [](CommRTDevice& c, DefCord d) { float v; uint64_t t; return c.GetBlkValue(d, v, t); }},
      {"SetBlkValue", [](CommRTDevice& c, DefCord d) { return c.SetBlkValue(d, 1.0f); }},
      {"WriteManOverride", [](CommRTDevice& c, DefCord d) { return c.WriteManOverride(d, 1); }},
      {"GetAutoManStates",
       [](CommRTDevice& c, DefCord d) { int32_t n; std::vector<uint8_t> s; return c.GetAutoManStates(d, n, s); }},
      {"SaveNV", [](CommRTDevice& c, DefCord d) { return c.SaveNV(d); }},
      {"ClearNV", [](CommRTDevice& c, DefCord d) { return c.ClearNV(d); }},
      {"IsNVChanged", [](CommRTDevice& c, DefCord d) { bool ch; return c.IsNVChanged(d, ch); }},
      {"SetDevScanMode", [](CommRTDevice& c, DefCord d) { return c.SetDevScanMode(d, SCAN_ON); }},
  };
  for (const LookupCase& lc : cases) {
    // A new cord for each case, so that one spoiling does not add to another.
    DefCord spoilt = cord(3, "SP3");
    lc.spoil(spoilt);
    // The text is made from a copy, which keeps the cord handed to the operations as it was
    // spoilt.
    DefCord forText = spoilt;
    char expected[300];
    const char* cordText = lc.code == kRtNotFound ? forText.toTextAtLevel() : forText.toText(3);
    // Each case's text holds exactly one %s, filled with the cord's text.
    std::snprintf(expected, sizeof expected, lc.text, cordText);
    for (const auto& [name, op] : ops) {
      RTStatus s = op(*comm_, spoilt);
      EXPECT_EQ(s.code, lc.code) << lc.what << " " << name;
      EXPECT_STREQ(s.text, expected) << lc.what << " " << name;
    }
  }
}

TEST_F(SimComm, AnUnknownProgramReachesTheDeviceWhateverItsIdentity) {
  make({3});
  DefCord c = cord(3, "SP3");
  // The definition half is plainly wrong, yet it is not compared once the program half is all
  // 0xFF.
  std::memset(c.deviceStamp, 0x11, 8);
  std::memset(c.deviceStamp + 8, 0xFF, 8);
  // With no index to go by, the write has to find SP3 by the name the cord still carries.
  c.blockIndex = -1;
  ASSERT_TRUE(comm_->SetBlkValue(c, 12.5f).IsOk());
  // The value set is read back after a pass, as in the other tests that set a block.
  stepAll();
  EXPECT_FLOAT_EQ(value(3, "SP3"), 12.5f);
  bool ready = false;
  EXPECT_TRUE(comm_->IsDevDataReady(c, ready).IsOk());
}

TEST_F(SimComm, AnEmptyCommStepsNothingAndItsStampIsItsDefinitions) {
  def_.reset(newCommDef(PK_SIMULATED, 0, "Sim1"));
  uint8_t stamp[16];
  def_->getStamp(stamp);
  // A high half that makes the sum wrap.
  ASSERT_TRUE(def_->checkAndSetStamp(loadLE64(stamp + 8), 0xFFFFFFFFFFFFFFF0ULL));
  // Read again, as the expected values must use the stamp now changed.
  def_->getStamp(stamp);
  start();
  stepAll();
  EXPECT_TRUE(recorder_->Steps().empty());
  EXPECT_EQ(comm_->GetConfigStamp(), loadLE64(stamp) + 0xFFFFFFFFFFFFFFF0ULL);
  EXPECT_EQ(std::vector<uint8_t>(comm_->GetDefId(), comm_->GetDefId() + 16), std::vector<uint8_t>(stamp, stamp + 16));
  // Built by hand, as there is no device to take a cord from. Level 3 is the device level, so the
  // lookup gets past the level check and fails on the address.
  DefCord c = DefCord::forController("Ctrl");
  c.level = 3;
  c.deviceAddress = 1;
  float v;
  uint64_t t;
  EXPECT_EQ(comm_->GetBlkValue(c, v, t).code, kRtNoDevice);
  EXPECT_FALSE(comm_->HasDevice(1));
  // An absent device and an absent block give the same answer, -1.
  EXPECT_EQ(comm_->FindBlock(1, "X"), -1);
}

TEST_F(SimComm, TheStampSumsTheDevicesAndChangesOnlyByItsUpdate) {
  make({3, 4});
  uint8_t comm[16], d3[16], d4[16];
  def_->getStamp(comm);
  device(3)->getStamp(d3);
  device(4)->getStamp(d4);
  // Both halves of the comm's stamp count, but only the second half of each device's. Unsigned
  // addition makes the order of the devices irrelevant.
  const uint64_t sum = loadLE64(comm) + loadLE64(comm + 8) + loadLE64(d3 + 8) + loadLE64(d4 + 8);
  EXPECT_EQ(comm_->GetConfigStamp(), sum);

  def_->removeDeviceAt(def_->indexOfAddress(4));
  // The device list is rebuilt here without device 4, but the stamp is not recomputed with it.
  comm_->SyncComm(def_.get());
  EXPECT_EQ(comm_->GetConfigStamp(), sum);  // kept until the update

  // One off the current second half: the update is refused and the old sum stays.
  EXPECT_FALSE(comm_->UpdateConfigStamp(loadLE64(comm + 8) + 1, 5));
  EXPECT_EQ(comm_->GetConfigStamp(), sum);
  ASSERT_TRUE(comm_->UpdateConfigStamp(loadLE64(comm + 8), 5));
  // An accepted update sums afresh over the present list, so device 4 drops out only now, while
  // the comm's second half becomes 5.
  EXPECT_EQ(comm_->GetConfigStamp(), loadLE64(comm) + 5 + loadLE64(d3 + 8));
  // The identity bytes follow the update too, not just the sum.
  EXPECT_EQ(loadLE64(comm_->GetDefId() + 8), 5u);
}

TEST_F(SimComm, SyncCommRebuildsTheListInDefinitionOrder) {
  make({3, 4});
  // Position 0 puts device 1 ahead of 3. With 4 removed, the definition reads 1, 3, and the steps
  // have to follow it instead of appending the newcomer.
  def_->addDevice(simDevice(1), 0);
  def_->removeDeviceAt(def_->indexOfAddress(4));
  comm_->SyncComm(def_.get());
  stepAll();
  EXPECT_EQ(recorder_->Steps(), (Steps{"1", "3"}));
  EXPECT_FALSE(comm_->HasDevice(4));
}

// Progress and errors share one counter, so a single zero shows that neither was reported.
class CountingMonitor : public AsyncProgressMonitor {
 public:
  int32_t completed = 0, other = 0;
  void progress(int32_t, int32_t) override { ++other; }
  void error(const char*, int32_t, int32_t) override { ++other; }
  void complete() override { ++completed; }
};

TEST_F(SimComm, UploadsAndFlashesAreCompleteAtOnce) {
  make({3});
  CountingMonitor upload, flash;
  EXPECT_TRUE(comm_->StartProgramUpload(3, &upload, nullptr).IsOk());
  const uint8_t image[4] = {1, 2, 3, 4};
  EXPECT_TRUE(comm_->StartDeviceFlash(3, &flash, image, 4).IsOk());
  // Checked with no pass run in between: the completion is reported from within the starting call,
  // exactly once for each monitor.
  EXPECT_EQ(upload.completed, 1);
  EXPECT_EQ(flash.completed, 1);
  EXPECT_EQ(upload.other + flash.other, 0);
}

TEST_F(SimComm, WireOnlyOperationsAnswerWithoutAWire) {
  make({3});
  SYSTEMTIME st{};
  MBPointKey key{};
  int32_t iv = 0;
  uint64_t t = 0;
  bool written = false;
  // These need a real device at the other end and answer kRtNotImplemented; the ones in the second
  // list succeed without doing anything. Callers can thus tell a value they did not get from a
  // request that has no effect.
  const std::vector<std::pair<const char*, std::function<RTStatus()>>> answers = {
      {"ReadDevClock", [&] { return comm_->ReadDevClock(deviceCord(3), st); }},
      {"WriteDevClock", [&] { return comm_->WriteDevClock(deviceCord(3), st); }},
      {"GetMBValue", [&] { return comm_->GetMBValue(key, iv, t); }},
      {"SetMBValue", [&] { return comm_->SetMBValue(key, 1); }},
      {"GetMBWriteState", [&] { return comm_->GetMBWriteState(key, written, t); }},
  };
  for (const auto& [name, call] : answers) {
    RTStatus s = call();
    EXPECT_EQ(s.code, kRtNotImplemented) << name;
    EXPECT_STREQ(s.text, "Not Implemented Yet") << name;
  }
  const std::vector<std::pair<const char*, std::function<RTStatus()>>> successes = {
      {"CancelFlash", [&] { return comm_->CancelFlash(); }},
      {"RequestTempScan", [&] { return comm_->RequestTempScan(deviceCord(3)); }},
      {"CancelTempScan", [&] { return comm_->CancelTempScan(deviceCord(3)); }},
      {"ChangeAddress", [&] { return comm_->ChangeAddress(8, 3); }},
      {"ResetDevice", [&] { return comm_->ResetDevice(3); }},
  };
  for (const auto& [name, call] : successes) EXPECT_EQ(call().code, kRtOk) << name;
  EXPECT_TRUE(comm_->HasDevice(3));  // the address change changed nothing

  // Starts at -1 so that the 0 is known to be written. Address 200 has no device and gets the same
  // answer: the mode is not looked up.
  int32_t mode = -1;
  for (int32_t address : {3, 200}) {
    EXPECT_TRUE(comm_->GetDevScanMode(address, mode).IsOk());
    EXPECT_EQ(mode, 0);
  }
  const uint8_t pdu[2] = {3, 0};
  // The result belongs to the caller, hence the unique_ptr. Failure is told by the error text in a
  // result object, not by a null pointer.
  std::unique_ptr<MBResult> r(comm_->DoTransaction(3, pdu, 2, true));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->GetErrorText(), "Not Implemented");
  EXPECT_EQ(comm_->GetKind(), 2);
  EXPECT_STREQ(comm_->GetName(), "Sim1");
  std::vector<DefCord> points;
  // No points are listed although device 3 has blocks; the internal comm does list those of its
  // device.
  comm_->CollectPoints(points);
  EXPECT_TRUE(points.empty());
}

TEST_F(SimComm, RegistersAreServedByTheDeviceAtTheAddress) {
  make({3, 4});
  ASSERT_TRUE(comm_->WriteRegValue(4, 40, 17).IsOk());
  int16_t v = 0;
  ASSERT_TRUE(comm_->ReadRegValue(4, 40, v).IsOk());
  EXPECT_EQ(v, 17);
  // Register 40 is the value of block X, and the write shows there without a pass in between.
  EXPECT_FLOAT_EQ(value(4, "X"), 17.0f);
  EXPECT_FLOAT_EQ(value(3, "X"), 3.0f);  // the other device's register stays
  for (RTStatus s : {comm_->ReadRegValue(5, 40, v), comm_->WriteRegValue(5, 40, 1)}) {
    EXPECT_EQ(s.code, kRtNoDevice);
    EXPECT_STREQ(s.text, "Device at Address(5) not found");
  }
  // The setpoint's name carries its device's address, so SP3 is unknown to device 4. The search
  // stays within the device asked.
  EXPECT_EQ(comm_->FindBlock(4, "SP4"), 0);
  EXPECT_EQ(comm_->FindBlock(4, "SP3"), -1);
  EXPECT_EQ(comm_->FindBlock(5, "SP4"), -1);
}

TEST_F(SimComm, ValuesAndOverridesPassToTheDevice) {
  make({3});
  ASSERT_TRUE(comm_->SetBlkValue(cord(3, "SP3"), 8.0f).IsOk());
  // SetBlkValue is followed by a pass before the value is read.
  stepAll();
  EXPECT_FLOAT_EQ(value(3, "SP3"), 8.0f);
  ASSERT_TRUE(comm_->WriteManOverride(cord(3, "X"), 1).IsOk());
  int32_t count = 0;
  std::vector<uint8_t> states;
  ASSERT_TRUE(comm_->GetAutoManStates(cord(3, "X"), count, states).IsOk());
  EXPECT_EQ(count, 2);
  ASSERT_GE(states.size(), 2u);
  // One state for each block, in block order: SP3 at 0 and X at 1.
  EXPECT_EQ(states[1], 1);
  bool changed = false;
  // The writes above count as changes against the last save, and SaveNV makes the present values
  // the saved ones.
  ASSERT_TRUE(comm_->IsNVChanged(deviceCord(3), changed).IsOk());
  EXPECT_TRUE(changed);
  ASSERT_TRUE(comm_->SaveNV(deviceCord(3)).IsOk());
  ASSERT_TRUE(comm_->IsNVChanged(deviceCord(3), changed).IsOk());
  EXPECT_FALSE(changed);
}

// Values set since the last save survive a re-synchronisation and the
// comm's end: the new device starts from the saved file.
TEST_F(SimComm, ChangedValuesAreSavedBeforeADeviceIsReleased) {
  // Each case its own address: its own non-volatile file.
  const std::vector<std::pair<int32_t, std::function<void()>>> releases = {
      {3, [this] { comm_->SyncDev(device(3)); }},
      {4, [this] { comm_->SyncComm(def_.get()); }},
      {5, [this] { start(); }},
  };
  for (const auto& [address, release] : releases) {
    make({address});
    // X starts out equal to the address, as with 3.0 for device 3, so 31 cannot be mistaken for a
    // fresh device's value.
    ASSERT_TRUE(comm_->SetBlkValue(cord(address, "X"), 31.0f).IsOk());
    // No SaveNV comes before this: the release itself has to store the value, or the new device
    // would start from its default.
    release();
    // The value is checked after the new device has run a pass, so it must also survive its first
    // step.
    stepAll();
    EXPECT_FLOAT_EQ(value(address, "X"), 31.0f) << address;
  }
}

}  // namespace
