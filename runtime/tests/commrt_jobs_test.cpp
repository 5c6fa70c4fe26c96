// Program upload and firmware flashing through a device comm: the jobs
// started on the comm and stepped by its scanner cycle, against emulated
// controllers - directly (a scripted net that hands every request to the
// emulated devices, for counting what each cycle sends) and over the
// emulated RS-485 line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/commdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commrtdev.h"
#include "runtime/tests/fake_rtdata.h"
#include "runtime/tests/jobs_fixture.h"
#include "runtime/tests/rtuline_fixture.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/runtime/fakejobs.h"
#include "testing/gpasmhex.h"
#include "testing/hostilehex.h"
#include "testing/runtime/devrt_fixture.h"
#include "runtime/tests/qvcmd_codes.h"

namespace {

constexpr uint64_t kOldProgram = 0x0101010101010101ULL;

// A device with one analog value block, scanned always.
CountedPtr<DeviceDef> oneBlockDevice(int32_t address) {
  CountedPtr<DeviceDef> d(newDefaultDevice(14, ("Dev" + std::to_string(address)).c_str(), address, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  d->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_AV, "Value", 0)));
  d->setScanMode(SCAN_ON);
  return d;
}

CountedPtr<CommDef> commOf(const std::vector<int32_t>& addresses) {
  CountedPtr<CommDef> c(newCommDef(PK_SERIAL, 0, "Line1"));
  for (int32_t a : addresses) c->addDevice(oneBlockDevice(a), -1);
  return c;
}

Bytes imageOf(int size) {
  Bytes b;
  for (int i = 0; i < size; ++i) b.push_back(static_cast<uint8_t>(i * 13 + (i >> 8) + 1));
  return b;
}

// 0x4000 bytes, every third 128-byte page erased (all 0xFF).
Bytes firmware() {
  Bytes b;
  for (int i = 0; i < 0x4000; ++i) b.push_back((i / 128) % 3 == 1 ? 0xFF : static_cast<uint8_t>(i * 7 + 3));
  return b;
}

// Shared by both kinds of fixture: a comm whose cycle the test drives, its
// devices emulated, and what a caller of the jobs gets.
struct JobComm {
  CountedPtr<CommDef> def;
  std::unique_ptr<CommRTDevice> rt;
  CommRTDevCycle* cycle = nullptr;
  std::vector<int32_t> waits;  // the flash job's pauses
  RecordingMonitor monitor;
  FakeProgram program;

