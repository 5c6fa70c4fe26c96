// Multi-device flashing over a runtime that scripts FlashStatus and
// GetFlashLog: the HEX choice per model, the groups one after another, the
// polls and their texts, the layout for the groups there are, and the view
// of a running job; the pictures of dialogs 531 and 532. And the hostile
// HEX files over a controller run inside the program, against emulated
// controllers.
#include "Quorvel/commpane/comflash.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Quorvel/commpane/comflash_ids.h"
#include "Quorvel/commpane/commpane.h"
#include "Quorvel/scanlist/scanops.h"
#include "node_fixture.h"
#include "platform/datadir.h"
#include "platform/ui/uidialogs.h"
#include "qvtoolslib/blob.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "runtime/ctrlrtlocal.h"
#include "runtime/hexfile.h"
#include "runtime/qvnet.h"
#include "testing/fixtures/fixtureprojects.h"
#include "testing/hostilehex.h"
#include "testing/p1/emugateway.h"

namespace {

// Four bytes at address 0, and the end record.
constexpr const char* kHexText = ":0400000001020304F2\n:00000001FF\n";
// Model codes: 15 a type-17 device ("T6" files), 51 a type-19 one ("ROVAN6"),
// 13 a type-8 one ("5E": no file).
constexpr uint8_t kT6 = 15, kRovan = 51, kNoFile = 13;

class FlashRuntime : public FakeControllerRT {
 public:
  RTStatus DevInitFlash(DefCord cord, AsyncProgressMonitor*, const uint8_t* blob, int32_t length) override {
    BlobRef bytes(blob, length);
    pStreamR outer(&bytes);
    std::unique_ptr<HexFileReader> r(CreateHexFileReaderFromStream(outer));
    std::string name = r->GetFileName();
    inits.emplace_back(cord.deviceAddress, name.substr(name.rfind('/') + 1));
    return rtStatusOk;
  }
  RTStatus FlashStatus(DefCord, FlashState& out) override {
    ++polls;
    if (states.empty()) return RTStatus{kRtNotFound, "no job"};
    out = states.front();
    if (states.size() > 1) states.pop_front();
    return rtStatusOk;
  }
  RTStatus GetFlashLog(DefCord, char* buffer, int32_t size) override {
    if (logs.empty()) return RTStatus{kRtBusy, "no log"};
    copyString(buffer, logs.front().c_str(), size);
    logs.pop_front();
    return rtStatusOk;
  }
  RTStatus CancelFlash(DefCord) override {
    ++cancels;
    return cancelAnswer;
  }

  std::vector<std::pair<int32_t, std::string>> inits;
  std::deque<FlashState> states;
  std::deque<std::string> logs;
  int polls = 0;
  int cancels = 0;
  RTStatus cancelAnswer = rtStatusOk;
};

class ComFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::ensureApplication();
    platform::ui::clearChooserAnswers();
    applyOem(Oem::kShipped);
    platform::makeFolders(folder.dataFolder());
    comm = DefCord::forController(plant::kNode);
    copyString(comm.commName, plant::kNodeComm, sizeof comm.commName);
    comm.level = kCordComm;
  }
  void TearDown() override {
    form.reset();
    watch.reset();
    platform::ui::clearChooserAnswers();
    resetOemConfig();
  }
  void hex(const std::string& name) { folder.write("data/" + name, kHexText); }
  void make(FlashModelGroups groups, ControllerRT* runtime = nullptr) {
    watch = std::make_unique<DialogWatch>(true);
    form = std::make_unique<ComFlashingForm>(nullptr, runtime != nullptr ? runtime : &rt, comm, std::move(groups));
    form->Show();
    QApplication::processEvents();
  }
  // Twelve timer ticks: one poll.
  void poll() {
    for (int i = 0; i < 12; ++i) form->timer();
  }
  std::string text(int id) { return textOf(form.get(), id); }
  bool shown(int id) { return !widgetOf(form.get(), id)->isHidden(); }
  static FlashModelGroups groups(std::initializer_list<std::pair<uint8_t, std::vector<int32_t>>> list) {
    FlashModelGroups g;
    for (const auto& e : list) g[e.first].addresses = e.second;
    return g;
  }

  ScratchFolder folder{"qvflash"};
  DefCord comm;
  FlashRuntime rt;
  std::unique_ptr<DialogWatch> watch;
  std::unique_ptr<ComFlashingForm> form;
};

