// The device commands driven as a user would: Add Device(s) with its two
// dialogs, the overwrite question, Delete, Cut, Copy, Paste and Copy Multi
// Devices. After every command the tree is what a full rebuild makes.
#include <QLineEdit>
#include <QListWidget>
#include <functional>

#include "Quorvel/mainwnd/devicedlgs.h"
#include "main_fixture.h"

namespace {

using DeviceCommands = Workbench;

// Every item below a location, depth-first: its depth, text and level.
void devTreeWalk(QVMainFormImpl* main, FrmTreeType* control, const TreeLoc& at, int depth,
                 std::vector<std::string>& out) {
  for (int i = 0; control->NodeAt(at.Child(i)) != nullptr; ++i) {
    const TreeLoc child = at.Child(i);
    out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') +
                  control->NodeAt(child)->text(0).toLatin1().toStdString() + " #" +
                  std::to_string(main->tree()->keyOf(child).level));
    devTreeWalk(main, control, child, depth + 1, out);
  }
}

std::vector<std::string> devTreeLines(QVMainFormImpl* main, FrmTreeType* control) {
  std::vector<std::string> out;
  devTreeWalk(main, control, TreeLoc(), 0, out);
  return out;
}

QListWidget* devListOf(Form* f, int id) { return qobject_cast<QListWidget*>(widgetOf(f, id)); }

std::vector<std::string> devListLines(Form* f, int id) {
  std::vector<std::string> out;
  QListWidget* l = devListOf(f, id);
  for (int i = 0; l != nullptr && i < l->count(); ++i) out.push_back(l->item(i)->text().toLatin1().toStdString());
  return out;
}

void devPng(Form* f, const char* name) { renderForm(f, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/" + name); }

// Answers Add Comm: records the lines, chooses the line with that text
// (empty: keeps the first) and accepts, or cancels.
void devAnswerAddComm(std::vector<std::string>* lines, const char* choose, bool accept = true) {
  whenShown(IDD_ADD_COMM, [=](Form* f) {
    *lines = devListLines(f, IDC_ADD_LIST);
    for (size_t i = 0; i < lines->size(); ++i) {
      if ((*lines)[i] == choose) devListOf(f, IDC_ADD_LIST)->setCurrentRow(static_cast<int>(i));
    }
    devPng(f, "add_comm.png");
    press(f, accept ? IDC_ADD_ACCEPT : IDC_ADD_CANCEL);
  });
}

// Answers Add Device with the address text and the type selected at start.
void devAnswerAddDevice(const char* addresses, std::vector<std::string>* lines = nullptr) {
  whenShown(IDD_ADD_DEVICE, [=](Form* f) {
    if (lines != nullptr) *lines = devListLines(f, IDC_ADD_LIST);
    auto* e = qobject_cast<QLineEdit*>(widgetOf(f, IDC_ADD_ADDRESSES));
    if (e != nullptr) e->setText(QString::fromLatin1(addresses));
    devPng(f, "add_device.png");
    press(f, IDC_ADD_ACCEPT);
  });
}

std::vector<int32_t> devAddresses(CommDef* comm) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < comm->deviceCount(); ++i) out.push_back(comm->getDeviceAt(i)->getAddress());
  return out;
}

class DeviceFlows : public DeviceCommands {
 protected:
  // The tree as it stands equals the tree a rebuild of the project makes.
  void expectRebuildEqual() {
    const std::vector<std::string> now = devTreeLines(main, control);
    main->rebuildTree(TreeCord(), TreeLoc());
    EXPECT_EQ(now, devTreeLines(main, control));
  }
  void selectNothing() {
    TreeLoc none;
    main->TreeSelect(IDC_PROJECT_TREE, none);
  }
  TreeLoc locOf(QVDef* def) { return main->tree()->findItem(TreeCord::fromCord(cordOf(def))); }
};