  void make(const std::vector<int32_t>& addresses, qvNet* net, EmuDeviceSet& devices) {
    if (!def) def = commOf(addresses);
    for (int32_t i = 0; i < def->deviceCount(); ++i) {
      DeviceDef* d = def->getDeviceAt(i);
      EmuDevice& emu = devices.Add(static_cast<uint8_t>(d->getAddress()));
      emu.SetStamp(programStamp(d));
      emu.SetBlocks({EmuBlock{}});
    }
    CommRTDevSetup setup;
    setup.net = net;
    setup.startThread = false;
    setup.recorder = CountedPtr<HistRecorderRT>();
    setup.flashWait = [this](int32_t ms) { waits.push_back(ms); };
    rt.reset(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
    cycle = commRTDevCycle(rt.get());
  }
  void runCycle() {
    cycle->StartWork();
    while (cycle->CycleStep()) {
    }
  }
  uint64_t stampOf(int32_t address) { return programStamp(def->getDeviceAt(def->indexOfAddress(address))); }
  RTStatus upload(int32_t address, int size) {
    program.bytes = imageOf(size);
    program.stamp = stampOf(address);
    return rt->StartProgramUpload(address, &monitor, &program);
  }
  RTStatus flash(int32_t address, const Bytes& blob) {
    return rt->StartDeviceFlash(address, &monitor, blob.data(), static_cast<int32_t>(blob.size()));
  }
  bool ready(int32_t address) {
    DefCord c;
    def->getDeviceAt(def->indexOfAddress(address))->getCord(c);
    bool on = false;
    rt->IsDevDataReady(c, on);
    return on;
  }
};

// The emulated devices answer straight from the scripted net: every frame
// of every cycle is counted, without line timing.
class CommJobsTest : public ::testing::Test, public JobComm {
 protected:
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
  void TearDown() override {
    rt.reset();
    qvNet::SetRequestPauseMs(20);
  }
  // A new comm (the old one goes with its net) on new devices.
  void make(const std::vector<int32_t>& addresses) {
    rt.reset();
    def.reset();
    seen = 0;
    monitor.Reset();
    emus = std::make_unique<EmuDeviceSet>();
    net = new FakeQvNet;
    EmuDeviceSet* devices = emus.get();
    net->SetResponder([devices](uint8_t address, const Bytes& pdu) {
      Bytes reply;
      devices->Serve(address, pdu.data(), static_cast<int>(pdu.size()), reply);
      return reply;
    });
    JobComm::make(addresses, net, *emus);
  }
  EmuDevice* emu(int32_t address) { return emus->Find(static_cast<uint8_t>(address)); }
  // The command bytes of the function-70 requests to the address since the
  // last call.
  Bytes commandsTo(int32_t address) {
    Bytes out;
    const auto sent = net->Requests();
    for (size_t i = seen; i < sent.size(); ++i) {
      if (sent[i].address == address && sent[i].pdu.size() > 1 && sent[i].pdu[0] == 0x46) {
        out.push_back(sent[i].pdu[1]);
      }
    }
    seen = sent.size();
    return out;
  }
  static int count(const Bytes& commands, uint8_t command) {
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
  }

