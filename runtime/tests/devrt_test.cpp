// The device runtime against a scripted net, a recording comm and a
// recording history recorder, with time moved by a fake clock: scanning on
// demand and its window, identification, error suspension, the read texts
// in their order, writes after the acknowledge, register scaling and the
// history feed.
#include <gtest/gtest.h>

#include <memory>

#include "testing/fakes/logcapture.h"
#include "testing/runtime/devrt_fixture.h"
#include "runtime/tests/qvcmd_codes.h"

namespace {

// Type, name, register number, display format, manual override. The program does not keep this
// order: the analog blocks come first, so Pump is last there. Tests therefore look positions up
// with findBlock.
const std::vector<TestBlock> kBlocks = {
    {BT_AV, "Temp", 1, 1, true},  // "##.#", manual override
    {BT_DV, "Pump", 2, 0, false},
    {BT_AV, "Flow", 3, 11, false},  // "#.####"
    {BT_AV, "Level", 4, 0, false},
};
// The command's function code without the acknowledge: the device did answer, but did not accept
// the command.
const Bytes kRefused = {0x46, 'B'};

// Fixture for one runtime and the fakes around it. A test calls make(), queues replies in the
// order the runtime will ask for them, moves the clock and calls Scan. It then compares the
// commands sent, the values read, and the calls that reached the parent and the recorder. Take()
// and sent() hand over what came since the last call, so a bare call to either clears the slate.
class DevRTTest : public ::testing::Test {
 protected:
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override {
    // The runtime goes first, because on its way out it still reports to the recorder.
    rt.reset();
    qvNet::SetRequestPauseMs(20);
  }

  void make(int32_t mode, bool sources = false, const std::vector<TestBlock>& blocks = kBlocks) {
    def = makeDevice(blocks, mode, sources, &comm);
    recorder.reset(new RecordingRecorder);
    // In a test that calls make() repeatedly the new runtime is built before reset drops the old
    // one. The old one closes into its own earlier recorder, but parent is shared and may hear
    // from both.
    rt.reset(newDevRT(def.get(), &parent, 5.0, recorder));
    ASSERT_TRUE(rt.isSet());
  }
  // One good cycle: identification (when due) and a scan with its
  // override read.
  void scriptGoodScan(const std::map<std::string, float>& values, bool ident = true) {
    // Replies are used up in order, so they must match the requests exactly: one queued without
    // need would answer the next command instead. Hence the choice on `ident` and the check for
    // override blocks. Blocks missing from `values` are scanned as 0.
    if (ident) net.QueueReply(identReply(programStamp(def.get())));
    net.QueueReply(scanReply(def.get(), values));
    if (hasOverrides()) net.QueueReply(overrideReply({0, 0, 0, 0}));
  }
  bool hasOverrides() {
    for (int32_t i = 0; i < def->countBlocks(kAllBlocksMask); ++i) {
      if (def->getBlockAt(i)->manualOverride) return true;
    }
    return false;
  }
  // Not a passive look: in SCAN_AUTO a read opens the scan window, even when it fails for lack of
  // data.
  RTStatus read(const char* name, float& v) {
    uint64_t t = 0;
    return rt->GetBlkValue(blockCordOf(def.get(), name), v, t);
  }
  Bytes sent() { return commandsSince(net, seen); }

  FakeClock clock;
  FakeQvNet net;
  FakeCommParent comm;
  RecordingDevRTParent parent;
  CountedPtr<RecordingRecorder> recorder;
  CountedPtr<DeviceDef> def;
  CountedPtr<DevRT> rt;
  size_t seen = 0;
};

}  // namespace