TEST_F(DeviceFlows, EmptyWorkbenchOffersCommKindsAndStartsAProject) {
  start(Oem::kAllOn, "");
  EXPECT_TRUE(children(TreeLoc()).empty());
  std::vector<std::string> lines;
  devAnswerAddComm(&lines, "");
  main->Action(ID_ADD_DEVICES);
  EXPECT_EQ(lines, (std::vector<std::string>{"RS485", "TCP/IP Modbus Gateway", "VeyNet", "Lark Mesh Wireless",
                                             "TCP/IP Server Gateway", "Network Controller"}));
  // The folder first, then the serial comm of the default controller.
  ASSERT_EQ(children(TreeLoc()).size(), 2u);
  EXPECT_EQ(children(TreeLoc()).back(), "Viewer Pages");
  ControllerDef* def = theProject->getDefaultController();
  ASSERT_EQ(def->commCount() > 0, true);
  CommDef* comm = def->getCommAt(def->commCount() - 1);
  EXPECT_EQ(comm->getPortDef()->getPortKind(), 0);
  EXPECT_EQ(std::string(comm->getName()).rfind("comm", 0), 0u);
  EXPECT_TRUE(main->projectOpen());
  EXPECT_TRUE(enabled(ID_SAVE_PROJECT_AS));
  EXPECT_TRUE(enabled(ID_CLOSE_PROJECT));
  EXPECT_EQ(main->currentTreeCord().level, kTreeComm);
  expectRebuildEqual();

  // A network controller at the top level, named from "Controller".
  selectNothing();
  devAnswerAddComm(&lines, "Network Controller");
  main->Action(ID_ADD_DEVICES);
  EXPECT_EQ(main->currentTreeCord().level, kTreeController);
  EXPECT_EQ(std::string(main->currentTreeCord().cord.controllerName).rfind("Controller", 0), 0u);
  expectRebuildEqual();

  // Cancel adds nothing.
  const std::vector<std::string> before = devTreeLines(main, control);
  selectNothing();
  devAnswerAddComm(&lines, "", false);
  main->Action(ID_ADD_DEVICES);
  EXPECT_EQ(devTreeLines(main, control), before);
}

TEST_F(DeviceFlows, ControllerSelectedNeverOffersNetworkController) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({3}));
  ASSERT_EQ(main->currentTreeCord().level, kTreeController);
  std::vector<std::string> lines;
  devAnswerAddComm(&lines, "TCP/IP Modbus Gateway");
  main->Action(ID_ADD_DEVICES);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Network Controller"), 0);
  ControllerDef* node = theProject->controllerOfCord(DefCord::forController(plant::kNode));
  ASSERT_EQ(node->commCount(), 3);  // its own comm, line2 and the new one
  EXPECT_EQ(node->getCommAt(2)->getPortDef()->getPortKind(), 1);
  EXPECT_EQ(main->currentTreeCord().level, kTreeComm);
  expectRebuildEqual();
}