  std::unique_ptr<EmuDeviceSet> emus;
  FakeQvNet* net = nullptr;  // the comm's
  size_t seen = 0;
};

TEST_F(CommJobsTest, ShortImageGoesAsThreePagesThenTheIdentification) {
  make({5, 6});
  emu(5)->SetStamp(kOldProgram);
  emu(5)->SetUploadStamp(stampOf(5));
  ASSERT_TRUE(upload(5, 130).IsOk());
  runCycle();
  std::vector<size_t> lengths;
  Bytes after;
  for (const auto& r : net->Requests()) {
    if (r.address != 5) continue;
    if (r.pdu[1] == kUploadCmd) lengths.push_back(r.pdu.size() - 5);
    else if (!lengths.empty()) after.push_back(r.pdu[1]);
  }
  EXPECT_EQ(lengths, (std::vector<size_t>{64, 64, 2}));
  EXPECT_EQ(after, Bytes{kIdentCmd});
  EXPECT_EQ(emu(5)->Program(), program.bytes);
  EXPECT_EQ(monitor.Completes(), 1);
  EXPECT_EQ(monitor.Progressed(), (std::vector<RecordingMonitor::Pair>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_TRUE(ready(5));
}

TEST_F(CommJobsTest, PagesPerCycleAndTheCycleThatFinishes) {
  struct Case {
    int bytes;
    std::vector<int> pages;  // per cycle
    int finishedIn;          // the cycle whose upload step identifies
  };
  for (const Case& c : {Case{2000, {20, 12}, 2}, Case{45 * 64, {20, 20, 5}, 3}, Case{40 * 64, {20, 20, 0}, 3}}) {
    SCOPED_TRACE(c.bytes);
    make({5, 6});
    runCycle();  // identified
    commandsTo(5);
    ASSERT_TRUE(upload(5, c.bytes).IsOk());
    for (size_t k = 0; k < c.pages.size(); ++k) {
      runCycle();
      const Bytes sent = commandsTo(5);
      EXPECT_EQ(count(sent, kUploadCmd), c.pages[k]) << k;
      EXPECT_EQ(count(sent, kIdentCmd), static_cast<int>(k) + 1 == c.finishedIn ? 1 : 0) << k;
    }
    EXPECT_EQ(monitor.Completes(), 1);
    EXPECT_EQ(emu(5)->Program(), program.bytes);
  }
}

TEST_F(CommJobsTest, TheUploadedDeviceIsBusyItsNeighbourIsNotAndSuccessClearsItsErrors) {
  make({5, 6});
  runCycle();  // both identified and scanned
  ASSERT_TRUE(ready(5));
  ASSERT_TRUE(upload(5, 80 * 64).IsOk());
  LogCapture log;
  runCycle();
  DefCord five, six;
  def->getDeviceAt(0)->getCord(five);
  def->getDeviceAt(1)->getCord(six);
  five.level = six.level = 4;
  std::strcpy(five.blockName, "Value");
  std::strcpy(six.blockName, "Value");
  const RTStatus busy = rt->SetBlkValue(five, 2.5f);
  EXPECT_NE(std::string(busy.text).find("Busy uploading program or flashing firmware"), std::string::npos)
      << busy.text;
  EXPECT_TRUE(rt->SetBlkValue(six, 2.5f).IsOk());
  EXPECT_EQ(emu(6)->Value(0), 2.5f);
  for (int k = 0; k < 3; ++k) runCycle();  // the scans of 5 fail until it is suspended
  EXPECT_FALSE(ready(5));
  EXPECT_TRUE(ready(6));
  EXPECT_EQ(count(commandsTo(6), kScanCmd), 5);
  runCycle();  // identification; the device runs its definition's program
  EXPECT_EQ(monitor.Completes(), 1);
  EXPECT_TRUE(ready(5));
  EXPECT_TRUE(log->WaitFor("START UPLOAD"));
  EXPECT_TRUE(log->WaitFor("DONE UPLOAD"));
  EXPECT_TRUE(rt->SetBlkValue(five, 4.0f).IsOk());
}

TEST_F(CommJobsTest, OneJobAtATime) {
  make({5, 6});
  ASSERT_TRUE(upload(5, 4000).IsOk());
  const RTStatus again = upload(6, 100);
  EXPECT_EQ(again.code, kRtJobRunning);
  EXPECT_STREQ(again.text, "Device upload already in progress.");
  const RTStatus flash = this->flash(6, Bytes{1, 2, 3});
  EXPECT_EQ(flash.code, kRtJobRunning);
  EXPECT_STREQ(flash.text, "Device flashing already in progress.");
  for (int k = 0; k < 5 && monitor.Completes() == 0; ++k) runCycle();
  EXPECT_EQ(monitor.Completes(), 1);
  TempFolder folder;
  EXPECT_TRUE(this->flash(6, flashBlobOf(folder, hexFor(Bytes(256, 0x11)))).IsOk());
  EXPECT_EQ(upload(5, 100).text, std::string("Device upload already in progress."));
}

TEST_F(CommJobsTest, AFailedPageEndsTheUploadOnceAndFreesTheLine) {
  make({5, 6});
  emu(5)->RefuseUploadPage(3);
  runCycle();  // identified
  commandsTo(5);
  ASSERT_TRUE(upload(5, 10 * 64).IsOk());
  LogCapture log;
  runCycle();
  runCycle();
  ASSERT_EQ(monitor.Errors().size(), 1u);
  EXPECT_EQ(monitor.ErrorAt()[0], (RecordingMonitor::Pair{3, 10}));
  EXPECT_EQ(monitor.Completes(), 0);
  const Bytes sent = commandsTo(5);
  EXPECT_EQ(count(sent, kUploadCmd), 4);
  // Before the job in the first cycle, and again in the second.
  EXPECT_EQ(count(sent, kScanCmd), 2);
  EXPECT_TRUE(log->WaitFor("START UPLOAD"));
  EXPECT_FALSE(log->Contains("DONE UPLOAD"));
}

TEST_F(CommJobsTest, TheIdentificationAnsweredOnlyTheSecondTimeCompletes) {
  make({5, 6});
  ASSERT_TRUE(upload(5, 20 * 64).IsOk());
  runCycle();
  EXPECT_EQ(count(commandsTo(5), kUploadCmd), 20);
  emu(5)->FailNext(4);  // the next request to 5 is the identification
  runCycle();
  EXPECT_EQ(count(commandsTo(5), kIdentCmd), 2);
  EXPECT_EQ(monitor.Completes(), 1);
  EXPECT_TRUE(monitor.Errors().empty());
}

TEST_F(CommJobsTest, ADeviceStillRunningItsOldProgramIsNotMarkedSynced) {
  make({5, 6});
  emu(5)->SetStamp(kOldProgram);  // and it keeps it
  runCycle();
  ASSERT_FALSE(ready(5));
  ASSERT_TRUE(upload(5, 64).IsOk());
  runCycle();
  EXPECT_EQ(monitor.Errors(), std::vector<std::string>{"program not accepted"});
  EXPECT_FALSE(ready(5));
}

TEST_F(CommJobsTest, CancelEndsTheUploadAtItsNextStepAndTheDeviceIsScannedAgain) {
  make({5, 6});
  ASSERT_TRUE(upload(5, 4000).IsOk());
  runCycle();
  commandsTo(5);
  EXPECT_TRUE(rt->CancelFlash().IsOk());
  runCycle();
  const Bytes sent = commandsTo(5);
  EXPECT_EQ(count(sent, kUploadCmd), 0);
  ASSERT_EQ(monitor.Errors(), std::vector<std::string>{"Cancelled"});
  EXPECT_EQ(monitor.ErrorAt()[0], (RecordingMonitor::Pair{20, 63}));
  runCycle();
  EXPECT_EQ(count(commandsTo(5), kScanCmd), 1);
}

TEST_F(CommJobsTest, ACancelWithNoJobDoesNotEndTheNextOne) {
  make({5, 6});
  EXPECT_TRUE(rt->CancelFlash().IsOk());
  ASSERT_TRUE(upload(5, 64).IsOk());
  runCycle();
  EXPECT_EQ(monitor.Completes(), 1);
}

TEST_F(CommJobsTest, AFlashOf128PagesTakes129StepsAndTheLogSaysSo) {
  make({5, 7});
  TempFolder folder;
  const Bytes image = firmware();
  LogCapture log;
  ASSERT_TRUE(flash(7, flashBlobOf(folder, hexFor(image))).IsOk());
  int cycles = 0;
  while (monitor.Completes() == 0 && monitor.Errors().empty() && cycles < 20) {
    runCycle();
    ++cycles;
  }
  EXPECT_EQ(cycles, 7);  // 20 steps a cycle: 129 steps
  EXPECT_EQ(monitor.Completes(), 1);
  EXPECT_EQ(monitor.Progressed().size(), 128u);
  const Bytes flashed = emu(7)->Flash();
  EXPECT_EQ(Bytes(flashed.begin(), flashed.begin() + 0x4000), image);
  EXPECT_EQ(emu(7)->Log().flashWrites, 128 - 43);
  EXPECT_EQ(emu(7)->Log().flashEnds, 1);
  EXPECT_EQ(waits, std::vector<int32_t>{3000});
  EXPECT_TRUE(log->WaitFor("START Flash dev(7)"));
  EXPECT_TRUE(log->WaitFor("DONE Flash"));
  EXPECT_FALSE(emu(7)->InBootLoader());
}

TEST_F(CommJobsTest, FourFlashFailuresInARowAreRetriedAFifthEndsTheJob) {
  make({5, 7});
  TempFolder folder;
  const Bytes blob = flashBlobOf(folder, hexFor(firmware()));
  emu(7)->FailFlashWrite(2, 4, 4);
  ASSERT_TRUE(flash(7, blob).IsOk());
  for (int k = 0; k < 30 && monitor.Completes() == 0; ++k) runCycle();
  EXPECT_EQ(monitor.Completes(), 1);
  EXPECT_TRUE(monitor.Errors().empty());

  monitor.Reset();
  LogCapture log;
  emu(7)->FailFlashWrite(2, 4, 5);
  ASSERT_TRUE(flash(7, blob).IsOk());
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(monitor.Errors().empty()) << k;
    runCycle();
  }
  ASSERT_EQ(monitor.Errors(), std::vector<std::string>{"SendProgPage Error: ExceptionCode:4"});
  EXPECT_EQ(monitor.ErrorAt()[0], (RecordingMonitor::Pair{2, 128}));
  EXPECT_TRUE(log->WaitFor("START Flash dev(7)"));
  EXPECT_FALSE(log->Contains("DONE Flash"));
  // The line is free again.
  std::unique_ptr<MBResult> r(rt->DoTransaction(7, Bytes{0x46, 0x0C}.data(), 2, true));
  EXPECT_EQ(r->GetState(), 1);
}

TEST_F(CommJobsTest, AFlashOfAnUnloadedImageIsRefusedBeforeItStarts) {
  make({5, 7});
  TempFolder folder;
  const RTStatus s = flash(7, flashBlobOf(folder, ":0100000001FE\n:zz\n"));
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "Hex file is corrupt, can't interpret line 2");
  runCycle();
  EXPECT_EQ(emu(7)->Log().ispEntries, 0);
  EXPECT_TRUE(upload(5, 64).IsOk());  // nothing runs
}

// ---- over the emulated line

class CommJobsLineTest : public RtuLineTest, public JobComm {
 protected:
  void SetUp() override {
    RtuLineTest::SetUp();
    qvNet::SetRequestPauseMs(0);
  }
  void TearDown() override {
    rt.reset();
    qvNet::SetRequestPauseMs(20);
  }
  void makeOnLine(const std::vector<int32_t>& addresses) {
    def = commOf(addresses);
    def->getPortDef()->serialPort()->setPortName(line_.path().c_str());
    def->getPortDef()->serialPort()->setBaudRate(115200);
    def->getPortDef()->serialPort()->setTimeOut(300);
    make(addresses, nullptr, line_.Devices());
  }
  void runUntilEnded(int most = 40) {
    for (int k = 0; k < most && monitor.Completes() == 0 && monitor.Errors().empty(); ++k) runCycle();
  }
  // Scan requests to the address on the line since the last clear.
  int scansOf(int32_t address) {
    int n = 0;
    for (const auto& f : line_.Requests()) n += f.size() > 2 && f[0] == address && f[1] == 0x46 && f[2] == kScanCmd;
    return n;
  }
};

TEST_F(CommJobsLineTest, AWholeUploadReachesTheProgramStore) {
  makeOnLine({5, 6});
  EmuDevice* five = line_.Devices().Find(5);
  five->SetStamp(kOldProgram);
  five->SetUploadStamp(stampOf(5));
  LogCapture log;
  ASSERT_TRUE(upload(5, 3000).IsOk());
  runUntilEnded();
  EXPECT_EQ(monitor.Completes(), 1);
  EXPECT_EQ(five->Program(), program.bytes);
  EXPECT_EQ(five->Log().programs, 1);
  EXPECT_TRUE(ready(5));
  EXPECT_TRUE(log->WaitFor("START UPLOAD"));
  EXPECT_TRUE(log->WaitFor("DONE UPLOAD"));
}

TEST_F(CommJobsLineTest, AWholeFlashFromAnObjcopyHexFile) {
  FakeClock clock;
  makeOnLine({5, 6});
  const Bytes image = firmware();
  const std::string hex = objcopyHex(folder_, image);
  if (hex.empty()) GTEST_SKIP() << "objcopy is not installed";
  LogCapture log;
  ASSERT_TRUE(flash(6, flashBlobOfFile(hex)).IsOk());
  runUntilEnded();
  EXPECT_EQ(monitor.Completes(), 1);
  const Bytes flashed = line_.Devices().Find(6)->Flash();
  EXPECT_EQ(Bytes(flashed.begin(), flashed.begin() + 0x4000), image);
  EXPECT_TRUE(std::all_of(flashed.begin() + 0x4000, flashed.end(), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_TRUE(log->WaitFor("START Flash dev(6)"));
  EXPECT_TRUE(log->WaitFor("DONE Flash"));
  // Out of the boot loader, the device is scanned again once the scans
  // that failed while the line was the job's have rested.
  clock.AdvanceMs(61000);
  line_.ClearRequests();
  runCycle();
  EXPECT_EQ(scansOf(6), 1);
}

// gpasm's file of a PIC18F8722 program through the comm's job on the line:
// the program's pages reach the device's flash byte for byte and nothing
// else is written there; its ID, configuration and EEPROM records never go
// out. The file of those records alone is refused before the device hears
// of it.
TEST_F(CommJobsLineTest, AGpasmFileFlashesItsProgramAlone) {
  if (!haveGpasm()) GTEST_SKIP() << "gpasm (gputils) is not installed";
  makeOnLine({5, 6});
  const std::string program = gpasmHex(folder_.path(), "fw", kPic18Program);
  const std::string beside = gpasmHex(folder_.path(), "config", kPic18ConfigOnly);
  ASSERT_FALSE(program.empty());
  ASSERT_FALSE(beside.empty());
  EmuDevice* six = line_.Devices().Find(6);
  LogCapture log;
  ASSERT_TRUE(flash(6, flashBlobOfFile(program)).IsOk());
  runUntilEnded();
  EXPECT_EQ(monitor.Completes(), 1);
  EXPECT_TRUE(monitor.Errors().empty());
  EXPECT_EQ(six->Flash(), pic18ProgramFlash());
  EXPECT_EQ(six->Log().flashWrites, 5);  // pages 0, 2, 3, 4 and 16; the rest are blank
  EXPECT_EQ(six->Log().flashEnds, 1);
  EXPECT_TRUE(log->WaitFor("DONE Flash"));

  monitor.Reset();
  const RTStatus s = flash(6, flashBlobOfFile(beside));
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "Hex file holds no program data for the device");
  runCycle();
  EXPECT_EQ(six->Log().ispEntries, 1);
  EXPECT_EQ(six->Log().erases, 1);
  EXPECT_EQ(six->Flash(), pic18ProgramFlash());
}

// What editors and older tools add to a HEX file - a blank line, a line of
// blanks, a Ctrl-Z at its end, a byte-order mark at its start - each beside
// gpasm's file of a PIC18 program, through the comm's job on the line: the
// program reaches the device's flash byte for byte each time.
TEST_F(CommJobsLineTest, HarmlessLinesBesideAGpasmFileFlashByteForByte) {
  if (!haveGpasm()) GTEST_SKIP() << "gpasm (gputils) is not installed";
  makeOnLine({5, 6});
  const std::string program = gpasmHex(folder_.path(), "gpasm", kPic18Program);
  ASSERT_FALSE(program.empty());
  std::ifstream in(program, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t second = text.find('\n') + 1;
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"a blank line", text.substr(0, second) + "\n" + text.substr(second)},
      {"a line of blanks", text.substr(0, second) + "  \t\r\n" + text.substr(second)},
      {"a trailing Ctrl-Z", text + "\x1A"},
      {"a leading byte-order mark", "\xEF\xBB\xBF" + text},
  };
  EmuDevice* six = line_.Devices().Find(6);
  int flashed = 0;
  for (const auto& c : cases) {
    monitor.Reset();
    const RTStatus s = flash(6, flashBlobOf(folder_, c.file));
    ASSERT_TRUE(s.IsOk()) << c.what << ": " << s.text;
    runUntilEnded();
    EXPECT_EQ(monitor.Completes(), 1) << c.what;
    EXPECT_EQ(six->Log().erases, ++flashed) << c.what;
    EXPECT_EQ(six->Flash(), pic18ProgramFlash()) << c.what;
  }
}

TEST_F(CommJobsLineTest, ACancelledFlashFreesTheLineForTheDevice) {
  makeOnLine({5, 6});
  LogCapture log;
  ASSERT_TRUE(flash(6, flashBlobOf(folder_, hexFor(firmware()))).IsOk());
  runCycle();
  EXPECT_TRUE(line_.Devices().Find(6)->InBootLoader());
  ASSERT_TRUE(rt->CancelFlash().IsOk());
  line_.ClearRequests();
  runCycle();
  ASSERT_EQ(monitor.Errors(), std::vector<std::string>{"Cancelled"});
  EXPECT_EQ(monitor.ErrorAt()[0], (RecordingMonitor::Pair{20, 128}));
  EXPECT_EQ(line_.Devices().Find(6)->Log().flashWrites, 13);  // 7 of the 20 pages were erased
  EXPECT_TRUE(log->WaitFor("START Flash dev(6)"));
  EXPECT_FALSE(log->Contains("DONE Flash"));
  line_.ClearRequests();
  runCycle();
  EXPECT_EQ(scansOf(6), 1);
}

TEST_F(CommJobsLineTest, AFlashPageFailingFiveTimesEndsTheJobWithItsText) {
  makeOnLine({5, 6});
  line_.Devices().Find(6)->FailFlashWrite(3, 3, 5);
  ASSERT_TRUE(flash(6, flashBlobOf(folder_, hexFor(firmware()))).IsOk());
  runUntilEnded();
  ASSERT_EQ(monitor.Errors(), std::vector<std::string>{"SendProgPage Error: ExceptionCode:3"});
  EXPECT_EQ(monitor.ErrorAt()[0], (RecordingMonitor::Pair{3, 128}));
}

// The comm's own scanner thread runs the upload; the monitor hears it on
// that thread.
TEST_F(CommJobsLineTest, TheScannerThreadRunsTheUpload) {
  def = commOf({5, 6});
  def->getPortDef()->serialPort()->setPortName(line_.path().c_str());
  def->getPortDef()->serialPort()->setBaudRate(115200);
  for (int32_t a : {5, 6}) {
    EmuDevice& emu = line_.Devices().Add(static_cast<uint8_t>(a));
    emu.SetStamp(stampOf(a));
    emu.SetBlocks({EmuBlock{}});
  }
  CommRTDevSetup setup;
  setup.recorder = CountedPtr<HistRecorderRT>();
  rt.reset(newCommRTDevWith(def.get(), nullptr, 5.0, setup));
  ASSERT_TRUE(upload(5, 1500).IsOk());
  ASSERT_TRUE(monitor.WaitEnd());
  EXPECT_EQ(monitor.Completes(), 1);
  EXPECT_EQ(line_.Devices().Find(5)->Program(), program.bytes);
  EXPECT_TRUE(rt->StopScanning());
}

}  // namespace