TEST_F(DevRTTest, AnAutoDeviceIsScannedWhileItIsRead) {
  make(SCAN_AUTO, true);
  // Analog blocks, then digital ones, then the two sources. The AddData line below has its values
  // in the same order.
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"AddDevice Ctrl.Line1.5 Temp Flow Level Pump FromDev7 FromMB"}));
  rt->Scan(&net);
  EXPECT_EQ(sent(), Bytes{});
  EXPECT_TRUE(parent.Take().empty());

  float v = 0;
  // This first read has nothing to return, but it switches scanning on, which the parent's three
  // calls show.
  RTStatus st = read("Temp", v);
  EXPECT_EQ(st.code, kRtBusy);
  EXPECT_STREQ(st.text, "Device-data not available");
  EXPECT_EQ(parent.Take(),
            (std::vector<std::string>{"AddScanRequests 7", "SubscribeMBScanSet 1", "SubscribeBCScan 1"}));

  scriptGoodScan({{"Temp", 21.5f}, {"Pump", 1.0f}, {"Flow", 0.25f}, {"Level", -3.0f}});
  rt->Scan(&net);
  EXPECT_EQ(sent(), (Bytes{kIdentCmd, kScanCmd, kOverrideCmd}));
  ASSERT_TRUE(read("Temp", v).IsOk());
  EXPECT_EQ(v, 21.5f);
  ASSERT_TRUE(read("Pump", v).IsOk());
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"AddData 21.5 0.25 -3 1 0 0"}));

  // 10 s after the last read the window has run out.
  clock.AdvanceMs(10001);
  // The cycle itself notices that the window has run out: it sends nothing, takes back the
  // parent's requests and closes the history.
  rt->Scan(&net);
  EXPECT_EQ(sent(), Bytes{});
  EXPECT_EQ(parent.Take(),
            (std::vector<std::string>{"RemoveScanRequests 7", "UnsubscribeMBScanAll", "UnsubscribeBCScan"}));
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"CloseDevice"}));
  EXPECT_FALSE(rt->GetScanStatus().on);
}

TEST_F(DevRTTest, ScanModeOffTexts) {
  struct Case {
    const char* what;
    bool scannedFirst;
    const char* text;
  };
  const Case cases[] = {
      {"switched off after scanning", true, "Device scan mode is set to OFF, scanning is prohibited"},
      {"off from the start", false, "Device-data not available"},
  };
  // The text depends on whether the device was ever scanned: the prohibition is named after a
  // scan, while a device off from the start merely has no data.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.scannedFirst ? SCAN_ON : SCAN_OFF);
    if (c.scannedFirst) {
      scriptGoodScan({{"Temp", 1.0f}});
      rt->Scan(&net);
      rt->SetScanMode(SCAN_OFF);
    }
    float v = 0;
    const RTStatus st = read("Temp", v);
    EXPECT_STREQ(st.text, c.text);
    rt->Scan(&net);
    // Drops the commands so far, so that the check below covers the second cycle alone.
    sent();
    rt->Scan(&net);
    EXPECT_EQ(sent(), Bytes{});
  }
}

TEST_F(DevRTTest, ThreeFailuresSuspendForSixtySeconds) {
  make(SCAN_ON);
  net.QueueReply(identReply(programStamp(def.get())));
  for (int i = 0; i < 3; ++i) {
    net.QueueFailure(kMBTimeOut, "Time-out");
    // The failures fall at 0, 1 and 2 s and the loop leaves the clock at 3 s, so 58 s more make 59
    // s after the last one.
    rt->Scan(&net);
    clock.AdvanceMs(1000);
  }
  EXPECT_EQ(sent(), (Bytes{kIdentCmd, kScanCmd, kScanCmd, kScanCmd}));
  float v = 0;
  RTStatus st = read("Temp", v);
  EXPECT_STREQ(st.text, "Device encountered many errors, scanning is suspended for 60 seconds");
  bool ready = true;
  rt->IsDataReady(ready);
  EXPECT_FALSE(ready);

  // The fourth cycle sends nothing; the first cycle after 60 s identifies.
  rt->Scan(&net);
  clock.AdvanceMs(59000 - 1000);  // 59 s after the third failure
  rt->Scan(&net);
  EXPECT_EQ(sent(), Bytes{});
  clock.AdvanceMs(2000);  // 61 s
  scriptGoodScan({{"Temp", 2.0f}});
  rt->Scan(&net);
  // The rest also ends the identification: the device may have changed meanwhile, so it is asked
  // again before the scan.
  EXPECT_EQ(sent(), (Bytes{kIdentCmd, kScanCmd, kOverrideCmd}));
  ASSERT_TRUE(read("Temp", v).IsOk());
  EXPECT_EQ(v, 2.0f);
}

