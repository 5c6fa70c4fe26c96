// The local controller runtime over a line of emulated controllers, a
// simulated comm and the internal comm: what every operation answers, code
// and text, and the recording, password and bulk rules.
#include <gtest/gtest.h>

#include <memory>

#include "qvtoolslib/mbresult.h"
#include "testing/runtime/ctrlrt_contract.h"

namespace {

using LocalRTContract = RTContractFixture;

// The shared contract covers the operations; what follows adds the flag of CommGetStatus, which
// has to keep the caller's value when the lookup fails.
TEST_F(LocalRTContract, EveryOperationAnswersItsCodeAndText) {
  runContract(*rt_, *rt_, true);
  const DefCord unknown = renamed(blockCord("Line1", 5, "A2"), "NoSuch");

  bool found = true;
  EXPECT_EQ(rt_->CommGetStatus(unknown, found).code, kRtCommNotSynced);
  EXPECT_TRUE(found) << "a failed lookup leaves the flag";
  // Asked again from the opposite value: a single run could not tell a flag left alone from one
  // set to true.
  found = false;
  EXPECT_EQ(rt_->CommGetStatus(unknown, found).code, kRtCommNotSynced);
  EXPECT_FALSE(found);
}

// Values of the line's devices are compared with what the emulator itself holds, those of the
// simulated and internal comms with the constants of their definitions.
TEST_F(LocalRTContract, ValuesComeFromTheirComms) {
  float v = 0;
  ASSERT_TRUE(rt_->DevGetV(blockCord("Line1", 5, "A2"), v).IsOk());
  EXPECT_EQ(v, devices_.Find(5)->Value(device("Line1", 5)->findBlock("A2")));
  ASSERT_TRUE(rt_->DevGetV(blockCord("Line1", 6, "A1"), v).IsOk());
  EXPECT_EQ(v, devices_.Find(6)->Value(device("Line1", 6)->findBlock("A1")));
  ASSERT_TRUE(rt_->DevGetV(blockCord("Sim1", 3, "SP3"), v).IsOk());
  EXPECT_EQ(v, 3.0f);
  ASSERT_TRUE(rt_->DevGetV(internalLower(), v).IsOk());
  EXPECT_EQ(v, 42.0f);
}

// Outputs start from values that no answer here gives, so each check shows whether the call wrote
// them. An unknown address still writes its preset: -32767 for a register, 0 for a scan mode.
TEST_F(LocalRTContract, RTdataPresetsAndScanModes) {
  int16_t reg = 5;
  RTStatus s = rt_->ReadRegValue(99, 1, reg);
  EXPECT_EQ(reg, -32767);
  int32_t state = 9;
  s = rt_->GetDevScanMode(247, state);
  EXPECT_EQ(s.code, kRtSuccessInternal);
  EXPECT_EQ(state, 2);
  s = rt_->GetDevScanMode(99, state);
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_EQ(state, 0);
  s = rt_->GetDevScanMode(5, state);
  EXPECT_EQ(s.code, kRtSuccessInternal);
  EXPECT_EQ(state, 2);
  // Even an unknown address yields a result object rather than null, and the caller owns it.
  std::unique_ptr<MBResult> r(rt_->DoTransaction(99, nullptr, 0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetState(), 3);
  EXPECT_STREQ(r->GetErrorText(), "Dev address (99) not found");
  EXPECT_EQ(rt_->FindBlock("Line1", 5, "A3"), device("Line1", 5)->findBlock("A3"));
  EXPECT_EQ(rt_->FindBlock("NoSuch", 5, "A3"), -1);
  float v = 7;
  uint64_t t = 9;
  DefCord unknown = blockCord("Line1", 5, "A1");
  // Only the comm's name is spoilt; the rest of the coordinate stays valid. The failed read clears
  // the time but leaves the value at 7.
  std::strcpy(unknown.commName, "NoSuch");
  rt_->GetBlkValue(v, t, unknown);
  EXPECT_EQ(t, 0u);
  EXPECT_EQ(v, 7.0f);
}

// The index -1 in third place ends the read. Slots 0 and 1 are filled, slots 2 to 4 keep their
// 123, and the count still says 5, the number asked for and not the number read.
TEST_F(LocalRTContract, BulkReadsStopAtTheFirstFailure) {
  const DefCord dev = deviceCord("Line1", 5);
  DeviceDef* d = device("Line1", 5);
  const std::vector<int32_t> indexes = {d->findBlock("A1"), d->findBlock("A2"), -1, d->findBlock("A3"),
                                        d->findBlock("D1")};
  std::vector<float> values(5, 123.0f);
  int32_t count = -1;
  RTStatus s = rt_->DevGetBulkV(dev, indexes, count, values);
  // The coordinate that an index of -1 amounts to. Reading it alone gives the code and text that
  // the bulk read must pass on unchanged.
  DefCord missing = dev;
  missing.level = 4;
  missing.blockIndex = -1;
  float ignored = 0;
  RTStatus alone = rt_->DevGetV(missing, ignored);
  ASSERT_FALSE(alone.IsOk());
  EXPECT_EQ(s.code, alone.code);
  EXPECT_STREQ(s.text, alone.text);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(values[0], devices_.Find(5)->Value(indexes[0]));
  EXPECT_EQ(values[1], devices_.Find(5)->Value(indexes[1]));
  EXPECT_EQ(values[2], 123.0f);
  EXPECT_EQ(values[3], 123.0f);
  EXPECT_EQ(values[4], 123.0f);

  // An empty list succeeds, and the count is written as 0 instead of staying at -1.
  count = -1;
  EXPECT_TRUE(rt_->DevGetBulkV(dev, {}, count, values).IsOk());
  EXPECT_EQ(count, 0);

  // Reading by coordinates follows another rule than reading by indexes: a bad entry gets -1e37 in
  // its slot, the entries after it are still read, and the call as a whole succeeds.
  std::vector<DefCord> cords = {blockCord("Line1", 5, "A1"), missing, blockCord("Sim1", 3, "SP3")};
  std::vector<float> got;
  EXPECT_TRUE(rt_->DevGetVs(cords, got).IsOk());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], devices_.Find(5)->Value(indexes[0]));
  EXPECT_EQ(got[1], -1e37f);
  EXPECT_EQ(got[2], 3.0f);
}