TEST_F(DeviceFlows, AddressTextsAndOverwrites) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  CommDef* sim = commNamed("DefaultController", plant::kSimComm);
  ASSERT_NE(sim, nullptr);
  select(locOf(sim));
  std::vector<std::string> lines;

  // An empty text: one device at the first free address from 1.
  devAnswerAddDevice("", &lines);
  main->Action(ID_ADD_DEVICES);
  EXPECT_EQ(lines.size(), offeredDeviceTypes().size());
  ASSERT_EQ(devAddresses(sim), (std::vector<int32_t>{1}));
  EXPECT_EQ(sim->getDeviceAt(0)->getDevType(), 19);  // the dialog starts on type 19
  EXPECT_STREQ(sim->getDeviceAt(0)->getName(), "IO");
  EXPECT_EQ(main->currentTreeCord().level, kTreeDevice);
  expectRebuildEqual();

  // Repeats, 0 and a reversed range add nothing; 3 is added once.
  select(locOf(sim));
  devAnswerAddDevice("3,3,0,5-4,7:9");
  main->Action(ID_ADD_DEVICES);
  EXPECT_EQ(devAddresses(sim), (std::vector<int32_t>{1, 3, 7, 8, 9}));
  EXPECT_EQ(main->currentTreeCord().cord.deviceAddress, 9);
  expectRebuildEqual();

  // Addresses beyond the unit addresses are left out like 0: nothing
  // named, so one device at the first free address.
  select(locOf(sim));
  devAnswerAddDevice("0,248,255");
  main->Action(ID_ADD_DEVICES);
  EXPECT_EQ(devAddresses(sim), (std::vector<int32_t>{1, 3, 7, 8, 9, 2}));
  select(locOf(sim));
  // 247 is the controller's own device's: skipped without a question.
  devAnswerAddDevice("246-250");
  main->Action(ID_ADD_DEVICES);
  EXPECT_EQ(devAddresses(sim), (std::vector<int32_t>{1, 3, 7, 8, 9, 2, 246}));

  // The dialog keeps 264 characters of the text: what lies beyond is lost.
  select(locOf(sim));
  std::string longText;
  for (int i = 0; i < 130; ++i) longText += "3,";
  longText += "200,201";
  devAnswerAddDevice(longText.c_str());
  pressWhenShown(IDD_YES_SKIP, IDC_DLG_SKIP);
  main->Action(ID_ADD_DEVICES);
  EXPECT_EQ(devAddresses(sim), (std::vector<int32_t>{1, 3, 7, 8, 9, 2, 246, 200}));
  expectRebuildEqual();
}

TEST_F(DeviceFlows, TakenAddressesAskOnceForAll) {
  struct Case {
    int button;
    std::vector<int32_t> addresses;
    std::vector<std::string> names;
    int questions;
  } cases[] = {
      {IDC_DLG_SKIP_ALL, {5, 6, 7}, {"Five", "Six", "IO"}, 1},
      {IDC_DLG_YS_YES_ALL, {5, 6, 7}, {"IO", "IO", "IO"}, 1},
      {IDC_DLG_SKIP, {5, 6, 7}, {"Five", "Six", "IO"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    start(Oem::kAllOn, fixture("plant", "plant.prj"));
    CommDef* sim = commNamed("DefaultController", plant::kSimComm);
    sim->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(20, "Five", 5, 0)), -1);
    sim->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(20, "Six", 6, 0)), -1);
    main->rebuildTree(TreeCord(), TreeLoc());
    select(locOf(sim));
    int asked = 0;
    std::string question;
    std::function<void(Form*)> answer = [&](Form* f) {
      ++asked;
      question = textOf(f, IDC_DLG_MESSAGE);
      EXPECT_EQ(captionOf(f), "Overwrite?");
      press(f, c.button);
      if (asked < c.questions) whenShown(IDD_YES_SKIP, answer);
    };
    whenShown(IDD_YES_SKIP, answer);
    devAnswerAddDevice("5,6,7");
    main->Action(ID_ADD_DEVICES);
    EXPECT_EQ(asked, c.questions);
    EXPECT_NE(question.find("A device with address ("), std::string::npos);
    EXPECT_EQ(devAddresses(sim), c.addresses);
    EXPECT_EQ(deviceNames(sim), c.names);
    if (c.button == IDC_DLG_YS_YES_ALL) {
      EXPECT_EQ(sim->getDeviceAt(0)->getDevType(), 19);
    }
    expectRebuildEqual();
    TearDown();
    SetUp();
  }
}