// A line shared behind a server gateway that had no turn for a command says
// nothing of the device: however often it comes, in the identification or
// in the scan, the device is never suspended, and its next scan reads it.
TEST_F(DevRTTest, ALineWithNoTurnNeverSuspendsTheDevice) {
  make(SCAN_ON);
  const char* busy = "TCP/IP Server Gateway(127.0.0.1:2020) Error:Modbus Transaction error:No turn";
  // Four in a row, one more than the three time-outs that would suspend the device.
  for (int i = 0; i < 4; ++i) {
    net.QueueFailure(kMBLineBusy, busy);
    rt->Scan(&net);
    clock.AdvanceMs(1000);
  }
  net.QueueReply(identReply(programStamp(def.get())));
  for (int i = 0; i < 4; ++i) {
    net.QueueFailure(kMBLineBusy, busy);
    rt->Scan(&net);
    clock.AdvanceMs(1000);
  }
  // Four identifications without a turn, the one that is answered, then four scans without a turn.
  // The good identification stands through those, so the last scan is scripted without one.
  EXPECT_EQ(sent(), (Bytes{kIdentCmd, kIdentCmd, kIdentCmd, kIdentCmd, kIdentCmd, kScanCmd, kScanCmd, kScanCmd,
                           kScanCmd}));
  float v = 0;
  EXPECT_STREQ(read("Temp", v).text, "Device data not available");  // nothing fresh to show
  bool ready = false;
  rt->IsDataReady(ready);
  // Ready here means not suspended; the read just above still had no value to give.
  EXPECT_TRUE(ready);
  scriptGoodScan({{"Temp", 3.5f}}, false);
  rt->Scan(&net);
  ASSERT_TRUE(read("Temp", v).IsOk());
  EXPECT_EQ(v, 3.5f);
}

TEST_F(DevRTTest, ABrokenReplyRestsTheWholeLine) {
  struct Case {
    const char* what;
    bool identFirst;
  };
  for (const Case& c : {Case{"during identification", false}, Case{"during the scan", true}}) {
    SCOPED_TRACE(c.what);
    make(SCAN_ON);
    // Clears the calls made while the runtimes were exchanged, so that the list below holds those
    // of the one scan.
    parent.Take();
    if (c.identFirst) net.QueueReply(identReply(programStamp(def.get())));
    net.QueueFailure(kMBBadReply, "CRC error");
    rt->Scan(&net);
    // Unlike a time-out, a single broken reply is enough, and it goes to the parent because it
    // concerns all devices on the line.
    EXPECT_EQ(parent.Take(), std::vector<std::string>{"SuspendAllScans"});
  }
}

TEST_F(DevRTTest, SuspendScansRestsTheDeviceAndClosesItsHistory) {
  make(SCAN_ON);
  scriptGoodScan({});
  rt->Scan(&net);
  recorder->Take();
  rt->SuspendScans();
  EXPECT_EQ(recorder->Take(), std::vector<std::string>{"CloseDevice"});
  sent();
  rt->Scan(&net);
  EXPECT_EQ(sent(), Bytes{});
  clock.AdvanceMs(60001);
  scriptGoodScan({});
  rt->Scan(&net);
  EXPECT_EQ(sent(), (Bytes{kIdentCmd, kScanCmd, kOverrideCmd}));
}

