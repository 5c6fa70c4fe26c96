// The network node pane in the main window over the plant fixture, its
// controllers on a scripted runtime: the tabs, the status scan with its
// icons and texts, the edits applied at each keystroke with their runtime
// rebuilds, and the server commands; the pictures of dialogs 215 and 214.
#include <gtest/gtest.h>

#include "Quorvel/nodepane/nodestatus.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/commportdef.h"
#include "model/devicedef.h"
#include "Quorvel/iodev/iodevhistory.h"
#include "editor/iodev_prog/iodevprog.h"
#include "Quorvel/iodev/iodeveditor.h"
#include "Quorvel/iodev/iodevident.h"
#include "node_fixture.h"
#include "qvtoolslib/timeutil.h"

namespace {

uint8_t kCarryStamp[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0};

// A status the server would give for the node as the project has it.
CtrlStatus statusInSync(ControllerDef* node) {
  CtrlStatus s;
  s.flags = 0xE0;
  s.configSum = projectConfigSum(node);
  uint8_t stamp[16];
  s.ncValue = stampHalvesSum(node->getStamp(stamp));
  s.ncField1 = 2;
  s.ncField2 = 8;
  copyString(s.versionText, "5.10", sizeof s.versionText);
  s.time = 133500000000000000ull;
  copyString(s.ncName, "scanner", sizeof s.ncName);
  s.ncField3 = 7;
  s.ncField4 = 4096;
  s.nvChanged = 1;
  s.recordingInterval = 15;
  return s;
}

std::string timeText(uint64_t t) {
  return std::string(fileTimeToLocalDateText(t)) + " " + fileTimeToLocalTimeText(t);
}

}  // namespace

TEST(NodeStatusSums, StampHalvesAddAsUnsigned64BitNumbersWithTheirCarries) {
  // 0x00000000FFFFFFFF + 1: the carry goes into the high word.
  EXPECT_EQ(stampHalvesSum(kCarryStamp), 0x100000000ull);
  uint8_t wraps[16];
  for (uint8_t& b : wraps) b = 0xFF;
  wraps[8] = 0x02;
  for (int i = 9; i < 16; ++i) wraps[i] = 0;
  EXPECT_EQ(stampHalvesSum(wraps), 1ull);  // 2^64 - 1 + 2
}

TEST(NodeStatusSums, LowTaskMemoryWarnsBelow2048BytesOnANetworkController) {
  CtrlStatus s;
  copyString(s.versionText, "5.10", sizeof s.versionText);
  copyString(s.ncName, "web", sizeof s.ncName);
  s.ncField1 = 1;
  s.ncField2 = 4;
  s.ncField3 = 3;
  const std::string head = "Server Ver.: 5.10\r\nNumber of connections: 1/4\r\nTime and Date: " + timeText(0) + "\r\n";
  s.ncField4 = 2047;
  EXPECT_EQ(serverStatusText(s, false),
            head + "Warnning Task(3::web) ran on low mem( 2047 Bytes )\r\nThis is could lead to an unexpected system "
                   "reboot.\r\n");
  s.ncField4 = 2048;
  EXPECT_EQ(serverStatusText(s, false), head);
  s.ncField4 = 0;  // the local runtime reports no task
  EXPECT_EQ(serverStatusText(s, true), head);
}