TEST_F(DeviceFlows, DeleteCutCopyPaste) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  // The folder: nothing happens.
  const std::vector<std::string> before = devTreeLines(main, control);
  select(loc({4}));
  main->Action(ID_DELETE_DEVICE);
  EXPECT_EQ(devTreeLines(main, control), before);

  // A device: gone from model and tree, its comm selected.
  CommDef* comm1 = commNamed("DefaultController", plant::kSerialComm);
  const int32_t count = comm1->deviceCount();
  select(loc({0, 1}));
  const std::string name = comm1->getDeviceAt(1)->getName();
  main->Action(ID_CUT_DEVICE);
  EXPECT_EQ(comm1->deviceCount(), count - 1);
  EXPECT_EQ(main->devices().clipboardLevel(), kTreeDevice);
  EXPECT_EQ(main->selectedLocation(), loc({0}));
  expectRebuildEqual();

  // Pasted twice into the simulated comm: two devices, each its own copy,
  // at the first free addresses from the copy's own.
  CommDef* sim = commNamed("DefaultController", plant::kSimComm);
  select(locOf(sim));
  main->Action(ID_PASTE_DEVICE);
  select(locOf(sim));
  main->Action(ID_PASTE_DEVICE);
  ASSERT_EQ(sim->deviceCount(), 2);
  EXPECT_EQ(std::string(sim->getDeviceAt(0)->getName()), name);
  EXPECT_NE(sim->getDeviceAt(0), sim->getDeviceAt(1));
  EXPECT_EQ(sim->getDeviceAt(1)->getAddress(), sim->getDeviceAt(0)->getAddress() + 1);
  expectRebuildEqual();

  // A comm pasted with nothing selected joins the default controller under
  // a unique name from its own.
  select(loc({0}));
  main->Action(ID_COPY_DEVICE);
  EXPECT_EQ(main->devices().clipboardLevel(), kTreeComm);
  selectNothing();
  main->Action(ID_PASTE_DEVICE);
  ControllerDef* def = theProject->getDefaultController();
  const std::vector<std::string> names = commNames(def);
  EXPECT_EQ(std::count(names.begin(), names.end(), plant::kSerialComm), 1);
  EXPECT_EQ(def->getCommAt(def->commCount() - 1)->deviceCount(), comm1->deviceCount());
  EXPECT_NE(std::string(def->getCommAt(def->commCount() - 1)->getName()), plant::kSerialComm);
  EXPECT_EQ(main->currentTreeCord().level, kTreeComm);
  expectRebuildEqual();

  // A network controller copied and pasted: a second one, uniquely named.
  select(loc({4}));  // the node sits after the new comm now
  ASSERT_EQ(main->currentTreeCord().level, kTreeController);
  main->Action(ID_COPY_DEVICE);
  selectNothing();
  main->Action(ID_PASTE_DEVICE);
  EXPECT_EQ(theProject->controllerCount(), 3);
  expectRebuildEqual();

  // The node deleted: its comms go with it.
  select(loc({4}));
  main->Action(ID_DELETE_DEVICE);
  EXPECT_EQ(theProject->findController(plant::kNode), -1);
  EXPECT_EQ(main->selectedLocation().Depth(), 0);
  expectRebuildEqual();
}

// From the context menu a command acts on the item right-clicked.
TEST_F(DeviceFlows, ContextMenuDeleteActsOnTheItemClicked) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({0}));
  CommDef* gateway = commNamed("DefaultController", plant::kGatewayComm);
  ASSERT_EQ(gateway->deviceCount(), 1);
  contextCommand(locOf(gateway->getDeviceAt(0)), ID_DELETE_DEVICE);
  EXPECT_EQ(gateway->deviceCount(), 0);
  EXPECT_EQ(commNamed("DefaultController", plant::kSerialComm)->deviceCount(), 7);
  expectRebuildEqual();
}

// Without the viewer menu there is no folder to add: the comm alone.
TEST_F(DeviceFlows, ShippedMenusAddNoFolder) {
  start(Oem::kShipped, "");
  std::vector<std::string> lines;
  devAnswerAddComm(&lines, "");
  main->Action(ID_ADD_DEVICES);
  ASSERT_EQ(children(TreeLoc()).size(), 1u);
  EXPECT_EQ(main->currentTreeCord().level, kTreeComm);
  expectRebuildEqual();
}