// The hostile set through the comm's job on the line: what the reader
// refuses is refused at the start, before the device hears of it; the
// images past 64 KB are the job's to write (it numbers its pages) and,
// like the gpasm program, land where their records put them.
TEST_F(CommJobsLineTest, TheHostileSetIsRefusedBeforeTheDeviceHearsOfIt) {
  makeOnLine({5, 6});
  EmuDevice* six = line_.Devices().Find(6);
  int taken = 0;
  for (const HostileHexFile& f : hostileHexFiles()) {
    monitor.Reset();
    line_.ClearRequests();
    const RTStatus s = flash(6, flashBlobOf(folder_, f.text));
    if (!f.reader.empty()) {
      EXPECT_EQ(s.code, kRtNotFound) << f.what;
      EXPECT_EQ(std::string(s.text), f.reader) << f.what;
      runCycle();
      EXPECT_EQ(six->Log().ispEntries, taken) << f.what;  // none for this file
      continue;
    }
    ASSERT_TRUE(s.IsOk()) << f.what << ": " << s.text;
    ++taken;
    runUntilEnded(80);
    EXPECT_EQ(monitor.Completes(), 1) << f.what;
    const Bytes flashed = six->Flash();
    EXPECT_EQ(Bytes(flashed.begin() + f.lands, flashed.begin() + f.lands + static_cast<ptrdiff_t>(f.data.size())),
              f.data)
        << f.what;
  }
  EXPECT_EQ(six->Log().erases, taken);
}