TEST_F(NodePaneTest, TheNodeShowsItsTabsAndIdentification) {
  open();
  ASSERT_EQ(editor->current(), editor->page(ControllerDefEditor::kIdentTab));
  EXPECT_EQ(ident->controller(), node());
  EXPECT_EQ(textOf(ident, IDC_NI_NAME), plant::kNode);
  EXPECT_EQ(textOf(ident, IDC_NI_ADDRESS), "247");
  auto* password = qobject_cast<QLineEdit*>(item(IDC_NI_PASSWORD));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  for (int id : {IDC_NI_ONLINE_ICON, IDC_NI_INSYNC_ICON, IDC_NI_SAVE_NV}) EXPECT_FALSE(shown(id)) << id;
  EXPECT_TRUE(shown(IDC_NI_HOST));
  EXPECT_FALSE(shown(IDC_NI_CLOUD_NAME));
  EXPECT_FALSE(shown(IDC_NI_LOCAL_ICON));
  // The page lies in the tab control's display area, below the tabs.
  auto* page = ident->Intl()->Window();
  QWidget* tabs = widgetOf(editor, IDC_NODE_TABS);
  EXPECT_GT(page->y(), tabs->y() + 8);
  EXPECT_TRUE(page->isVisible());
  png("node_pane.png", editor);
  png("node_ident.png", ident);
  // The program tab shows the node's own device; the identification hides.
  editor->Select(IDC_NODE_TABS, 1);
  QApplication::processEvents();
  EXPECT_EQ(editor->current(), editor->page(ControllerDefEditor::kProgramTab));
  EXPECT_FALSE(page->isVisible());
  editor->Select(IDC_NODE_TABS, 2);
  QApplication::processEvents();
  EXPECT_EQ(editor->current(), editor->page(ControllerDefEditor::kHistoryTab));
  EXPECT_NE(dynamic_cast<IODEVHistory*>(editor->current()), nullptr);
  editor->Select(IDC_NODE_TABS, 0);
  QApplication::processEvents();
  EXPECT_TRUE(page->isVisible());
}

TEST_F(NodePaneTest, AStatusScanShowsTheIconsTheTextAndTheLowMemoryWarning) {
  open();
  nodeScript().status = statusInSync(node());
  nodeScript().status.ncField4 = 2047;
  click(IDC_NI_SCAN_STATUS);
  EXPECT_EQ(icon(IDC_NI_ONLINE_ICON), IDI_STATE_ON);
  EXPECT_EQ(icon(IDC_NI_RECORDING_ICON), IDI_STATE_ON);
  EXPECT_EQ(icon(IDC_NI_INSYNC_ICON), IDI_STATE_ON);
  EXPECT_EQ(icon(IDC_NI_NV_ICON), IDI_STATE_OFF);  // changed since saved
  EXPECT_TRUE(on(IDC_NI_SAVE_NV));
  EXPECT_TRUE(on(IDC_NI_CLEAR_NV));
  EXPECT_EQ(textOf(ident, IDC_NI_RATE), "15");
  const std::string head = "Server Ver.: 5.10\r\nNumber of connections: 2/8\r\nTime and Date: " +
                           timeText(nodeScript().status.time) + "\r\n";
  EXPECT_EQ(status(), lf(head + "Warnning Task(7::scanner) ran on low mem( 2047 Bytes )\r\nThis is could lead to an "
                                "unexpected system reboot.\r\n"));
  for (int id : {IDC_NI_ONLINE_ICON, IDC_NI_INSYNC_ICON, IDC_NI_SAVE_NV, IDC_NI_NV_LABEL}) EXPECT_TRUE(shown(id));
  png("node_ident_status.png", ident);

  nodeScript().status.ncField4 = 2048;
  nodeScript().status.flags = 0x20;
  nodeScript().status.ncValue += 1;  // the server has another controller stamp
  click(IDC_NI_SCAN_STATUS);
  EXPECT_EQ(status(), lf(head));
  EXPECT_EQ(icon(IDC_NI_RECORDING_ICON), IDI_STATE_OFF);
  EXPECT_EQ(icon(IDC_NI_INSYNC_ICON), IDI_STATE_OFF);

  nodeScript().statusAnswer = RTStatus{kRtNotConnected, "Not Connected"};
  click(IDC_NI_SCAN_STATUS);
  EXPECT_EQ(status(), "Error: Not Connected");
  EXPECT_EQ(icon(IDC_NI_ONLINE_ICON), IDI_STATE_OFF);
  EXPECT_FALSE(on(IDC_NI_SAVE_NV));
  EXPECT_FALSE(on(IDC_NI_CLEAR_NV));
}