TEST_F(DevRTTest, AnotherProgramIsNeverScannedUntilMarkedSynced) {
  make(SCAN_ON);
  net.QueueReply(identReply(programStamp(def.get()) + 1));
  rt->Scan(&net);
  rt->Scan(&net);
  // The first cycle identifies and finds another stamp; the second sends nothing, not even a new
  // identification.
  EXPECT_EQ(sent(), Bytes{kIdentCmd});
  float v = 0;
  RTStatus st = read("Temp", v);
  EXPECT_EQ(st.code, kRtProgramNotSynced);
  EXPECT_STREQ(st.text, "Device out of sync");

  rt->MarkSynced();
  // MarkSynced stands in for the identification, so no reply for one may be queued.
  scriptGoodScan({{"Temp", 4.5f}}, false);
  rt->Scan(&net);
  EXPECT_EQ(sent(), (Bytes{kScanCmd, kOverrideCmd}));
  ASSERT_TRUE(read("Temp", v).IsOk());
  EXPECT_EQ(v, 4.5f);

  // Unsynced: identified again at the next scan.
  rt->MarkUnsynced();
  scriptGoodScan({});
  rt->Scan(&net);
  EXPECT_EQ(sent(), (Bytes{kIdentCmd, kScanCmd, kOverrideCmd}));
}

TEST_F(DevRTTest, ASecondTempScanLeavesTenSecondsFromItself) {
  make(SCAN_AUTO);
  rt->RequestTempScan();
  clock.AdvanceMs(3000);
  rt->RequestTempScan();
  clock.AdvanceMs(9000);  // 12 s after the first
  // 12 s after the first request but 9 s after the second, so the window is still open. No Scan
  // runs in this test: GetScanStatus does the checking itself.
  EXPECT_TRUE(rt->GetScanStatus().on);
  clock.AdvanceMs(1001);  // just over 10 s after the second
  EXPECT_FALSE(rt->GetScanStatus().on);

  // A window cancelled is noticed at the next check.
  rt->RequestTempScan();
  rt->CancelTempScan();
  EXPECT_FALSE(rt->GetScanStatus().on);
}

TEST_F(DevRTTest, RequestsKeepTheDeviceScanned) {
  make(SCAN_AUTO, true);
  // Owners are told apart by address alone; the values of these variables mean nothing.
  int owner1 = 0, owner2 = 0;
  rt->AddScanRequest(&owner1, 0);
  rt->AddScanRequest(&owner1, 0);
  rt->AddScanRequest(&owner2, 0);
  // The same owner twice counts once, which is why one removal per owner is enough below.
  EXPECT_EQ(rt->GetScanStatus().requests.size(), 2u);
  EXPECT_EQ(parent.Take().size(), 3u);  // on once
  rt->RemoveScanRequest(&owner1);
  EXPECT_TRUE(rt->GetScanStatus().on);
  rt->RemoveScanRequest(&owner2);
  EXPECT_FALSE(rt->GetScanStatus().on);
  EXPECT_EQ(parent.Take().size(), 3u);  // off once

  // A replacement runtime takes the requests over.
  rt->AddScanRequest(&owner1, 0);
  // Both runtimes exist side by side here, and the requests are handed over by copying the status.
  CountedPtr<DevRT> next(newDevRT(def.get(), &parent, 5.0, recorder));
  next->CopyScanRequests(rt->GetScanStatus());
  EXPECT_TRUE(next->GetScanStatus().on);
  EXPECT_EQ(next->GetScanStatus().requests, std::vector<const void*>{&owner1});
}

