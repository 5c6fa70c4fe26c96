// The scan list in the real main window: over emulated controllers on a
// pseudo-terminal behind the local runtime's serial comm, and behind a
// Modbus/TCP gateway; the road from Scan Project Devices through Select All
// and "Sync\nProgram" to devices that run the project's programs. And the
// lines after their device, or the whole project, is gone.
#include <QTest>
#include <chrono>
#include <thread>

#include "Quorvel/commpane/commpane.h"
#include "Quorvel/commpane/commpane_ids.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "mainform/mainform.h"
#include "forms_src/form_listview.h"
#include "main_fixture.h"
#include "Quorvel/tests/scanpane_fixture.h"
#include "model/commportdef.h"
#include "model/devmodels.h"
#include "qvtoolslib/bytes.h"
#include "runtime/factory/localrtfactory.h"
#include "runtime/qvnet.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/p1/emugateway.h"
#include "testing/p1/emuline.h"

namespace {

constexpr const char* kP1Comm = "p1";
constexpr int32_t kP1Type = 14;

struct P1Spec {
  int32_t type;
  const char* name;
  int32_t address;
  int32_t scanMode;
};

uint64_t p1ProgramStamp(DeviceDef* d) {
  uint8_t s[16];
  d->getStamp(s);
  return loadLE64(s + 8);
}

// The default controller with the comm "p1": a serial line on the port
// named, or (tcpPort > 0) a Modbus/TCP gateway on the loopback.
void writeP1Project(const std::string& path, const std::string& port, int tcpPort, std::initializer_list<P1Spec> devs) {
  installProject();
  ControllerDef* node = theProject->getDefaultController();
  CountedPtr<CommDef> comm(newCommDef(tcpPort > 0 ? PK_MBGATEWAY : PK_SERIAL, 0, kP1Comm));
  if (tcpPort > 0) {
    comm->getPortDef()->mbGateway()->setHost("127.0.0.1");
    comm->getPortDef()->mbGateway()->setTcpPort(tcpPort);
  } else {
    comm->getPortDef()->serialPort()->setPortName(port.c_str());
    comm->getPortDef()->serialPort()->setBaudRate(115200);
    comm->getPortDef()->serialPort()->setTimeOut(300);
  }
  for (const P1Spec& d : devs) {
    CountedPtr<DeviceDef> device(newDefaultDevice(d.type, d.name, d.address, 0));
    device->setScanMode(d.scanMode);
    comm->addDevice(device, -1);
  }
  node->addComm(comm, -1);
  const char* why = nullptr;
  ASSERT_TRUE(theProject->saveAs(path.c_str(), &why)) << (why != nullptr ? why : "");
  theProject.release();
}

class ScanPaneP1 : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    setControllerRuntimeFactory(installControllerRuntimeFactory());
    qvNet::SetRequestPauseMs(0);
  }
  // The runtime's comm lets go of the line and the gateway before they go.
  void TearDown() override {
    watch.reset();
    setMainForm(nullptr);
    Workbench::TearDown();
    qvNet::SetRequestPauseMs(20);
  }
  void open(const std::string& path) {
    start(Oem::kAllOn, path);
    setMainForm(main);  // what the program's start-up does
    pane = dynamic_cast<COMMEditorImpl*>(main->pane(kCommPane));
    ASSERT_NE(pane, nullptr);
    watch = std::make_unique<DialogWatch>();
  }
  CommDef* p1() { return commNamed("DefaultController", kP1Comm); }
  DeviceDef* device(int32_t address) { return p1()->getDeviceAt(p1()->indexOfAddress(address)); }
  void selectComm(const char* name) {
    for (int i = 0; control->NodeAt(loc({i})) != nullptr; ++i) {
      if (text(loc({i})).rfind(name, 0) == 0) {
        select(loc({i}));
        QApplication::processEvents();
        return;
      }
    }
    ADD_FAILURE() << "no comm " << name;
  }
  // A button of the pane, pressed as the user does.
  void click(int id) {
    press(pane, id);
    QApplication::processEvents();
  }
  // Types the range into its box and presses Scan Range, as the user does.
  void scanRange(const char* range) {
    QWidget* box = widgetOf(pane, IDC_CPANE_RANGE_TEXT);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClicks(box, range);
    click(IDC_CPANE_SCAN_RANGE);
  }
  std::vector<std::string> states() {
    std::vector<std::string> out;
    for (const ScanListEntry& l : pane->scanLines()) out.emplace_back(scanStatusText(l.status));
    return out;
  }
  std::string cell(int row, int column) {
    auto* list = static_cast<QTreeWidget*>(widgetOf(pane, IDC_CPANE_SCAN_LIST));
    QTreeWidgetItem* it = list->topLevelItem(row);
    return it != nullptr ? it->text(column).toStdString() : "<none>";
  }
  int image(int row) {
    return dynamic_cast<FrmListType*>(pane->Intl()->Wrapper(IDC_CPANE_SCAN_LIST))->ImageOf(row);
  }
  // Waits (on the event loop) until the runtime has scanned the device.
  bool scannedByRuntime(int32_t address) {
    for (int i = 0; i < 1000; ++i) {
      bool ready = false;
      DefCord cord = cordOf(device(address));
      RuntimeRef rt = theProject->runtimeOfCord(cord);
      if (rt && rt->DevGetStatus(cord, ready).IsOk() && ready) return true;
      QTest::qWait(10);
    }
    return false;
  }
  // Each emulated device runs the program of its project device once one
  // is uploaded.
  void uploadStampsFromProject(EmuDeviceSet& set, std::initializer_list<int32_t> addresses) {
    for (int32_t a : addresses) set.Find(static_cast<uint8_t>(a))->SetUploadStamp(p1ProgramStamp(device(a)));
  }
  EmuDevice& addEmu(EmuDeviceSet& set, int32_t address) {
    EmuDevice& emu = set.Add(static_cast<uint8_t>(address), static_cast<uint16_t>(devModelCode(kP1Type)));
    emu.SetPreConfig({static_cast<uint8_t>(kP1Type), 0, 0, 0, 0}, "");
    emu.SetTexts("OldPrj", "OldDev", "");
    return emu;
  }
  // Scan, Select All, "Sync\nProgram": both devices take the project's
  // program and read "In-Sync" when their lines are scanned again.
  void syncRoad(EmuDeviceSet& set) {
    selectComm(kP1Comm);
    click(IDC_CPANE_SCAN_PROJECT);
    EXPECT_EQ(states(), (std::vector<std::string>{"On-Line", "On-Line"}));
    EXPECT_EQ(cell(0, 2), "OldPrj ");
    uploadStampsFromProject(set, {11, 12});
    click(IDC_CPANE_SELECT_ALL);
    scanpane::FormWatch uploads(IDD_UPLOAD_MULTI, [](Form*) {});
    click(IDC_CPANE_SYNC_PROGRAM);
    EXPECT_EQ(uploads.count, 1);
    EXPECT_EQ(watch->count(IDD_ERROR_DIALOG), 0) << "no Upload Errors";
    for (int32_t a : {11, 12}) {
      EXPECT_EQ(set.Find(static_cast<uint8_t>(a))->Log().programs, 1) << a;
      DeviceIdentRecord ident;
      DefCord cord = cordOf(device(a));
      ASSERT_TRUE(theProject->runtimeOfCord(cord)->CommScanIdent(cord, a, ident).IsOk());
      EXPECT_EQ(ident.stamp, p1ProgramStamp(device(a))) << "the device holds the project's stamp";
    }
    EXPECT_EQ(states(), (std::vector<std::string>{"In-Sync", "In-Sync"})) << "rescanned by the upload";
    click(IDC_CPANE_RESCAN);
    EXPECT_EQ(states(), (std::vector<std::string>{"In-Sync", "In-Sync"}));
    EXPECT_EQ(cell(1, 4), "In-Sync ");
  }
  COMMEditorImpl* pane = nullptr;
  std::unique_ptr<DialogWatch> watch;
  // Made before the window and gone after it.
  EmuLine line;
  EmuDeviceSet set;
  std::unique_ptr<ModbusGatewayPeer> gateway;
};

}  // namespace