TEST_F(NodePaneTest, ALocalNodeHidesTheConnectionAndComparesTheConfigurationSumOnly) {
  open([](ControllerDef* n) { n->setCtrlType(CT_LOCAL); });
  for (int id : {IDC_NI_HOST, IDC_NI_PORT, IDC_NI_FIND, IDC_NI_CONNECT, IDC_NI_PASSWORD, IDC_NI_CLOUD,
                 IDC_NI_CLOUD_NAME, IDC_NI_NAME, IDC_NI_ADDRESS}) {
    EXPECT_FALSE(shown(id)) << id;
  }
  EXPECT_TRUE(shown(IDC_NI_LOCAL_ICON));
  EXPECT_EQ(textOf(ident, IDC_NI_SIMULATE), "Simulate Off");
  nodeScript().status = statusInSync(node());
  nodeScript().status.ncValue = 12345;  // a local runtime does not fill it
  nodeScript().status.ncField4 = 0;
  click(IDC_NI_SCAN_STATUS);
  EXPECT_EQ(icon(IDC_NI_INSYNC_ICON), IDI_STATE_ON);
  EXPECT_EQ(status().find("Warnning"), std::string::npos);
  png("node_ident_local.png", ident);
  // Back to a network node: the fields return and the stamp counts.
  ident->newselect(IDC_NI_SIMULATE, 0, 0);
  EXPECT_EQ(node()->getCtrlType(), CT_NETWORK);
  for (int id : {IDC_NI_HOST, IDC_NI_PORT, IDC_NI_CONNECT, IDC_NI_NAME, IDC_NI_ADDRESS}) EXPECT_TRUE(shown(id)) << id;
  click(IDC_NI_SCAN_STATUS);
  EXPECT_EQ(icon(IDC_NI_INSYNC_ICON), IDI_STATE_OFF);
}

TEST_F(NodePaneTest, CloudConnectSwapsTheFieldsAndRebuildsTheRuntime) {
  open([](ControllerDef* n) {
    NetSettings net;
    n->getNetSettings(net);
    copyString(net.cloudName, "plant-7", sizeof net.cloudName);
    n->setNetSettings(net);
  });
  nodeScript().made.clear();
  click(IDC_NI_CLOUD);
  for (int id : {IDC_NI_HOST, IDC_NI_PORT, IDC_NI_FIND}) EXPECT_FALSE(shown(id)) << id;
  EXPECT_TRUE(shown(IDC_NI_CLOUD_NAME));
  EXPECT_EQ(textOf(ident, IDC_NI_CLOUD_NAME), "plant-7");
  NetSettings net;
  EXPECT_EQ(node()->getNetSettings(net).viaCloud, 1);
  EXPECT_EQ(nodeScript().made, std::vector<std::string>{"cloud plant-7"});
  EXPECT_TRUE(on(IDC_NI_CONNECT));
  png("node_ident_cloud.png", ident);
  // The committed host rebuilds it with what the edit holds.
  click(IDC_NI_CLOUD);
  nodeScript().made.clear();
  retype(IDC_NI_HOST, "10.1");
  ASSERT_FALSE(nodeScript().made.empty());
  EXPECT_EQ(nodeScript().made.back(), "direct 10.1:8150");
  EXPECT_STREQ(node()->getNetSettings(net).host, "10.1");
}