TEST_F(DevRTTest, RegisterValuesFollowTheDisplayFormat) {
  // The format gives the number of decimals kept in the register: 21.46 with one decimal is 214.6
  // and rounds to 215, and 12.345 with four would be 123450, beyond an int16_t, so it stops at
  // 32767.
  struct Case {
    float value;
    int32_t format;
    int16_t reg;
  };
  const Case cases[] = {
      {12.345f, 11, 32767},   // clamped
      {-0.5f, 0, -1},         // half away from zero
      {2.5f, 0, 3},
      {-12.34f, 2, -1234},
      {-40000.0f, 0, -32768},
      {21.46f, 1, 215},
      {1.0f, 15, 1},          // format 15 scales by 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    make(SCAN_ON, false, {{BT_AV, "A", 1, c.format, false}});
    scriptGoodScan({{"A", c.value}});
    rt->Scan(&net);
    int16_t reg = 0;
    ASSERT_TRUE(rt->ReadRegValue(1, reg).IsOk());
    EXPECT_EQ(reg, c.reg);
  }
  int16_t reg = 0;
  RTStatus st = rt->ReadRegValue(9, reg);
  EXPECT_EQ(st.code, kRtNotFound);
  EXPECT_STREQ(st.text, "No block with Reg No.(9) found");
  EXPECT_STREQ(rt->WriteRegValue(&net, 9, 1).text, "No block with Reg No.(9) found");
}

TEST_F(DevRTTest, WriteRegValueScalesBack) {
  make(SCAN_ON);
  net.QueueReply(kAck);
  // 0xFFFF is -1 as a signed register. Temp shows one decimal, so the device must receive -0.1.
  ASSERT_TRUE(rt->WriteRegValue(&net, 1, static_cast<int16_t>(0xFFFF)).IsOk());
  const auto req = net.Requests().back().pdu;
  // Function code, command, block position and a four-byte float, low byte first. Nothing was
  // scanned before, so a write does not wait for an identification.
  ASSERT_EQ(req.size(), 7u);
  EXPECT_EQ(req[1], kSetValueCmd);
  EXPECT_EQ(req[2], def->findBlock("Temp"));
  EXPECT_EQ(bitsFloat(loadLE32(req.data() + 3)), -0.1f);
}

TEST_F(DevRTTest, WritesChangeTheTableOnlyAfterTheAcknowledge) {
  make(SCAN_ON);
  scriptGoodScan({{"Level", 1.0f}});
  rt->Scan(&net);
  float v = 0;

  net.QueueReply(kRefused);
  RTStatus st = rt->SetBlkValue(&net, blockCordOf(def.get(), "Level"), 7.0f);
  EXPECT_EQ(st.code, kRtDeviceComm);
  EXPECT_STREQ(st.text, "Set value not accepted");
  ASSERT_TRUE(read("Level", v).IsOk());
  // The refused write leaves the scanned value in the table.
  EXPECT_EQ(v, 1.0f);
  net.QueueReply(kAck);
  ASSERT_TRUE(rt->SetBlkValue(&net, blockCordOf(def.get(), "Level"), 7.0f).IsOk());
  ASSERT_TRUE(read("Level", v).IsOk());
  EXPECT_EQ(v, 7.0f);

  const int32_t temp = def->findBlock("Temp");
  std::vector<uint8_t> states;
  int32_t count = 0;
  net.QueueFailure(kMBTimeOut, "Time-out");
  st = rt->WriteManOverride(&net, blockCordOf(def.get(), "Temp"), 1);
  EXPECT_EQ(st.code, kRtDeviceComm);
  EXPECT_STREQ(st.text, "DoWriteManOverride Time-out");
  // An empty cord asks for the whole device: one state for each of the four blocks, with or
  // without an override, indexed by position in the program.
  ASSERT_TRUE(rt->GetAutoManStates(DefCord(), count, states).IsOk());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(states[static_cast<size_t>(temp)], 0);
  net.QueueReply(kAck);
  ASSERT_TRUE(rt->WriteManOverride(&net, blockCordOf(def.get(), "Temp"), 1).IsOk());
  ASSERT_TRUE(rt->GetAutoManStates(DefCord(), count, states).IsOk());
  EXPECT_EQ(states[static_cast<size_t>(temp)], 1);
}