// The number of values is checked before the first write. With two blocks and one value, SP3 could
// have taken its 50, yet it must still read 3 afterwards.
TEST_F(LocalRTContract, BulkWritesWithTooFewValuesWriteNothing) {
  const DefCord dev = deviceCord("Sim1", 3);
  DeviceDef* d = device("Sim1", 3);
  const std::vector<int32_t> indexes = {d->findBlock("SP3"), d->findBlock("X")};
  RTStatus s = rt_->DevSetBulkV(dev, indexes, 2, {50.0f});
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "Value count (1) below block count (2)");
  float v = 0;
  ASSERT_TRUE(rt_->DevGetV(blockCord("Sim1", 3, "SP3"), v).IsOk());
  EXPECT_EQ(v, 3.0f);
  EXPECT_TRUE(rt_->DevSetBulkV(dev, indexes, 2, {50.0f, 60.0f}).IsOk());
  ASSERT_TRUE(rt_->DevGetV(blockCord("Sim1", 3, "X"), v).IsOk());
  EXPECT_EQ(v, 60.0f);
}

// After a reset reads, status and even the rebuild of a single comm answer busy. Only a full
// SyncDef ends that state.
TEST_F(LocalRTContract, ResetRefusesUntilTheNextSyncDef) {
  ASSERT_TRUE(rt_->Reset().IsOk());
  float v = 0;
  RTStatus s = rt_->DevGetV(blockCord("Line1", 5, "A1"), v);
  EXPECT_EQ(s.code, kRtBusy);
  EXPECT_STREQ(s.text, "busy reconfigering");
  CtrlStatus status;
  s = rt_->CtrlGetStatus(status);
  EXPECT_EQ(s.code, kRtBusy);
  EXPECT_STREQ(s.text, "busy reconfigering");
  s = rt_->CommSyncDef(deviceCord("Line1", 5), def_->getCommAt(def_->findComm("Line1")), nullptr);
  EXPECT_EQ(s.code, kRtBusy);
  ASSERT_TRUE(rt_->SyncDef(def_.get(), nullptr).IsOk());
  // The simulated comm runs only when stepped here, so it gets a round before its value is read.
  stepSim();
  EXPECT_TRUE(rt_->DevGetV(blockCord("Sim1", 3, "SP3"), v).IsOk());
  EXPECT_TRUE(rt_->CtrlGetStatus(status).IsOk());
}

TEST_F(LocalRTContract, AChangedPortKindReplacesTheCommAndAnUnchangedOneIsKept) {
  // Forgets the comms made at the start, so that the list names only what the next SyncDef builds.
  // Its one entry, Line1, proves that Sim1 was not made anew.
  made_.clear();
  CountedPtr<CommDef> changed(newCommDef(PK_SIMULATED, 0, "Line1"));
  changed->addDevice(simDevice(5), -1);
  def_->replaceComm(changed, def_->findComm("Line1"));
  ASSERT_TRUE(rt_->SyncDef(def_.get(), nullptr).IsOk());
  EXPECT_EQ(made_, std::vector<std::string>({"Line1:5"}));
  CtrlStatus status;
  ASSERT_TRUE(rt_->CtrlGetStatus(status).IsOk());
  // The internal comm, then Sim1 kept in its place, then the new Line1.
  EXPECT_EQ(status.cycleTimes.size(), 3u);
  stepSim();
  float v = 0;
  EXPECT_TRUE(rt_->DevGetV(blockCord("Line1", 5, "SP5"), v).IsOk()) << "the new comm serves";
}