// Typing a name, a host, a port or a password rebuilds the node's runtime
// (a new connection) once, when the edit is committed by Enter or by the
// focus leaving it, never at each keystroke.
TEST_F(NodePaneTest, ConnectionEditsRebuildTheRuntimeOnceWhenCommitted) {
  struct Case {
    int id;
    const char* typed;
    const char* made;  // the runtime made for it
    bool byFocus;
  } cases[] = {
      {IDC_NI_HOST, "10.1.2.3", "direct 10.1.2.3:8150", false},
      {IDC_NI_PORT, "8170", "direct 10.1.2.3:8170", true},
      {IDC_NI_PASSWORD, "secret", "direct 10.1.2.3:8170", false},
      {IDC_NI_NAME, "Boiler", "direct 10.1.2.3:8170", true},
  };
  open();
  QWidget* top = item(IDC_NI_HOST)->window();
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    nodeScript().made.clear();
    typeOnly(c.id, c.typed);
    EXPECT_TRUE(nodeScript().made.empty()) << "no runtime per keystroke";
    if (c.byFocus) {
      item(IDC_NI_RATE)->setFocus();
    } else {
      QTest::keyClick(item(c.id), Qt::Key_Return);
    }
    QApplication::processEvents();
    EXPECT_EQ(nodeScript().made, std::vector<std::string>{c.made});
  }
  EXPECT_NE(theProject->controllerOfCord(DefCord::forController("Boiler")), nullptr);
  NetSettings net;
  EXPECT_STREQ(theProject->controllerOfCord(DefCord::forController("Boiler"))->getNetSettings(net).clientName,
               "secret");
}

// A device pane that showed a device of the node keeps no runtime: after
// a rebuild the old runtime goes, and never runs beside the new one.
TEST_F(NodePaneTest, ARebuildLeavesNoOldRuntimeBehindInTheDevicePanes) {
  open();
  const int before = liveNodeRuntimes().load();
  ASSERT_TRUE(selectOfficeDevice());
  selectNode();
  retype(IDC_NI_PORT, "8177");
  ASSERT_FALSE(nodeScript().made.empty());
  EXPECT_NE(nodeScript().made.back().find(":8177"), std::string::npos);
  EXPECT_EQ(liveNodeRuntimes().load(), before) << "an old runtime is kept beside the new one";
}

TEST_F(NodePaneTest, TheProgramTabFollowsEveryRuntimeRebuild) {
  open();
  editor->Select(IDC_NODE_TABS, 1);
  QApplication::processEvents();
  auto* program = dynamic_cast<IODEVProg*>(editor->page(ControllerDefEditor::kProgramTab));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->Device(), node()->getInternalDevice());
  editor->Select(IDC_NODE_TABS, 0);
  QApplication::processEvents();
  const RuntimeRef before = theProject->runtimeOfCord(DefCord::forController(plant::kNode));
  retype(IDC_NI_PORT, "9");
  const RuntimeRef after = theProject->runtimeOfCord(DefCord::forController(plant::kNode));
  EXPECT_NE(before.get(), after.get());
  EXPECT_EQ(program->Device(), node()->getInternalDevice());
  // Nothing selected: every tab lets go of the node.
  DefCord none;
  none.clear();
  editor->setCord(none);
  EXPECT_EQ(program->Device(), nullptr);
  EXPECT_EQ(ident->controller(), nullptr);
}

TEST_F(NodePaneTest, NamesAreUniqueNotBlankAndWithinTheirFields) {
  open();
  retype(IDC_NI_NAME, "X");
  ASSERT_NE(theProject->controllerOfCord(DefCord::forController("X")), nullptr);
  EXPECT_EQ(nodeScript().made.back().rfind("direct", 0), 0u);  // rebuilt for the renamed node
  bool labelled = false;  // the tree item follows
  for (int i = 0; control->NodeAt(loc({i})) != nullptr; ++i) labelled = labelled || text(loc({i})).rfind("X", 0) == 0;
  EXPECT_TRUE(labelled);
  // Another node's name is refused when committed; the edit shows the
  // node's own again.
  retype(IDC_NI_NAME, "DefaultController");
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_EQ(watch->seen()[0].caption, "Node name must be Unique");
  EXPECT_EQ(watch->seen()[0].text, "Node name must be Unique");
  EXPECT_EQ(textOf(ident, IDC_NI_NAME), "X");
  EXPECT_STREQ(ident->controller()->getName(), "X");
  // 47 characters are a name; 48 characters and a blank text stay in the
  // edit only.
  retype(IDC_NI_NAME, std::string(47, 'n').c_str());
  EXPECT_EQ(std::string(ident->controller()->getName()), std::string(47, 'n'));
  retype(IDC_NI_NAME, std::string(48, 'm').c_str());
  EXPECT_EQ(std::string(ident->controller()->getName()), std::string(47, 'n'));
  retype(IDC_NI_NAME, "  ");
  EXPECT_EQ(std::string(ident->controller()->getName()), std::string(47, 'n'));
  EXPECT_EQ(textOf(ident, IDC_NI_NAME), "  ");
  EXPECT_EQ(watch->seen().size(), 1u);
}