TEST_F(DevRTTest, WriteCordsAreChecked) {
  make(SCAN_ON);
  // Hides the fixture's member of the same name. Its level is set to 2, a line, where a block's
  // cord has level 4.
  DefCord comm;
  def->getCord(comm);
  comm.level = 2;
  DefCord unknown = blockCordOf(def.get(), "Nope");
  DefCord outside = blockCordOf(def.get(), "Temp");
  // One past the end: the four blocks have the indexes 0 to 3.
  outside.blockIndex = 4;
  struct Case {
    DefCord cord;
    const char* text;
  };
  const Case cases[] = {
      {comm, "Cord(Ctrl.Line1) doesn't specifiy a Block node"},
      {unknown, "Blk(Nope) Not Found"},
      {outside, "Cord(Ctrl.Line1.DevAddr(5).Blk(4)) Block ix(4) not found"},
  };
  for (const Case& c : cases) {
    const RTStatus st = rt->SetBlkValue(&net, c.cord, 1.0f);
    EXPECT_EQ(st.code, kRtNotFound);
    EXPECT_STREQ(st.text, c.text);
  }
  // The cords are checked before anything goes out, so a bad one costs no request.
  EXPECT_EQ(sent(), Bytes{});
  float v = 0;
  EXPECT_STREQ(read("Nope", v).text, "Blk(Nope) Not Found");
}

TEST_F(DevRTTest, TheRecorderGetsEveryGoodScanAndEachEnd) {
  make(SCAN_ON, false, {{BT_AV, "A", 1, 0, false}, {BT_DV, "D", 2, 0, false}});
  recorder->Take();
  scriptGoodScan({{"A", 1.5f}, {"D", 1.0f}});
  rt->Scan(&net);
  scriptGoodScan({{"A", 2.5f}}, false);
  rt->Scan(&net);
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"AddData 1.5 1", "AddData 2.5 0"}));

  // The first cycle that cannot scan closes the history, once.
  for (int i = 0; i < 4; ++i) {
    // The first two time-outs close nothing further and neither does the suspension after the
    // third; the fourth cycle sends nothing at all.
    net.QueueFailure(kMBTimeOut, "Time-out");
    rt->Scan(&net);
  }
  EXPECT_EQ(recorder->Take(), std::vector<std::string>{"CloseDevice"});
  float v = 0;
  uint64_t t = 0;
  EXPECT_EQ(rt->GetBlkValue(blockCordOf(def.get(), "A"), v, t).code, kRtNotFound);

  rt->SetScanMode(SCAN_OFF);
  // Switching the mode off closes the history again, although the failures had already done so.
  EXPECT_EQ(recorder->Take(), std::vector<std::string>{"CloseDevice"});
}

TEST_F(DevRTTest, AProgramOfMoreThan256BlocksIsNeverScanned) {
  std::vector<TestBlock> many;
  std::vector<std::string> names;
  // All names are stored before the loop below takes pointers into them; adding more afterwards
  // could move the strings and leave those pointers dangling.
  for (int i = 0; i < 257; ++i) names.push_back("B" + std::to_string(i));
  for (const std::string& n : names) many.push_back({BT_AV, n.c_str(), 0, 0, false});
  make(SCAN_ON, false, many);
  rt->Scan(&net);
  // A block's position travels as one byte in the write command, so 256 blocks, 0 to 255, are the
  // most it can name. With 257 not even the identification is sent.
  EXPECT_EQ(sent(), Bytes{});
  float v = 0;
  const RTStatus st = read("B0", v);
  EXPECT_EQ(st.code, kRtNotFound);
  EXPECT_STREQ(st.text, "Device program has more than 256 blocks");
  EXPECT_STREQ(rt->SetBlkValue(&net, blockCordOf(def.get(), "B0"), 1.0f).text,
               "Device program has more than 256 blocks");
  EXPECT_EQ(sent(), Bytes{});
}