// The form over a controller run inside the program whose comm "GW"
// reaches emulated controllers (peer P1) behind a Modbus/TCP gateway peer.
class ComFlashOnP1 : public ComFlash {
 protected:
  void SetUp() override {
    ComFlash::SetUp();
    qvNet::SetRequestPauseMs(0);
    CountedPtr<CommDef> gw(newCommDef(PK_MBGATEWAY, 0, "GW"));
    gw->getPortDef()->mbGateway()->setHost("127.0.0.1");
    gw->getPortDef()->mbGateway()->setTcpPort(peer.Port());
    node->addComm(gw, -1);
    LocalRTSetup setup;
    setup.useProgramRecorder = false;
    local.reset(CreateControllerRTLocalWith(node.get(), setup));
    gw->getCord(comm);  // with the stamps the runtime was made from
  }
  void TearDown() override {
    ComFlash::TearDown();
    local.reset();
    qvNet::SetRequestPauseMs(20);
  }

  EmuDeviceSet devices;
  ModbusGatewayPeer peer{emuGatewayForwarder(devices)};
  CountedPtr<ControllerDef> node{newControllerDef(CT_LOCAL, 0, "Home")};
  std::unique_ptr<ControllerRTLocal> local;
};

}  // namespace

TEST(ComFlashFiles, TheFileWithTheHighestTrailingNumberOfTheModelIsChosen) {
  struct Case {
    std::vector<std::string> names;
    const char* search;
    const char* chosen;
  } cases[] = {
      {{"T6_fw3.hex", "T6_fw12.hex", "ROVAN6_20.hex"}, "T6", "T6_fw12.hex"},
      {{"T6_fw12.hex", "T6_fw3.hex"}, "T6", "T6_fw12.hex"},
      {{"t6_a.hex", "T6_b.hex"}, "T6", "t6_a.hex"},  // any case; a tie keeps the first
      {{"T6_fw9.hex", "T6_fw10.hex"}, "T6", "T6_fw10.hex"},  // by value, not by text
      {{"ROVAN6_20.hex"}, "T6", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseHexFile(c.names, c.search), c.chosen) << c.names[0];
}

TEST_F(ComFlash, GroupsRunOneAfterAnotherWithTheirPollsAndTexts) {
  hex("T6_fw3.hex");
  hex("T6_fw12.hex");
  hex("ROVAN6_7.hex");
  make(groups({{kRovan, {9}}, {kT6, {4, 5}}}));
  EXPECT_EQ(text(IDC_CF_ROW0_EDIT), folder.dataFolder() + "T6_fw12.hex");
  EXPECT_EQ(text(IDC_CF_ROW0_LABEL), "T6 HEX file:");
  EXPECT_EQ(text(1412), folder.dataFolder() + "ROVAN6_7.hex");
  EXPECT_TRUE(shown(1412));
  EXPECT_FALSE(shown(1414));
  EXPECT_TRUE(shown(IDC_CF_JOB_BAR));
  EXPECT_EQ(text(IDC_CF_FLASH), "Start Flashing");
  renderForm(form.get(), std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/com_flashing.png");

  rt.logs = {"job queued\r\n"};
  form->Action(IDC_CF_FLASH);
  EXPECT_EQ(text(IDC_CF_FLASH), "Stop Flashing");
  EXPECT_EQ(rt.inits, (std::vector<std::pair<int32_t, std::string>>{{4, "T6_fw12.hex"}, {5, "T6_fw12.hex"}}));
  EXPECT_TRUE(form->running());

  rt.states = {{2, 0, 4, 30, 1}};
  for (int i = 0; i < 11; ++i) form->timer();
  EXPECT_EQ(rt.polls, 0);  // every 12th tick
  form->timer();
  EXPECT_EQ(rt.polls, 1);
  EXPECT_EQ(text(IDC_CF_DEVICE_LABEL), "Device (4):");
  EXPECT_EQ(text(IDC_CF_DEVICE_PERCENT), "30%");
  EXPECT_EQ(text(IDC_CF_JOB_PERCENT), "10%");
  EXPECT_EQ(text(IDC_CF_STATUS), "Flashing Device(4): \nHex File: " + folder.dataFolder() + "T6_fw12.hex \n");

  rt.states = {{2, 1, 5, 10, 1}};
  poll();  // the controller moved on
  EXPECT_EQ(text(IDC_CF_STATUS),
            "Flashing Device(5): \nHex File: " + folder.dataFolder() + "T6_fw12.hex \nFlashing Complete!");
  EXPECT_EQ(text(IDC_CF_JOB_PERCENT), "3%");  // done counts from the next poll
  rt.states = {{2, 1, 5, 60, 1}};
  poll();
  EXPECT_EQ(text(IDC_CF_JOB_PERCENT), "53%");  // 1/3 * 100 + 60/3
  EXPECT_EQ(text(IDC_CF_STATUS), "Flashing Device(5): \nHex File: " + folder.dataFolder() + "T6_fw12.hex \n");

  rt.states = {{2, 2, 5, 100, 0}};
  poll();  // the group is over: the next one starts
  EXPECT_EQ(rt.inits.back(), std::make_pair(9, std::string("ROVAN6_7.hex")));
  EXPECT_EQ(form->groupsLeft(), 1u);
  EXPECT_FALSE(widgetOf(form.get(), IDC_CF_FLASH)->isEnabled());
  rt.states = {{1, 0, 9, 50, 1}};
  poll();
  EXPECT_EQ(text(IDC_CF_DEVICE_LABEL), "Device (9):");
  rt.states = {{1, 1, 9, 100, 0}};
  poll();
  EXPECT_FALSE(form->running());
  EXPECT_EQ(form->groupsLeft(), 0u);
  EXPECT_EQ(text(IDC_CF_DEVICE_PERCENT), "100%");
  EXPECT_EQ(text(IDC_CF_JOB_PERCENT), "100%");
  EXPECT_NE(form->log().find("job queued\r\n"), std::string::npos);
  EXPECT_NE(text(IDC_CF_LOG).find("job queued"), std::string::npos);
  const int polls = rt.polls;
  poll();
  EXPECT_EQ(rt.polls, polls);  // nothing left to poll
}

TEST_F(ComFlash, AFileChosenWithTheBrowseButtonWins) {
  hex("T6_fw12.hex");
  hex("T6_mine.hex");
  make(groups({{kT6, {4}}}));
  platform::ui::queueChooserAnswer(folder.file("data/T6_mine.hex"));
  form->Action(1406);
  EXPECT_EQ(text(IDC_CF_ROW0_EDIT), folder.file("data/T6_mine.hex"));
  form->Action(IDC_CF_FLASH);
  ASSERT_EQ(rt.inits.size(), 1u);
  EXPECT_EQ(rt.inits[0].second, "T6_mine.hex");
  // A row whose group is gone keeps no reader.
  rt.states = {{1, 1, 4, 100, 0}};
  poll();
  EXPECT_EQ(form->readersLeft(), 1u);
  form->Action(1413);
  ASSERT_FALSE(watch->seen().empty());
  EXPECT_EQ(watch->seen().back().caption, "Error");
}

TEST_F(ComFlash, AModelWithoutAFileIsSkippedAndTheNextGroupStarts) {
  hex("T6_fw1.hex");
  make(groups({{kNoFile, {3, 8}}, {kT6, {4}}}));
  form->Action(IDC_CF_FLASH);
  const std::string type = deviceTypeName(8);
  EXPECT_NE(form->log().find("Skipping Device: (3) - Cound not find a corresponding HEX file for device type:" + type +
                             "\r\n"),
            std::string::npos);
  EXPECT_NE(form->log().find("Skipping Device: (8) - "), std::string::npos);
  EXPECT_EQ(rt.inits, (std::vector<std::pair<int32_t, std::string>>{{4, "T6_fw1.hex"}}));
  EXPECT_TRUE(form->running());
}

TEST_F(ComFlash, OneGroupOfOneDeviceKeepsTheJobRowHidden) {
  hex("T6_fw1.hex");
  make(groups({{kT6, {4}}}));
  for (int id : {IDC_CF_JOB_BAR, IDC_CF_JOB_LABEL, IDC_CF_JOB_PERCENT}) EXPECT_FALSE(shown(id)) << id;
  // The form ends three "Close" heights below the button's top.
  QWidget* close = widgetOf(form.get(), IDC_CF_CLOSE);
  EXPECT_EQ(form->Intl()->Window()->height(), close->y() + 3 * close->height());
  EXPECT_LT(widgetOf(form.get(), IDC_CF_LOG_GROUP)->y(),
            widgetOf(form.get(), IDC_CF_STATUS_GROUP)->y() + widgetOf(form.get(), IDC_CF_STATUS_GROUP)->height() + 12);
}

TEST_F(ComFlash, StopCancelsAndAFailedCancelLeavesTheNextPressToStartAgain) {
  hex("T6_fw1.hex");
  make(groups({{kT6, {4}}}));
  form->Action(IDC_CF_FLASH);
  form->Action(IDC_CF_FLASH);
  EXPECT_EQ(rt.cancels, 1);
  EXPECT_FALSE(form->running());
  EXPECT_EQ(text(IDC_CF_FLASH), "Start Flashing");
  form->Action(IDC_CF_FLASH);  // a start again
  EXPECT_EQ(rt.inits.size(), 2u);
  rt.cancelAnswer = RTStatus{kRtBusy, "busy"};
  form->Action(IDC_CF_FLASH);
  EXPECT_EQ(text(IDC_CF_FLASH), "Stop Flashing");
  form->Action(IDC_CF_FLASH);  // third press after a failed cancel
  EXPECT_EQ(rt.inits.size(), 3u);
}

TEST_F(ComFlash, NoDevicesAndMoreThanTenModelsAreRefused) {
  make({});
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_EQ(watch->seen()[0].caption, "Error");
  EXPECT_EQ(watch->seen()[0].text, "Please select a list of devices to be flashed");
  EXPECT_TRUE(form->closeRequested());
  FlashModelGroups eleven;
  for (uint8_t m = 1; m <= 11; ++m) eleven[m].addresses = {m};
  make(eleven);
  EXPECT_TRUE(form->closeRequested());
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_EQ(watch->seen()[0].caption, "Error");
}

TEST_F(ComFlash, TheViewHidesWhenTheJobIsOver) {
  struct ViewFactory : ControllerRuntimeFactory {
    FlashRuntime* shared;
    ControllerRT* CreateControllerRTLocal(ControllerDef*, int32_t) override { return new FakeControllerRT; }
    ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return new FakeControllerRT; }
    ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override {
      auto* r = new FlashRuntime;
      r->states = {{3, 1, 6, 40, 1}, {3, 2, 7, 100, 1}, {0, 3, 7, 100, 0}};
      return r;
    }
    void startHistoryRecorder(int32_t, int32_t) override {}
  } factory;
  setControllerRuntimeFactory(&factory);
  buildPlantProject();
  ComViewFlashingForm* view = showViewFlashing(nullptr, comm, "Flashing line2");
  ASSERT_NE(view, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(captionOf(view), "Flashing line2");
  EXPECT_FALSE(widgetOf(view, IDC_CF_CLOSE)->isEnabled());
  for (int i = 0; i < 21; ++i) view->timer();
  EXPECT_EQ(textOf(view, IDC_CF_STATUS), "");  // every 22nd tick
  view->timer();
  EXPECT_EQ(textOf(view, IDC_CF_STATUS), "Flashing line2\nNow Flashing 2 of 3 Device(6):");
  renderForm(view, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/view_flashing.png");
  for (int i = 0; i < 22; ++i) view->timer();
  EXPECT_TRUE(widgetOf(view, IDC_CF_CLOSE)->isEnabled());  // at 100 %
  for (int i = 0; i < 22; ++i) view->timer();
  EXPECT_FALSE(view->polling());
  EXPECT_FALSE(view->Intl()->Window()->isVisible());
  view->Close();
  theProject.release();
  setControllerRuntimeFactory(nullptr);
}

namespace {

// The comm pane with its flashing hook within reach.
class FlashHookPane : public COMMEditorImpl {
 public:
  using COMMEditorImpl::COMMEditorImpl;
  using COMMEditorImpl::openFirmwareFlashing;
};

}  // namespace

TEST_F(ComFlash, TheCommPaneOpensTheFlashingFormOrTheViewOfARunningOne) {
  hex("T6_fw1.hex");
  FlashHookPane pane(nullptr);
  std::string caption, row;
  whenShown(IDD_COM_FLASH, [&](Form* f) {
    caption = captionOf(f);
    row = textOf(f, IDC_CF_ROW0_EDIT);
    press(f, IDC_CF_CLOSE);
  });
  pane.openFirmwareFlashing(&rt, comm, {FirmwareGroup{kT6, {4}, {}}}, nullptr);
  EXPECT_EQ(caption, "Com Flashing Dialog");
  EXPECT_EQ(row, folder.dataFolder() + "T6_fw1.hex");

  pane.openFirmwareFlashing(&rt, comm, {}, "Viewing flashing in progress on line2");
  Form* view = nullptr;
  for (int i = 0; i < theFormApp.Count(); ++i) {
    if (theFormApp.At(i)->TemplateId() == IDD_VIEW_FLASH) view = theFormApp.At(i)->Owner();
  }
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(captionOf(view), std::string("Viewing flashing in progress on ") + plant::kNodeComm);
  view->Close();
}

// The hostile set as the group's HEX file, started with "Start Flashing":
// the controller's job refuses each file the reader refuses before the
// device hears of it, and the log names the device and the reader's text.
// (The files the reader takes, the two images past 64 KB and gpasm's PIC18
// program, are the job's to write: it numbers its pages; the comm's job
// tests flash them.)
TEST_F(ComFlashOnP1, TheHostileSetIsRefusedBeforeTheDeviceHearsOfIt) {
  EmuDevice& dev = devices.Add(4, kT6);
  const std::vector<uint8_t> flashBefore = dev.Flash();
  for (const HostileHexFile& f : hostileHexFiles()) {
    if (f.reader.empty()) continue;
    folder.write("data/T6_fw1.hex", f.text);
    make(groups({{kT6, {4}}}), local.get());
    press(form.get(), IDC_CF_FLASH);
    EXPECT_NE(form->log().find("Device(4) Error: " + f.reader + "\r\n"), std::string::npos)
        << f.what << "\n" << form->log();
    form.reset();
  }
  EXPECT_EQ(dev.Log().ispEntries, 0);
  EXPECT_EQ(dev.Log().erases, 0);
  EXPECT_EQ(dev.Log().flashWrites, 0);
  EXPECT_EQ(dev.Flash(), flashBefore);
}

// Opened from the comm pane of a window, both forms are owned by the
// window and come up over it: the flashing form disables the whole window
// while it runs, the view of a running job is the window's and stands over
// it, not at the screen's corner.
TEST_F(ComFlash, BothFormsAreOwnedByTheWindowAroundThePane) {
  hex("T6_fw1.hex");
  std::unique_ptr<Form> window = openOwner(30531);
  window->MoveTo(300, 250);
  FlashHookPane pane(window.get());
  QApplication::processEvents();
  const QRect around = window->Intl()->Window()->frameGeometry();
  bool disabled = false, over = false;
  whenShown(IDD_COM_FLASH, [&](Form* f) {
    disabled = !window->Intl()->Window()->isEnabled();
    over = around.contains(f->Intl()->Window()->frameGeometry().center());
    press(f, IDC_CF_CLOSE);
  });
  pane.openFirmwareFlashing(&rt, comm, {FirmwareGroup{kT6, {4}, {}}}, nullptr);
  EXPECT_TRUE(disabled) << "the window beneath the flashing form";
  EXPECT_TRUE(over);
  EXPECT_TRUE(window->Intl()->Window()->isEnabled());

  pane.openFirmwareFlashing(&rt, comm, {}, "Viewing flashing in progress on line2");
  Form* view = openForm(IDD_VIEW_FLASH);
  ASSERT_NE(view, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(view->Intl()->Parent(), window->Intl());
  EXPECT_TRUE(view->Intl()->Window()->isVisible());
  EXPECT_TRUE(around.contains(view->Intl()->Window()->frameGeometry().center()));
  view->Close();
  pane.Close();
  window->Close();
}