TEST_F(NodePaneTest, TheOwnAddressIsRefusedWhenADeviceOfAnotherCommHasIt) {
  open();
  // A second device on the node's internal comm: that comm is not compared.
  CommDef* internal = node()->getCommAt(0);
  internal->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(19, "Panel", 30, 0)), -1);
  DeviceDef* own = node()->getInternalDevice();
  retype(IDC_NI_ADDRESS, "30");
  EXPECT_EQ(own->getAddress(), 30);
  EXPECT_TRUE(watch->seen().empty());
  retype(IDC_NI_ADDRESS, "4");  // Office on line2
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_EQ(watch->seen()[0].caption, "Node address must be Unique");
  EXPECT_EQ(watch->seen()[0].text, "A device with address (4) already exists.");
  EXPECT_EQ(textOf(ident, IDC_NI_ADDRESS), "30");
  EXPECT_EQ(own->getAddress(), 30);
  retype(IDC_NI_ADDRESS, "248");  // not a unit address: "2", "24" apply, "248" does not
  EXPECT_EQ(own->getAddress(), 24);
}

TEST_F(NodePaneTest, ASpeedTestWhoseThirdPingFailsShowsOnlyTheError) {
  open();
  nodeScript().failPing = 3;
  click(IDC_NI_SPEED_TEST);
  EXPECT_EQ(nodeScript().pings.load(), 3);
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_EQ(watch->seen()[0].caption, "Speed Test Error");
  EXPECT_EQ(watch->seen()[0].text, "ping lost on the way");
}

TEST_F(NodePaneTest, ASpeedTestOfSlowPingsReportsTheirRealSmallest) {
  open();
  double now = 0;
  setSpeedTestStopwatch([&now] { return now += 750; });  // every ping takes 1500 ms
  click(IDC_NI_SPEED_TEST);
  EXPECT_EQ(nodeScript().pings.load(), 10);
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_EQ(watch->seen()[0].caption, "Speed Test");
  EXPECT_EQ(watch->seen()[0].text, "AVG MS: 750.000000\r\nMIN MS: 750.000000\r\n MAX MS: 750.000000");
}

TEST_F(NodePaneTest, SendProjectEndsAtTheRebootQuestion) {
  open();
  watch->answer(IDD_OK_REBOOT, IDC_DLG_OK);
  click(IDC_NI_SEND);
  EXPECT_EQ(nodeScript().setDefs.load(), 1);
  ASSERT_FALSE(watch->seen().empty());
  EXPECT_EQ(watch->seen().back().caption, "Reboot Linkar");
  EXPECT_EQ(watch->seen().back().text, "You have successfully synced\r\nA Reboot is recommended\r\n");
  EXPECT_EQ(nodeScript().resets.load(), 1);
  EXPECT_EQ(status(), lf("Shutdown successfull\r\nRebooting..."));
}

TEST_F(NodePaneTest, SyncAllGoesStraightToTheRebootQuestionWhenEveryDeviceIsInSync) {
  open();
  int scans = 0;
  setProjectScanJob([&scans](ControllerRT*, ControllerDef*, std::vector<DeviceDef*>&, Form*) {
    ++scans;
    return false;
  });
  click(IDC_NI_SYNC_ALL);
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(watch->captions(), std::vector<std::string>{"Reboot Linkar"});
  EXPECT_EQ(nodeScript().resets.load(), 0);  // skipped
}