// Flag 0x80 marks a running recording: the flags go from 0x60 to 0xE0 and back once it stops.
TEST_F(LocalRTContract, StatusAndRecordingStamps) {
  CtrlStatus status;
  ASSERT_TRUE(rt_->CtrlGetStatus(status).IsOk());
  EXPECT_EQ(status.flags, 0x60u);
  EXPECT_STREQ(status.versionText, "4.50");
  EXPECT_EQ(status.time, clock_.UtcNow());
  ASSERT_EQ(status.cycleTimes.size(), 3u);

  const uint64_t first = stampFirst();
  DefCord c = blockCord("Line1", 5, "A1");
  // The coordinate carries the stamp in force when it was built, and the checks below depend on
  // when that stamp goes stale.
  ASSERT_EQ(stampHalf(c.controllerStamp, 0), first);
  bool found = false;
  ASSERT_TRUE(rt_->StartRecord(0, 77).IsOk());
  EXPECT_TRUE(rt_->CommGetStatus(c, found).IsOk()) << "expected 0 keeps the stamp";
  // Here the expected stamp is given and matches, so 77 takes its place. The coordinate still
  // carries the old one and is refused from now on.
  ASSERT_TRUE(rt_->SetRecordingRate(12, first, 77).IsOk());
  EXPECT_EQ(rt_->CommGetStatus(c, found).code, kRtControllerNotSynced);
  ASSERT_TRUE(rt_->CtrlGetStatus(status).IsOk());
  EXPECT_EQ(status.flags, 0xE0u);
  EXPECT_EQ(status.recordingInterval, 12);
  std::vector<CallRecorder::Call> calls = recorder_->Calls();
  ASSERT_GE(calls.size(), 3u);
  // Counted from the end, since earlier starts may be in the list too. A new rate has to show as a
  // stop followed by a start at 12.
  EXPECT_EQ(calls[calls.size() - 1].what, "Start");
  EXPECT_EQ(calls[calls.size() - 1].interval, 12);
  EXPECT_FALSE(calls[calls.size() - 1].passive);
  EXPECT_EQ(calls[calls.size() - 2].what, "Stop");
  ASSERT_TRUE(rt_->StopRecord(0, 0).IsOk());
  ASSERT_TRUE(rt_->CtrlGetStatus(status).IsOk());
  EXPECT_EQ(status.flags, 0x60u);
}

// The address goes into the key as a plain number without padding: device 6 gives "Ctrl.Line1.6".
TEST_F(LocalRTContract, HistoryQueriesUseTheAddressInDecimal) {
  CountedPtr<Blob> blob;
  EXPECT_TRUE(rt_->DevGetHistData(deviceCord("Line1", 6), 0, 0, 5, nullptr, blob).IsOk());
  EXPECT_EQ(recorder_->LastKey(), "Ctrl.Line1.6");
}

// While the password is blank any password passes, also as the old one in a change. Spaces, tabs
// and commas alone count as blank, so the first change here closes nothing.
TEST_F(LocalRTContract, PasswordsOpenWhileBlank) {
  EXPECT_TRUE(rt_->ValidatePassword("anything").IsOk());
  EXPECT_TRUE(rt_->SetPassword("whatever", " \t,").IsOk());
  EXPECT_TRUE(rt_->ValidatePassword("still open").IsOk());
  EXPECT_TRUE(rt_->SetPassword("any old", "s3cret").IsOk());
  RTStatus s = rt_->ValidatePassword("wrong");
  EXPECT_EQ(s.code, kRtBadPassword);
  EXPECT_STREQ(s.text, "Invalid password for this Network Controller");
  EXPECT_EQ(rt_->ValidatePassword("").code, kRtBadPassword);
  // A trailing space makes a different password; the input is not trimmed before it is compared.
  EXPECT_EQ(rt_->ValidatePassword("s3cret ").code, kRtBadPassword);
  EXPECT_TRUE(rt_->ValidatePassword("s3cret").IsOk());
  // A refused change leaves "s3cret" in force, which the next change relies on.
  EXPECT_EQ(rt_->SetPassword("wrong", "x").code, kRtBadPassword);
  EXPECT_TRUE(rt_->SetPassword("s3cret", "next").IsOk());
  EXPECT_TRUE(rt_->ValidatePassword("next").IsOk());
}

}  // namespace