TEST_F(DeviceFlows, PasteIntoAFullCommIsRefused) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  CommDef* sim = commNamed("DefaultController", plant::kSimComm);
  for (int32_t a = 1; a <= 247; ++a) {
    if (sim->isAddressFree(a)) sim->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(19, "IO", a, 0)), -1);
  }
  main->rebuildTree(TreeCord(), TreeLoc());
  const int32_t count = sim->deviceCount();
  select(loc({0, 0}));
  main->Action(ID_COPY_DEVICE);
  select(locOf(sim));
  DialogWatch watch;
  main->Action(ID_PASTE_DEVICE);
  EXPECT_EQ(sim->deviceCount(), count);
  ASSERT_EQ(watch.count(IDD_ERROR_DIALOG), 1);
  EXPECT_NE(watch.seen()[0].text.find("No free device address"), std::string::npos);
  for (int32_t i = 0; i < sim->deviceCount(); ++i) EXPECT_NE(sim->getDeviceAt(i)->getAddress(), 0);
}

TEST_F(DeviceFlows, CopyMultiDevices) {
  for (bool copyName : {false, true}) {
    SCOPED_TRACE(copyName);
    start(Oem::kAllOn, fixture("plant", "plant.prj"));
    CommDef* sim = commNamed("DefaultController", plant::kSimComm);
    const char* names[] = {"Src", "T2", "T3", "T4"};
    for (int32_t a = 1; a <= 4; ++a) {
      sim->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(19, names[a - 1], a, 0)), -1);
    }
    sim->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(20, "Other", 9, 0)), -1);
    DeviceDef* src = sim->getDeviceAt(0);
    src->removeBlock(0);
    const int32_t blocks = src->countBlocks(kAllBlocksMask);
    main->rebuildTree(TreeCord(), TreeLoc());
    select(locOf(src));
    std::vector<std::string> lines;
    std::string title;
    whenShown(IDD_APPLY_MULTI, [&](Form* f) {
      lines = devListLines(f, IDC_MULTI_LIST);
      title = textOf(f, IDC_MULTI_TITLE);
      QListWidget* l = devListOf(f, IDC_MULTI_LIST);
      l->item(0)->setSelected(true);
      l->item(2)->setSelected(true);
      if (copyName) press(f, IDC_MULTI_OPTION);
      devPng(f, "apply_multi.png");
      press(f, IDC_MULTI_APPLY);
    });
    main->Action(ID_COPY_MULTI_DEVICES);
    // Only the other devices of the same type are offered.
    EXPECT_EQ(lines, (std::vector<std::string>{"T2(02)", "T3(03)", "T4(04)"}));
    EXPECT_EQ(title, "Copy Device \"Src(01)\" to ...");
    EXPECT_EQ(devAddresses(sim), (std::vector<int32_t>{1, 2, 3, 4, 9}));
    EXPECT_EQ(deviceNames(sim), copyName ? (std::vector<std::string>{"Src", "Src", "T3", "Src", "Other"})
                                         : (std::vector<std::string>{"Src", "T2", "T3", "T4", "Other"}));
    EXPECT_EQ(sim->getDeviceAt(1)->countBlocks(kAllBlocksMask), blocks);
    EXPECT_NE(sim->getDeviceAt(2)->countBlocks(kAllBlocksMask), blocks);
    EXPECT_EQ(sim->getDeviceAt(3)->countBlocks(kAllBlocksMask), blocks);
    expectRebuildEqual();

    // Cancelled: nothing changes.
    select(locOf(sim->getDeviceAt(0)));
    pressWhenShown(IDD_APPLY_MULTI, 2);
    main->Action(ID_COPY_MULTI_DEVICES);
    EXPECT_EQ(sim->getDeviceAt(2)->countBlocks(kAllBlocksMask), blocks + 1);
    TearDown();
    SetUp();
  }
}