TEST_F(NodePaneTest, SyncAllWithASilentDeviceWarnsFirstAndStopsWhenCancelled) {
  open();
  setProjectScanJob([](ControllerRT*, ControllerDef*, std::vector<DeviceDef*>&, Form*) { return true; });
  watch->answer(IDD_OK_CANCEL, IDC_DLG_OK);
  click(IDC_NI_SYNC_ALL);
  ASSERT_EQ(watch->captions(), (std::vector<std::string>{"Warnning", "Reboot Linkar"}));
  EXPECT_EQ(watch->seen()[0].text,
            "Warnning, some devices appear offline, these devices will be skipped and not be sycned.\r\n");
  watch->clear();
  click(IDC_NI_SYNC_ALL);  // Cancel on the warning: no reboot question
  EXPECT_EQ(watch->captions(), std::vector<std::string>{"Warnning"});
}

TEST_F(NodePaneTest, RetrieveAsksThenReplacesTheDefinitionAndRebuildsTheTree) {
  open();
  // The I/O device pane shows a device of the node first (and then hides):
  // the retrieved node replaces it, and the pane lets go of it before.
  ASSERT_TRUE(selectOfficeDevice());
  auto* devicePane = dynamic_cast<IODEVEditor*>(main->pane(kIODevicePane));
  ASSERT_NE(devicePane, nullptr);
  ASSERT_NE(devicePane->ident()->Device(), nullptr);
  selectNode();
  CountedPtr<ControllerDef> served(cloneControllerDef(node()));
  served->setSetting(42);
  served->addComm(CountedPtr<CommDef>(newCommDef(PK_SERIAL, 0, "fromServer")), -1);
  nodeScript().served = served;
  ControllerDef* before = node();
  click(IDC_NI_RETRIEVE);  // declined: nothing replaced
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_NE(watch->seen()[0].text.find("Local changes to it will be lost."), std::string::npos);
  EXPECT_EQ(node(), before);
  EXPECT_EQ(node()->findComm("fromServer"), -1);

  watch->answer(IDD_OK_CANCEL, IDC_DLG_OK);
  watch->answer(IDD_OK_CANCEL, IDC_DLG_OK);  // the success notice
  nodeScript().status = statusInSync(served.get());
  click(IDC_NI_RETRIEVE);
  ControllerDef* now = node();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, served.get());  // a copy: the runtime keeps its own
  EXPECT_EQ(now->getSetting(), 42);
  EXPECT_GE(now->findComm("fromServer"), 0);
  EXPECT_EQ(ident->controller(), now);
  auto* program = dynamic_cast<IODEVProg*>(editor->page(ControllerDefEditor::kProgramTab));
  ASSERT_NE(program, nullptr);
  editor->Select(IDC_NODE_TABS, 1);
  QApplication::processEvents();
  EXPECT_EQ(program->Device(), now->getInternalDevice());  // not the removed node's
  EXPECT_EQ(devicePane->ident()->Device(), nullptr) << "the hidden device pane let go of the removed node's device";
  EXPECT_EQ(watch->seen().back().caption, "Success");
  EXPECT_EQ(watch->seen().back().text, "Successfully Retrieved Project From Server");
  bool listed = false;
  for (int i = 0; control->NodeAt(loc({i})) != nullptr; ++i) {
    if (text(loc({i})).rfind(plant::kNode, 0) != 0) continue;
    for (const std::string& c : children(loc({i}))) listed = listed || c.rfind("fromServer", 0) == 0;
  }
  EXPECT_TRUE(listed);
}