TEST_F(DevRTTest, TheLogTellsTheScanStates) {
  LogCapture log;
  make(SCAN_AUTO);
  rt->RequestTempScan();
  net.QueueReply(identReply(programStamp(def.get()) + 1));
  rt->Scan(&net);
  // Waits for the last of the lines looked for, so the copy taken next holds the earlier ones too.
  // The spellings are the runtime's own and must match as they are.
  ASSERT_TRUE(log->WaitFor("_status.synced  0 _status.checked 1"));
  const std::vector<std::string> lines = log->Lines();
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("DevRTImpl:Deivce:Boiler(05) scan going ON"));
  EXPECT_TRUE(has("DevRTImpl:ckeck_status deivce:Boiler(05)"));
  rt->SetScanMode(SCAN_OFF);
  EXPECT_TRUE(log->WaitFor("Deivce:Boiler(05) scan going OFF"));
}

TEST_F(DevRTTest, CollectPointsAndFindBlock) {
  make(SCAN_AUTO);
  std::vector<DefCord> points;
  rt->CollectPoints(points);
  ASSERT_EQ(points.size(), 4u);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(points[static_cast<size_t>(i)].level, 4);
    // Points come in program order, so a point's place in the list is also its block index.
    EXPECT_EQ(points[static_cast<size_t>(i)].blockIndex, i);
    EXPECT_STREQ(points[static_cast<size_t>(i)].blockName, def->getBlockAt(i)->getName());
    EXPECT_STREQ(points[static_cast<size_t>(i)].commName, "Line1");
  }
  EXPECT_EQ(rt->FindBlock("Flow"), def->findBlock("Flow"));
  EXPECT_EQ(rt->FindBlock("Nope"), -1);
  EXPECT_EQ(rt->GetAddress(), 5);
}

TEST_F(DevRTTest, TheRecorderNeverKeepsARuntimeAlive) {
  make(SCAN_ON);
  recorder->Take();
  // The test's own reference keeps the link alive past the runtime and its removal from the
  // recorder.
  CountedPtr<HistScanRequests> held = recorder->Held("Ctrl.Line1.5");
  ASSERT_TRUE(held.isSet());
  rt.reset();
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"CloseDevice", "RemoveDevice Ctrl.Line1.5"}));
  // The recorder's link outlives the runtime and does nothing.
  int owner = 0;
  held->AddScanRequest(&owner, 0);
  held->RemoveScanRequest(&owner);
}

TEST_F(DevRTTest, AReplacementTakesOverRequestsButNotTheRecorders) {
  make(SCAN_AUTO);
  int entry = 0, page = 0;
  recorder->Held("Ctrl.Line1.5")->AddScanRequest(&entry, 0);
  rt->AddScanRequest(&page, 0);
  // Taken before the old runtime goes. The recorder's request helps to keep scanning on but is not
  // listed among the requests, so it cannot be copied to the replacement.
  const ScanReqStatus old = rt->GetScanStatus();
  EXPECT_TRUE(old.on);
  EXPECT_EQ(old.requests, std::vector<const void*>{&page});
  rt.reset();
  rt.reset(newDevRT(def.get(), &parent, 5.0, recorder));
  rt->CopyScanRequests(old);
  EXPECT_EQ(rt->GetScanStatus().requests, std::vector<const void*>{&page});
  // The recorder's request was the old runtime's: once the page goes, the
  // new one stops.
  rt->RemoveScanRequest(&page);
  EXPECT_FALSE(rt->GetScanStatus().on);
}

TEST_F(DevRTTest, AnOldRuntimeLeavesItsReplacementsRegistration) {
  make(SCAN_ON);
  // Registers under the same key while the old runtime still exists. When the old one goes it must
  // see that the entry is no longer its own, or the new one would lose its history.
  CountedPtr<DevRT> next(newDevRT(def.get(), &parent, 5.0, recorder));
  recorder->Take();
  // Scanning of the old one goes off (it closes the history's segment);
  // the registration stays the new one's.
  rt.reset();
  EXPECT_EQ(recorder->Take(), std::vector<std::string>{"CloseDevice"});
  next.reset();
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"CloseDevice", "RemoveDevice Ctrl.Line1.5"}));
}