// The service the device tabs call: the chosen candidates, titled by name.
TEST_F(DeviceFlows, ChooseTargetDevicesThroughTheMainForm) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  setMainForm(main);
  CommDef* comm1 = commNamed("DefaultController", plant::kSerialComm);
  std::vector<DeviceDef*> candidates = {comm1->getDeviceAt(0), comm1->getDeviceAt(1), comm1->getDeviceAt(2)};
  bool optionShown = true;
  std::string title;
  whenShown(IDD_APPLY_MULTI, [&](Form* f) {
    optionShown = widgetOf(f, IDC_MULTI_OPTION)->isVisible();
    title = textOf(f, IDC_MULTI_TITLE);
    devListOf(f, IDC_MULTI_LIST)->item(2)->setSelected(true);
    devListOf(f, IDC_MULTI_LIST)->item(1)->setSelected(true);
    press(f, IDC_MULTI_APPLY);
  });
  const std::vector<DeviceDef*> chosen = theMainForm->chooseTargetDevices("Display", candidates, nullptr);
  EXPECT_EQ(chosen, (std::vector<DeviceDef*>{candidates[1], candidates[2]}));
  EXPECT_EQ(title, "Copy \"Display\" to ...");
  EXPECT_FALSE(optionShown);
  setMainForm(nullptr);
}

// Add Device(s) offers the OEM's models, at most 17 and only device types.
TEST(DeviceDialogs, OfferedTypesKeepToTheModelList) {
  resetOemConfig();
  applyOemText("SupportedDevices=1,25,3,-1,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\nNSupportedDevices=2000\n");
  const std::vector<int32_t> types = offeredDeviceTypes();
  EXPECT_LE(types.size(), 17u);
  for (int32_t t : types) {
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 22);
  }
  EXPECT_EQ(types.front(), 1);
  EXPECT_EQ(types[1], 3);
  resetOemConfig();
  applyOemText("SupportedDevices=19,20\nNSupportedDevices=2\n");
  EXPECT_EQ(offeredDeviceTypes(), (std::vector<int32_t>{19, 20}));
  resetOemConfig();
}

TEST(DeviceDialogs, PicturesByType) {
  const int32_t expected[] = {107, 107, 107, 107, 107, 107, 107, 107, 108, 112, 111, 107,
                              107, 113, 114, 116, 110, 117, 116, 118, 1460, 1462, 1464};
  for (int32_t t = 0; t <= 22; ++t) EXPECT_EQ(devicePictureOf(t), expected[t]) << t;
}

}  // namespace

// With the shipped OEM text a project begun by adding a comm, with no New
// Project first and again after Close Project, can be saved from the menu.
TEST_F(DeviceFlows, AProjectBegunByAddingACommCanBeSavedAndClosedFromTheMenu) {
  start(Oem::kShipped, "");
  const int kFileCommands[] = {ID_SAVE_PROJECT, ID_SAVE_PROJECT_AS, ID_CLOSE_PROJECT};
  for (int id : kFileCommands) EXPECT_FALSE(enabled(id)) << id;
  std::vector<std::string> lines;
  devAnswerAddComm(&lines, "", false);  // cancelled: still nothing to save
  menu(ID_ADD_DEVICES)->trigger();
  for (int id : kFileCommands) EXPECT_FALSE(enabled(id)) << id;

  devAnswerAddComm(&lines, "");
  menu(ID_ADD_DEVICES)->trigger();
  ASSERT_EQ(children(TreeLoc()).size(), 1u);
  for (int id : kFileCommands) EXPECT_TRUE(enabled(id)) << id;
  const std::string path = folder / "begun.prj";
  platform::ui::queueChooserAnswer(path);
  menu(ID_SAVE_PROJECT_AS)->trigger();
  EXPECT_TRUE(std::ifstream(path).good());
  EXPECT_FALSE(theProject->isDirty());

  menu(ID_CLOSE_PROJECT)->trigger();
  EXPECT_TRUE(children(TreeLoc()).empty());
  for (int id : kFileCommands) EXPECT_FALSE(enabled(id)) << id;
  devAnswerAddComm(&lines, "");
  menu(ID_ADD_DEVICES)->trigger();
  for (int id : kFileCommands) EXPECT_TRUE(enabled(id)) << id;
}