TEST_F(NodePaneTest, TheRecorderAndTheNonVolatilesFollowTheirCommands) {
  open();
  nodeScript().status = statusInSync(node());
  click(IDC_NI_SCAN_STATUS);
  ASSERT_TRUE(on(IDC_NI_RECORD_START));
  nodeScript().stamps.clear();  // the project sets each new runtime's rate
  const uint64_t before = controllerStampWord(node());
  click(IDC_NI_RECORD_START);
  EXPECT_EQ(node()->getFlag(), 1);
  ASSERT_EQ(nodeScript().stamps.size(), 1u);
  EXPECT_EQ(nodeScript().stamps[0].first, before);
  EXPECT_EQ(nodeScript().stamps[0].second, controllerStampWord(node()));
  EXPECT_FALSE(on(IDC_NI_RECORD_START));
  EXPECT_TRUE(on(IDC_NI_RECORD_STOP));
  EXPECT_EQ(icon(IDC_NI_RECORDING_ICON), IDI_STATE_ON);
  // A refused stop: the flag stays stored, the error shows the runtime's text.
  nodeScript().recordAnswer = RTStatus{kRtBadReply, "stamp mismatch"};
  click(IDC_NI_RECORD_STOP);
  EXPECT_EQ(node()->getFlag(), 0);
  EXPECT_EQ(icon(IDC_NI_RECORDING_ICON), IDI_STATE_ON);
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_EQ(watch->seen()[0].caption, "Error");
  EXPECT_EQ(watch->seen()[0].text, "stamp mismatch");

  click(IDC_NI_SAVE_NV);
  EXPECT_FALSE(on(IDC_NI_SAVE_NV));
  EXPECT_EQ(icon(IDC_NI_NV_ICON), IDI_STATE_ON);
  click(IDC_NI_CLEAR_NV);
  EXPECT_TRUE(on(IDC_NI_SAVE_NV));
  EXPECT_FALSE(on(IDC_NI_CLEAR_NV));
  EXPECT_EQ(icon(IDC_NI_NV_ICON), IDI_STATE_OFF);
  ASSERT_EQ(nodeScript().nvCords.size(), 2u);
  for (const DefCord& c : nodeScript().nvCords) {  // the node's own device
    EXPECT_EQ(c.level, kCordDevice);
    EXPECT_EQ(c.deviceAddress, 247);
  }
}

TEST_F(NodePaneTest, TheRateGoesToTheRuntimeAtEachKeystrokeAndARefusalShowsTheStoredRate) {
  open();
  nodeScript().rates.clear();  // the project sets each new runtime's rate
  nodeScript().stamps.clear();
  EXPECT_FALSE(on(IDC_NI_RATE_APPLY));
  retype(IDC_NI_RATE, "30");
  EXPECT_EQ(nodeScript().rates, (std::vector<int32_t>{3, 30}));
  EXPECT_EQ(node()->getSetting(), 30);
  ASSERT_EQ(nodeScript().stamps.size(), 2u);
  EXPECT_EQ(nodeScript().stamps[1].second, controllerStampWord(node()));
  EXPECT_TRUE(on(IDC_NI_RATE_APPLY));
  nodeScript().recordAnswer = RTStatus{kRtLinkFailed, "link down"};
  retype(IDC_NI_RATE, "7");
  EXPECT_EQ(node()->getSetting(), 7);  // the store before the call stays
  EXPECT_EQ(textOf(ident, IDC_NI_RATE), "7");
  ASSERT_EQ(watch->seen().size(), 1u);
  EXPECT_EQ(watch->seen()[0].text, "link down");
}

TEST_F(NodePaneTest, ConnectFollowsTheRuntimeAndAChangeElsewhereTurnsItOff) {
  nodeScript().offline = true;
  open();
  EXPECT_TRUE(on(IDC_NI_CONNECT));
  nodeScript().status = statusInSync(node());
  nodeScript().offline = false;
  click(IDC_NI_CONNECT);
  EXPECT_FALSE(on(IDC_NI_CONNECT));
  EXPECT_EQ(icon(IDC_NI_ONLINE_ICON), IDI_STATE_ON);
  retype(IDC_NI_PORT, "8151");
  EXPECT_TRUE(on(IDC_NI_CONNECT));
  editor->defChanged(DefCord::forController(plant::kNode));
  EXPECT_FALSE(on(IDC_NI_CONNECT));
}