TEST_F(ScanPaneP1, ScanProjectDevicesOverTheSerialLine) {
  ASSERT_TRUE(line.ready()) << "no pseudo-terminal";
  const std::string path = folder / "p1.prj";
  writeP1Project(path, line.path(), 0,
                 {{kP1Type, "Old", 11, SCAN_OFF},
                  {kP1Type, "Synced", 12, SCAN_OFF},
                  {kP1Type, "Gone", 13, SCAN_OFF},
                  {kP1Type, "Scanned", 14, SCAN_ON},
                  {kP1Type, "Mute", 15, SCAN_OFF},
                  {21, "Meter", 16, SCAN_OFF}});
  for (int32_t a : {11, 12, 14, 15, 16}) addEmu(line.Devices(), a);
  LogCapture log;
  open(path);
  line.Devices().Find(12)->SetStamp(p1ProgramStamp(device(12)));
  line.Devices().Find(14)->SetStamp(p1ProgramStamp(device(14)));
  line.Devices().Find(15)->IgnoreIdentifications(1000);
  line.Devices().Find(16)->IgnoreIdentifications(1000);
  ASSERT_TRUE(scannedByRuntime(14));
  selectComm(kP1Comm);
  click(IDC_CPANE_SCAN_PROJECT);
  EXPECT_EQ(states(), (std::vector<std::string>{"On-Line", "In-Sync", "N/C", "On-Scan", "N/C", "On-Line"}));
  EXPECT_TRUE(log->WaitFor("Dev(15) Scan err("));
  EXPECT_FALSE(log->Contains("Dev(16) Scan err")) << "a generic device is not asked for its ident";
  EXPECT_EQ(cell(0, 1), std::string(deviceTypeName(kP1Type, true)) + " ");
  EXPECT_EQ(cell(0, 2), "OldPrj ");
  EXPECT_EQ(cell(0, 3), "OldDev ");
  EXPECT_EQ(cell(2, 4), "N/C ");
  EXPECT_EQ(cell(3, 4), "On-Scan ");
  std::vector<int> images;
  for (int r = 0; r < 6; ++r) images.push_back(image(r));
  // In the project: an answering type-14 device (category 1) 5, one not
  // answering 6, the generic device 17.
  EXPECT_EQ(images, (std::vector<int>{5, 5, 6, 5, 6, 17}));
  click(IDC_CPANE_SELECT_ALL);
  EXPECT_TRUE(renderForm(pane, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/comm_pane_scan_list.png"));
}

TEST_F(ScanPaneP1, SyncProgramThroughTheSerialLine) {
  ASSERT_TRUE(line.ready()) << "no pseudo-terminal";
  const std::string path = folder / "p1sync.prj";
  writeP1Project(path, line.path(), 0, {{kP1Type, "PC1", 11, SCAN_OFF}, {kP1Type, "PC2", 12, SCAN_OFF}});
  for (int32_t a : {11, 12}) addEmu(line.Devices(), a);
  open(path);
  syncRoad(line.Devices());
}

TEST_F(ScanPaneP1, SyncProgramThroughTheModbusGateway) {
  for (int32_t a : {11, 12}) addEmu(set, a);
  gateway = std::make_unique<ModbusGatewayPeer>(emuGatewayForwarder(set));
  const std::string path = folder / "p2sync.prj";
  writeP1Project(path, "", gateway->Port(), {{kP1Type, "PC1", 11, SCAN_OFF}, {kP1Type, "PC2", 12, SCAN_OFF}});
  open(path);
  syncRoad(set);
  EXPECT_GT(gateway->Requests(), 0);
}

// A device that answers the register read but never its identification:
// its line reads "N/C"; a click selects the line as a person selects it,
// Re-Scan reads the register again, and Add to Project adds nothing and
// holds the adding form with the reason on view.
TEST_F(ScanPaneP1, AnUnidentifiedDeviceIsScannedAgainButNotAdded) {
  ASSERT_TRUE(line.ready()) << "no pseudo-terminal";
  const std::string path = folder / "p1mute.prj";
  writeP1Project(path, line.path(), 0, {});
  EmuDevice& emu = addEmu(line.Devices(), 5);
  emu.RefuseCommands(true);
  open(path);
  selectComm(kP1Comm);
  ASSERT_NO_FATAL_FAILURE(scanRange("5"));
  ASSERT_EQ(states(), (std::vector<std::string>{"N/C"}));
  const int reads = emu.Log().holdingReads;
  EXPECT_GT(reads, 0);

  auto* list = static_cast<QTreeWidget*>(widgetOf(pane, IDC_CPANE_SCAN_LIST));
  ASSERT_NE(list->topLevelItem(0), nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
  QApplication::processEvents();
  ASSERT_TRUE(pane->scanLines()[0].selected) << "a click selects the line";
  click(IDC_CPANE_RESCAN);
  EXPECT_GT(emu.Log().holdingReads, reads) << "Re-Scan reads register 100 again";
  EXPECT_EQ(states(), (std::vector<std::string>{"N/C"}));

  auto done = std::make_shared<bool>(false);
  std::string message;
  auto held = [] {
    Form* adding = openForm(IDD_SCANNING);
    return adding != nullptr && !textOf(adding, IDC_SCAN_MESSAGE).empty();
  };
  once([done, held] { return *done || held(); },
       [done, &message] {
         if (*done) return;
         Form* adding = openForm(IDD_SCANNING);
         message = textOf(adding, IDC_SCAN_MESSAGE);
         press(adding, kIdCancel);
       });
  click(IDC_CPANE_ADD_TO_PROJECT);
  *done = true;
  EXPECT_EQ(p1()->deviceCount(), 0) << "nothing added";
  EXPECT_EQ(message, "Dev(5) not added: the device has not been identified (Re-Scan it when it answers).");
}

// Scan Range 1-3, Select All and Add to Project by the pane's buttons,
// with the comm selected: the three devices found are the comm's items in
// their order (none below another), the last one added is selected, and
// the first one deleted by the Delete key on its item leaves the other two.
TEST_F(ScanPaneP1, DevicesAddedFromTheScanListAreTheCommsItems) {
  ASSERT_TRUE(line.ready()) << "no pseudo-terminal";
  const std::string path = folder / "p1add.prj";
  writeP1Project(path, line.path(), 0, {});
  const char* const names[] = {"Boiler", "Pump", "Fan"};
  for (int32_t a : {1, 2, 3}) addEmu(line.Devices(), a).SetTexts("Plant", names[a - 1], "");
  open(path);
  selectComm(kP1Comm);
  ASSERT_NO_FATAL_FAILURE(scanRange("1-3"));
  ASSERT_EQ(pane->scanLines().size(), 3u);
  click(IDC_CPANE_SELECT_ALL);
  click(IDC_CPANE_ADD_TO_PROJECT);
  ASSERT_EQ(p1()->deviceCount(), 3);
  EXPECT_EQ(watch->seen().size(), 0u);

  // The label of each device item begins with its name.
  auto startsWith = [](const std::vector<std::string>& labels, std::vector<std::string> want) {
    if (labels.size() != want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i) {
      if (labels[i].rfind(want[i], 0) != 0) return false;
    }
    return true;
  };
  const TreeLoc comm = loc({0});
  ASSERT_EQ(text(comm).rfind(kP1Comm, 0), 0u) << text(comm);
  EXPECT_TRUE(startsWith(children(comm), {"Boiler", "Pump", "Fan"})) << ::testing::PrintToString(children(comm));
  for (int i = 0; i < 3; ++i) {
    for (const std::string& below : children(comm.Child(i))) {
      for (const char* name : names) EXPECT_NE(below.rfind(name, 0), 0u) << below << " below " << text(comm.Child(i));
    }
  }
  EXPECT_EQ(main->currentDef().deviceAddress, 3) << "the last device added is selected";
  EXPECT_TRUE(main->selectedLocation() == comm.Child(2));

  auto* tree = static_cast<QTreeWidget*>(widgetOf(main, IDC_PROJECT_TREE));
  QTreeWidgetItem* first = control->NodeAt(comm.Child(0));
  ASSERT_NE(first, nullptr);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(first).center());
  QApplication::processEvents();
  ASSERT_EQ(main->currentDef().deviceAddress, 1);
  QTest::keyClick(tree, Qt::Key_Delete);
  QApplication::processEvents();
  EXPECT_EQ(p1()->deviceCount(), 2);
  EXPECT_EQ(p1()->indexOfAddress(1), -1);
  EXPECT_TRUE(startsWith(children(comm), {"Pump", "Fan"})) << ::testing::PrintToString(children(comm));
}

namespace {

// Answers every address with function 3 and no ident scan.
class AnsweringRuntime : public FakeControllerRT {
 public:
  RTStatus CommMBTransaction(DefCord, int32_t, const uint8_t*, int32_t, MBResult*& out, bool) override {
    out = newMBResultError("", kMBComplete);
    return rtStatusOk;
  }
};

struct AnsweringFactory : ControllerRuntimeFactory {
  AnsweringFactory() { setControllerRuntimeFactory(this); }
  ~AnsweringFactory() override { setControllerRuntimeFactory(nullptr); }
  AnsweringFactory(const AnsweringFactory&) = delete;
  AnsweringFactory& operator=(const AnsweringFactory&) = delete;
  ControllerRT* CreateControllerRTLocal(ControllerDef*, int32_t) override { return new AnsweringRuntime; }
  ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return new AnsweringRuntime; }
  ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override { return new AnsweringRuntime; }
  void startHistoryRecorder(int32_t, int32_t) override {}
};

}  // namespace

// Under the address sanitizer: a deleted device and a closed project leave
// the lines nothing to reach; every command still runs.
TEST_F(Workbench, ScanLinesOutliveTheirDeviceAndTheProject) {
  AnsweringFactory factory;
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  setMainForm(main);
  auto* pane = dynamic_cast<COMMEditorImpl*>(main->pane(kCommPane));
  ASSERT_NE(pane, nullptr);
  DialogWatch watch;
  watch.answer(IDD_YES_NO_CANCEL, IDC_DLG_SKIP_DEVICE);  // closing: do not save
  select(loc({0}));
  QApplication::processEvents();
  press(pane, IDC_CPANE_SCAN_PROJECT);
  ASSERT_EQ(pane->scanLines().size(), 7u);
  press(pane, IDC_CPANE_SELECT_ALL);
  // Each batch runs to its end; the clock form is closed.
  scanpane::FormWatch clock(IDD_DEVICE_DATETIME, [](Form* f) { press(f, 2); });
  auto everyCommand = [&] {
    for (int id : {IDC_CPANE_RESCAN, IDC_CPANE_READ_NV, IDC_CPANE_WRITE_NV, IDC_CPANE_CLEAR_NV, IDC_CPANE_RESET_DEVICE,
                   IDC_CPANE_SET_CLOCK, IDC_CPANE_UPDATE_FIRMWARE, IDC_CPANE_SYNC_PROGRAM}) {
      pane->Action(id);
      QApplication::processEvents();
    }
  };
  // The device of the second line goes.
  CommDef* comm1 = commNamed("DefaultController", plant::kSerialComm);
  select(loc({0, 1}));
  main->Action(ID_DELETE_DEVICE);
  ASSERT_EQ(comm1->indexOfAddress(5), -1);
  everyCommand();
  EXPECT_EQ(pane->scanLines().size(), 7u);
  EXPECT_EQ(pane->scanLines()[1].address, 5);
  // The project goes.
  EXPECT_TRUE(main->Action(ID_CLOSE_PROJECT));
  everyCommand();
  pane->rescanDevice(nullptr);
  EXPECT_EQ(pane->scanLines().size(), 7u);
  // A new list needs a comm again (the pane is hidden now: its command runs
  // as the other commands above do).
  pane->Action(IDC_CPANE_SCAN_PROJECT);
  EXPECT_EQ(pane->scanLines().size(), 7u);
  setMainForm(nullptr);
}
