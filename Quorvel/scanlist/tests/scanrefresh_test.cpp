// A line's state from the device's answers, over a fake runtime.
#include <gtest/gtest.h>

#include <string>

#include "Quorvel/scanlist/scanrefresh.h"
#include "Quorvel/scanlist/tests/scanfixture.h"
#include "model/commportdef.h"
#include "model/controllerrt.h"
#include "qvtoolslib/logrecord.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/msgmgr.h"
#include "runtime/ctrlrtlocal.h"
#include "runtime/devcommands.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/tempfolder.h"

namespace {

RTStatus statusOf(int32_t code, const char* text) {
  RTStatus s;
  s.Set(code, text);
  return s;
}

// Answers every address alike, as the test sets it.
class ScanAnswers : public FakeControllerRT {
 public:
  // Plays three outcomes. A status that is not OK leaves no result at all, an empty reply gives a
  // result with the set state and text, and a filled reply gives a complete result with that PDU.
  // The request is stored before the status is looked at, so a test can check it after a refused
  // call too.
  RTStatus CommMBTransaction(DefCord, int32_t, const uint8_t* pdu, int32_t length, MBResult*& out, bool) override {
    request.assign(pdu, pdu + length);
    if (!mbStatus.IsOk())
      out = nullptr;
    else
      out = reply.empty() ? newMBResultError(mbText.c_str(), mbState) : newScriptedResult(kMBComplete, reply, "");
    return mbStatus;
  }
  RTStatus CommScanIdent(DefCord cord, int32_t, DeviceIdentRecord& out) override {
    ++identCalls;
    identCord = cord;
    // The caller's record is written only on success, so after a failed scan it holds whatever the
    // caller had put there.
    if (identStatus.IsOk()) out = ident;
    return identStatus;
  }
  RTStatus DevGetStatus(DefCord, bool& ready) override {
    // The flag is set even when the status is an error, which lets a test check that the error
    // outweighs a device reported as scanned.
    ready = scanned;
    return devStatus;
  }
  // With these defaults a device answers the probe, identifies itself and is not being scanned, so
  // a test sets only what should differ.
  RTStatus mbStatus = rtStatusOk;
  int32_t mbState = kMBComplete;
  std::string mbText;
  std::vector<uint8_t> reply;  // a complete reply with this PDU
  RTStatus identStatus = rtStatusOk;
  DeviceIdentRecord ident;
  RTStatus devStatus = rtStatusOk;
  bool scanned = false;
  int identCalls = 0;
  DefCord identCord;
  std::vector<uint8_t> request;
};

class RefreshLine : public ScanFixture {
 protected:
  void SetUp() override {
    // The test framework calls only the overriding SetUp, so the base's has to be called here.
    ScanFixture::SetUp();
    comm->getCord(commCord);
  }
  // The ident of a device that runs the program of the project device.
  DeviceIdentRecord identOf(int32_t address) {
    DeviceIdentRecord ident;
    uint8_t stamp[16] = {};
    // The address must belong to a project device, because the index found goes straight into the
    // lookup and the result is used unchecked.
    comm->getDeviceAt(comm->indexOfAddress(address))->getStamp(stamp);
    // The ident carries only part of the sixteen-byte stamp, so the project's stamp is reduced the
    // same way before the two can match.
    ident.stamp = stampHalf(stamp, 1);
    ident.model = 15;
    return ident;
  }
  DefCord commCord;
  ScanAnswers rt;
  MsgBase log{"ScanList", 0};
};

TEST_F(RefreshLine, States) {
  addDevice(17, "Stat", 5);
  addDevice(21, "Meter", 6);
  // The cases follow the order in which a line is decided: an answer to the probe, a device in the
  // project, the same program, and then the runtime's own view of the device. A line that fails
  // one of the later steps stays at on-line.
  struct Case {
    const char* what;
    int32_t address;
    RTStatus mb;
    int32_t mbState;
    bool sameProgram;
    RTStatus dev;
    bool scanned;
    int32_t status;
  } cases[] = {
      {"no answer", 5, statusOf(kRtDeviceComm, "Time-out"), kMBComplete, true, rtStatusOk, false, kScanNotConnected},
      {"timed out", 5, rtStatusOk, kMBTimeOut, true, rtStatusOk, false, kScanNotConnected},
      {"not in the project", 9, rtStatusOk, kMBComplete, true, rtStatusOk, false, kScanOnLine},
      {"other program", 5, rtStatusOk, kMBComplete, false, rtStatusOk, false, kScanOnLine},
      {"in sync", 5, rtStatusOk, kMBComplete, true, rtStatusOk, false, kScanInSync},
      {"scanned", 5, rtStatusOk, kMBComplete, true, rtStatusOk, true, kScanOnScan},
      {"runtime out of sync", 5, rtStatusOk, kMBComplete, true, statusOf(kRtDeviceNotSynced, "x"), true, kScanOnLine},
      {"generic device", 6, rtStatusOk, kMBComplete, true, rtStatusOk, false, kScanOnLine},
  };
  for (const Case& c : cases) {
    // Silence can show up in two ways, as a failed call or as a successful call whose result is a
    // time-out. Both must end as not connected.
    rt.mbStatus = c.mb;
    rt.mbState = c.mbState;
    rt.ident = identOf(5);
    // The ident is that of device 5 in every case, also for addresses 6 and 9. Adding one to the
    // stamp is enough to make the program a different one.
    if (!c.sameProgram) rt.ident.stamp += 1;
    rt.devStatus = c.dev;
    rt.scanned = c.scanned;
    ScanList lines = rangeScanLines(comm, std::to_string(c.address).c_str());
    // The return value says whether the batch may go on, not whether the device answered, so it is
    // true even for a silent device.
    EXPECT_TRUE(refreshLine(&rt, commCord, comm, lines[0], log)) << c.what;
    EXPECT_EQ(lines[0].status, c.status) << c.what;
  }
  // The probe's PDU in Modbus terms: function 3 reads holding registers, 0 and 100 are the high
  // and low byte of the start address, and 0 and 1 ask for one register.
  EXPECT_EQ(rt.request, std::vector<uint8_t>({3, 0, 100, 0, 1}));
}

// A port that does not open reads "N/C" with the transport's text; a
// device that is silent reads "N/C" alone.
TEST_F(RefreshLine, APortThatDoesNotOpenIsToldFromASilentDevice) {
  addDevice(17, "Stat", 5);
  // The call itself still succeeds here. Only the state in the result tells that nothing was sent,
  // and that state makes the text worth keeping on the line.
  rt.mbState = kMBNotSent;
  rt.mbText = "COMM TX error (No such file or directory)";
  ScanList lines = rangeScanLines(comm, "5");
  EXPECT_TRUE(refreshLine(&rt, commCord, comm, lines[0], log));
  EXPECT_EQ(lines[0].status, kScanNotConnected);
  EXPECT_EQ(lines[0].portError, "COMM TX error (No such file or directory)");
  EXPECT_NE(lineText(comm, lines[0]).find("\tN/C (COMM TX error (No such file or directory)) \t"), std::string::npos)
      << lineText(comm, lines[0]);

  rt.mbState = kMBTimeOut;
  rt.mbText = "Time-out";
  // Refreshes the same line again, so the earlier port error must be cleared and not only left
  // unset.
  EXPECT_TRUE(refreshLine(&rt, commCord, comm, lines[0], log));
  EXPECT_EQ(lines[0].portError, "");
  EXPECT_NE(lineText(comm, lines[0]).find("\tN/C \t"), std::string::npos) << lineText(comm, lines[0]);
}

TEST_F(RefreshLine, GenericDeviceHasNoIdentScan) {
  addDevice(21, "Meter", 6);
  // The ident scan is set to fail, so a line that did ask for it would end as not connected. The
  // call count of 0 confirms that it was not asked.
  rt.identStatus = statusOf(kRtDeviceComm, "No ident");
  ScanList lines = projectScanLines(comm);
  EXPECT_TRUE(refreshLine(&rt, commCord, comm, lines[0], log));
  EXPECT_EQ(lines[0].status, kScanOnLine);
  EXPECT_EQ(rt.identCalls, 0);
}

TEST_F(RefreshLine, FailedIdentScanIsLogged) {
  LogCapture capture;
  addDevice(17, "Stat", 5);
  rt.identStatus = statusOf(kRtDeviceComm, "No ident");
  ScanList lines = projectScanLines(comm);
  EXPECT_FALSE(lines[0].identified);
  rt.identStatus = rtStatusOk;
  rt.ident = identOf(5);
  // A successful refresh comes first, so that the failure below has an identification to take
  // away.
  EXPECT_TRUE(refreshLine(&rt, commCord, comm, lines[0], log));
  EXPECT_TRUE(lines[0].identified);
  rt.identStatus = statusOf(kRtDeviceComm, "No ident");
  EXPECT_TRUE(refreshLine(&rt, commCord, comm, lines[0], log));
  // The probe was still answered here. The failed ident scan alone turns the line to not
  // connected, while the batch goes on.
  EXPECT_EQ(lines[0].status, kScanNotConnected);
  EXPECT_FALSE(lines[0].identified) << "an identification that failed is none";
  EXPECT_TRUE(capture->WaitFor("Dev(5) Scan err(No ident)."));
  // The refresh is given the comm's cord but asks for the ident with a cord at device level that
  // carries the line's address.
  EXPECT_EQ(rt.identCord.level, kCordDevice);
  EXPECT_EQ(rt.identCord.deviceAddress, 5);
}

TEST_F(RefreshLine, CommOutOfSyncEndsTheBatch) {
  LogCapture capture;
  rt.identStatus = statusOf(kRtCommNotSynced, "Comm out of sync");
  ScanList lines = rangeScanLines(comm, "4");
  // This ident error concerns the whole comm and not one device, so the refresh returns false to
  // stop the batch. The line keeps the on-line state its answered probe earned, and no device
  // error is logged.
  EXPECT_FALSE(refreshLine(&rt, commCord, comm, lines[0], log));
  EXPECT_EQ(lines[0].status, kScanOnLine);
  // Records arrive in order: once a later one is there, none was logged.
  log.Log(kLogW1, "after the scan");
  ASSERT_TRUE(capture->WaitFor("after the scan"));
  EXPECT_FALSE(capture->Contains("Scan err"));
}

// The probe through the runtime, as the scan list and the Modbus device
// pane run it: a refusal of the runtime comes back with its own code (the
// re-synchronisation needs it), an exception is a device that answered.
TEST_F(RefreshLine, ProbeThroughTheRuntime) {
  struct Case {
    const char* what;
    RTStatus mb;
    // A normal reply repeats function 3, then gives the byte count 2 and the value 7. In an
    // exception reply the function has its high bit set, 3 + 0x80 = 0x83, and the exception code
    // follows.
    std::vector<uint8_t> reply;
    int32_t code;
    int32_t state;
    bool refused;
    const char* text;
  } cases[] = {
      {"comm out of sync", statusOf(kRtCommNotSynced, "Comm out of sync"), {}, kRtCommNotSynced, 0, false,
       "Comm out of sync"},
      {"the register", rtStatusOk, {0x03, 0x02, 0x00, 0x07}, kRtOk, kMBComplete, false, ""},
      {"an exception", rtStatusOk, {0x83, 0x02}, kRtOk, kMBComplete, true,
       "MB READ_HOLDING_REG Exception:ILLEGAL DATA ADDRESS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt.mbStatus = c.mb;
    rt.reply = c.reply;
    DeviceProbe probe;
    const RTStatus status = probeDevice(&rt, commCord, 5, probe);
    EXPECT_EQ(status.code, c.code);
    // An exception still counts as a complete exchange, so only the refused flag and the text set
    // it apart from a register that was read. When the runtime refuses the call there is no
    // result, and the state stays 0.
    EXPECT_EQ(probe.state, c.state);
    EXPECT_EQ(probe.refused, c.refused);
    EXPECT_EQ(probe.text, c.text);
    EXPECT_EQ(rt.request, std::vector<uint8_t>({3, 0, 100, 0, 1}));
  }
}

}  // namespace

// A comm switched to "Simulated" has no line: its devices run in the local
// runtime. Scanning it finds them running the project's program, as the
// program pane does in Run mode, instead of "N/C" for every device.
TEST(RefreshSimulatedLine, DevicesOfASimulatedCommAreInSync) {
  // Declared first and therefore destroyed last, after the runtime and the controller definition.
  ScratchFolder scratch("qvscansim");
  CountedPtr<ControllerDef> node(newControllerDef(CT_LOCAL, 1, "DefaultController"));
  CommDef* comm = node->getCommAt(node->addComm(CountedPtr<CommDef>(newCommDef(0, 0, "comm")), -1));
  ASSERT_NE(comm, nullptr);
  comm->getPortDef()->setPortKind(PK_SIMULATED);
  comm->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(19, "IO", 1, 0)), -1);
  comm->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(19, "IO", 2, 0)), -1);
  // The runtime is created from the node only after the port kind and both devices are set, so it
  // starts with the same programs that the scan compares against.
  CountedPtr<ControllerRTLocal> rt(CreateControllerRTLocal(node.get()));
  DefCord commCord;
  comm->getCord(commCord);
  MsgBase log{"ScanList", 0};
  ScanList lines = projectScanLines(comm);
  ASSERT_EQ(lines.size(), 2u);
  for (ScanListEntry& line : lines) {
    EXPECT_TRUE(refreshLine(rt.get(), commCord, comm, line, log));
    // Either state means that the device runs the project's program. They differ only in whether
    // the runtime already reports it as scanned, which this test leaves open.
    EXPECT_TRUE(line.status == kScanInSync || line.status == kScanOnScan)
        << "device " << line.address << ": " << scanStatusText(line.status);
  }
  rt->Reset();
}
