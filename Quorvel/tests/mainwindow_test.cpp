// The workbench's main window offscreen over fixture projects: the template
// and menus the OEM text chooses, the tree the project gives, the pane of
// each selection, drops in the tree, the splitter, the About box, pictures
// for a person to look at, and the start-up of a build without its OEM text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTreeWidgetItem>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "QVAPPS/pageedit/viewereditormain.h"
#include "Quorvel/mainwnd/QVmainform.h"
#include "Quorvel/mainwnd/aboutform.h"
#include "Quorvel/iodev/iodeveditor.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "common_dlgs/commondlgs_ids.h"
#include "forms_src/form_tree.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "platform/resources.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"
#include "empty_pane.h"
#include "main_fixture.h"
#include "shell_helpers.h"
#include "testing/fixtures/fixtureprojects.h"
#include "testing/forms/formdriver.h"
#include "testing/tempfolder.h"
#include "testing/udppeer.h"

namespace {

// The workbench fixture with the plant opened as the command line names it.
class MainWindow : public Workbench {
 protected:
  void open(Oem oem, bool withProject = true) {
    path = withProject ? fixture("plant", "plant.prj") : "";
    start(oem, path);
  }
  // Every item's text, depth first.
  void walk(const TreeLoc& at, std::vector<std::string>& out) const {
    for (int i = 0; control->NodeAt(at.Child(i)) != nullptr; ++i) {
      out.push_back(text(at.Child(i)));
      walk(at.Child(i), out);
    }
  }

  std::string path;
};

TEST_F(MainWindow, TemplateAndMenusFollowTheOemText) {
  struct Case {
    Oem oem;
    int tpl;
    bool optional;  // 40056, 40026, 40022 present
  } cases[] = {{Oem::kShipped, IDD_MAINWND, false}, {Oem::kAllOn, IDD_MAINWND_VIEWER, true}};
  for (const Case& c : cases) {
    open(c.oem, false);
    EXPECT_EQ(main->templateId(), c.tpl);
    EXPECT_EQ(main->Intl()->TemplateId(), c.tpl);
    for (int id : {ID_EXPORT_PROGRAM, ID_QUICK_START, ID_HELP_CONTENTS}) {
      EXPECT_EQ(menu(id) != nullptr, c.optional) << "command " << id;
    }
    // Menu 2093 has no 40000; its 40018 is "Copy Item" of the inactive popup.
    EXPECT_EQ(menu(ID_CREATE_VIEWER_EXE) != nullptr, c.tpl == IDD_MAINWND_VIEWER);
    // Grayed either way without a project: the OEM text grays both, else
    // the viewer needs a page and the website entry is never offered here.
    for (int id : {ID_CREATE_VIEWER_EXE, ID_CREATE_VIEWER_SITE}) {
      if (menu(id) != nullptr) {
        EXPECT_FALSE(menu(id)->isEnabled()) << "command " << id;
      }
    }
    ASSERT_NE(menu(ID_CREATE_VIEWER_SITE), nullptr);
    for (int id : {ID_CLOSE_PROJECT, ID_SAVE_PROJECT, ID_SAVE_PROJECT_AS, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                   ID_EDIT_DELETE}) {
      ASSERT_NE(menu(id), nullptr) << id;
      EXPECT_FALSE(menu(id)->isEnabled()) << "command " << id;
    }
    EXPECT_TRUE(menu(ID_ABOUT)->isEnabled());
    EXPECT_EQ(captionOf(main), "Klimora V4 Device Configurator ()");
    // The block editor's calls reach the menu.
    main->enableBlockCommands(true);
    main->enablePasteBlocks();
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE}) EXPECT_TRUE(menu(id)->isEnabled());
    TearDown();
  }
}

TEST_F(MainWindow, TreeOfThePlant) {
  open(Oem::kAllOn);
  EXPECT_EQ(captionOf(main), "Klimora V4 Device Configurator (" + path + ")");
  char name[64];
  EXPECT_STREQ(main->getProjectName(name, sizeof name), "plant");
  // The default controller's comms at the top, the node with its comms, the
  // pages last.
  EXPECT_EQ(children(TreeLoc()), (std::vector<std::string>{plant::kSerialComm, plant::kGatewayComm, plant::kSimComm,
                                                             plant::kNode, "Viewer Pages"}));
  EXPECT_EQ(children(loc({0})), (std::vector<std::string>{"Room1(03)", "Room2(05)", "Meter(07)", "Hall(09)",
                                                            "Store(10)", "PC(11)", "Lobby(12)"}));
  EXPECT_EQ(children(loc({1})), std::vector<std::string>{"Pump(01)"});
  EXPECT_TRUE(children(loc({2})).empty());
  EXPECT_EQ(children(loc({3})), std::vector<std::string>{plant::kNodeComm});
  EXPECT_EQ(children(loc({3, 0})), std::vector<std::string>{"Office(04)"});
  EXPECT_EQ(children(loc({4})), (std::vector<std::string>{plant::kPage1, plant::kPage2}));
  EXPECT_TRUE(control->NodeAt(loc({4}))->isExpanded());
  std::vector<std::string> all;
  walk(TreeLoc(), all);
  for (const std::string& t : all) {
    EXPECT_NE(t, "InternalComm");
    EXPECT_NE(t.rfind("IO(", 0), 0u) << t;
    EXPECT_NE(t, "DefaultController");
  }
  // Pictures as the tables give them: 15 and 18 share theirs, 14 shows the
  // serial comm's.
  struct Pic {
    TreeLoc at;
    int image, selected;
  } pics[] = {{loc({0}), 2, 8},     {loc({1}), 0, 1},       {loc({2}), 31, 32},     {loc({3}), 17, 18},
              {loc({0, 3}), 21, 22}, {loc({0, 4}), 21, 22}, {loc({0, 5}), 2, 8},    {loc({0, 6}), 45, 46},
              {loc({0, 2}), 43, 44}, {loc({4}), 37, 38},    {loc({4, 1}), 39, 40}};
  for (const Pic& p : pics) {
    EXPECT_EQ(control->ImageOf(p.at), p.image) << TreeLoc(p.at).Text();
    EXPECT_EQ(control->SelectedImageOf(p.at), p.selected) << TreeLoc(p.at).Text();
  }
  EXPECT_EQ(control->ImageCount(), 47);
  // The model and the control agree item for item.
  for (const TreeLoc& at : {loc({0}), loc({0, 6}), loc({3, 0, 0}), loc({4, 0})}) {
    EXPECT_EQ(itemLabel(main->tree()->keyOf(at)).text, text(at));
  }
  EXPECT_EQ(main->tree()->keyOf(loc({0, 7})).level, kTreeRoot);  // past the last child
  EXPECT_EQ(main->tree()->keyOf(loc({9})).level, kTreeRoot);
  TreeCord absent = main->tree()->keyOf(loc({0, 0}));
  absent.cord.deviceAddress = 200;
  EXPECT_EQ(main->tree()->findItem(absent).Depth(), 0);
  EXPECT_EQ(std::string(main->tree()->findItem(TreeCord::forPage(plant::kPage2)).Text()), "[ 4 1 ]");
  EXPECT_TRUE(main->projectOpen());
  QApplication::processEvents();
  renderForm(main, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/mainwindow_plant_all_on.png");
}

TEST_F(MainWindow, ShippedTextShowsNoPagesFolder) {
  open(Oem::kShipped);
  EXPECT_EQ(children(TreeLoc()),
            (std::vector<std::string>{plant::kSerialComm, plant::kGatewayComm, plant::kSimComm, plant::kNode}));
  EXPECT_FALSE(main->projectOpen());
  TreeLoc first = loc({0});
  control->ExpandItem(first);
  QApplication::processEvents();
  const std::string png = std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/mainwindow_plant.png";
  EXPECT_TRUE(renderForm(main, png));
  std::printf("main window rendered to %s\n", png.c_str());
}

TEST_F(MainWindow, AppendChildKeepsTheFolderLast) {
  open(Oem::kAllOn);
  ControllerDef* node = theProject->addController(CountedPtr<ControllerDef>(newControllerDef(CT_NETWORK, 0, "Plant3")));
  const TreeLoc at = main->appendChild(TreeLoc(), TreeCord::fromCord(cordOf(node)));
  EXPECT_EQ(std::string(TreeLoc(at).Text()), "[ 4 ]");
  EXPECT_EQ(children(TreeLoc()), (std::vector<std::string>{plant::kSerialComm, plant::kGatewayComm, plant::kSimComm,
                                                             plant::kNode, "Plant3", "Viewer Pages"}));
  EXPECT_EQ(children(loc({5})), (std::vector<std::string>{plant::kPage1, plant::kPage2}));
  EXPECT_EQ(main->tree()->keyOf(loc({5})).level, kTreeViewerPages);
  EXPECT_EQ(main->tree()->childCount(loc({5})), 2);
  // Without the folder the item simply comes last.
  CommDef* comm = commNamed("Plant3", "InternalComm");
  ASSERT_NE(comm, nullptr);
  EXPECT_EQ(main->tree()->childCount(loc({4})), 0);  // only implicit children
}

TEST_F(MainWindow, PaneOfEachSelection) {
  open(Oem::kAllOn);
  // The first item the program inserts is selected: the first comm's pane.
  EXPECT_EQ(main->currentPane(), main->pane(kCommPane));
  struct Step {
    TreeLoc at;
    PaneKind pane;  // kPaneKindCount: none shown
    const char* cordText;
  } steps[] = {
      {loc({3}), kNodePane, plant::kNode},
      {loc({0}), kCommPane, plant::kSerialComm},
      {loc({0, 2}), kModbusDevicePane, "Meter"},  // type 21
      {loc({0, 0}), kIODevicePane, "Room1"},
      {loc({3, 0, 0}), kIODevicePane, "Office"},
      {loc({4}), kPaneKindCount, ""},
      {loc({4, 1}), kGraphicPagePane, plant::kPage2},
  };
  for (const Step& s : steps) {
    select(s.at);
    EXPECT_EQ(std::string(TreeLoc(main->selectedLocation()).Text()), TreeLoc(s.at).Text());
    if (s.pane == kPaneKindCount) {
      EXPECT_EQ(main->currentPane(), nullptr) << TreeLoc(s.at).Text();
      continue;
    }
    ASSERT_EQ(main->currentPane(), main->pane(s.pane)) << TreeLoc(s.at).Text();
    if (auto* p = dynamic_cast<EmptyPane*>(main->currentPane())) {
      const DefCord& c = p->cord();
      const char* name = c.level == 1 ? c.controllerName : c.level == 2 ? c.commName : nullptr;
      if (name != nullptr) {
        EXPECT_STREQ(name, s.cordText);
      }
      if (c.level == 3) {
        EXPECT_STREQ(theProject->deviceOfCord(c)->getName(), s.cordText);
      }
      EXPECT_TRUE(p->Intl()->Window()->isVisible());
    }
  }
  EXPECT_STREQ(main->currentPageName(), plant::kPage2);
  auto* pages = dynamic_cast<ViewerEditorMainForm*>(main->pane(kGraphicPagePane));
  ASSERT_NE(pages->Page(), nullptr);
  EXPECT_STREQ(pages->Page()->getName(), plant::kPage2);

  // A block keeps the pane shown before it.
  select(loc({0, 0}));
  DeviceDef* room = theProject->deviceOfCord(main->currentDef());
  ASSERT_NE(room, nullptr);
  main->tree()->addItem(loc({0, 0, 0}), TreeCord::fromCord(cordOf(room->getBlockAt(0).get())));
  select(loc({0, 0, 0}));
  EXPECT_EQ(main->currentTreeCord().level, kTreeBlock);
  EXPECT_EQ(main->currentPane(), main->pane(kIODevicePane));
  // A pane is placed inside the pane area.
  QWidget* area = widgetOf(main, IDC_PANE_AREA);
  QWidget* pane = dynamic_cast<Form*>(main->currentPane())->Intl()->Window();
  EXPECT_EQ(pane->x(), area->x() + 1);
  EXPECT_EQ(pane->y(), area->y() + 8);
  EXPECT_EQ(pane->width(), area->width() - 2);
  // clearPanes hands the panes an empty address.
  main->clearPanes(PaneRelease::kAll);
  EXPECT_TRUE(dynamic_cast<IODEVEditor*>(main->pane(kIODevicePane))->cord().isEmpty());
}

TEST_F(MainWindow, DropsInTheTree) {
  open(Oem::kAllOn);
  int32_t values[2] = {0, 0};
  auto drag = [&](const TreeLoc& from, const TreeLoc& to) {
    TreeLoc f(from), t(to);
    if (!main->TreeBeginDrag(IDC_PROJECT_TREE, values, f)) return false;
    return main->TreeDrop(IDC_PROJECT_TREE, values, t);
  };
  CommDef* comm1 = commNamed("DefaultController", plant::kSerialComm);
  const std::vector<std::string> before = deviceNames(comm1);

  // Refused: across comms, onto itself, a comm onto a device, and drags of
  // what cannot move.
  EXPECT_FALSE(drag(loc({1, 0}), loc({0, 0})));
  EXPECT_FALSE(drag(loc({0, 0}), loc({0, 0})));
  EXPECT_FALSE(drag(loc({0}), loc({0, 1})));
  EXPECT_FALSE(drag(loc({3, 0}), loc({0})));  // comm of another node
  EXPECT_FALSE(drag(loc({0}), loc({0})));
  TreeLoc page = loc({4, 0}), folderLoc = loc({4}), nodeLoc = loc({3}), none;
  EXPECT_FALSE(main->TreeBeginDrag(IDC_PROJECT_TREE, values, page));
  EXPECT_FALSE(main->TreeBeginDrag(IDC_PROJECT_TREE, values, folderLoc));
  EXPECT_FALSE(main->TreeBeginDrag(IDC_PROJECT_TREE, values, nodeLoc));
  EXPECT_FALSE(main->TreeBeginDrag(IDC_PROJECT_TREE, values, none));
  EXPECT_EQ(deviceNames(comm1), before);
  EXPECT_EQ(children(loc({0})).size(), before.size());

  // A device lands just before the device it is dropped on.
  ASSERT_TRUE(drag(loc({0, 4}), loc({0, 1})));
  EXPECT_EQ(deviceNames(comm1), (std::vector<std::string>{"Room1", "Store", "Room2", "Meter", "Hall", "PC", "Lobby"}));
  EXPECT_EQ(children(loc({0})), (std::vector<std::string>{"Room1(03)", "Store(10)", "Room2(05)", "Meter(07)",
                                                            "Hall(09)", "PC(11)", "Lobby(12)"}));
  EXPECT_EQ(std::string(TreeLoc(main->selectedLocation()).Text()), "[ 0 1 ]");
  // Downwards as well.
  ASSERT_TRUE(drag(loc({0, 0}), loc({0, 6})));
  EXPECT_EQ(deviceNames(comm1), (std::vector<std::string>{"Store", "Room2", "Meter", "Hall", "PC", "Room1", "Lobby"}));

  // A comm lands just before the comm it is dropped on.
  ASSERT_TRUE(drag(loc({2}), loc({0})));
  EXPECT_EQ(commNames(theProject->getDefaultController()),
            (std::vector<std::string>{"InternalComm", plant::kSimComm, plant::kSerialComm, plant::kGatewayComm}));
  EXPECT_EQ(children(TreeLoc()), (std::vector<std::string>{plant::kSimComm, plant::kSerialComm, plant::kGatewayComm,
                                                             plant::kNode, "Viewer Pages"}));
  EXPECT_EQ(std::string(TreeLoc(main->selectedLocation()).Text()), "[ 0 ]");
  EXPECT_EQ(deviceNames(commNamed("DefaultController", plant::kSerialComm)).size(), 7u);
  TreeLoc comm = loc({1}), device = loc({1, 0});
  ASSERT_TRUE(main->TreeBeginDrag(IDC_PROJECT_TREE, values, comm));
  EXPECT_TRUE(main->TreeDragOver(IDC_PROJECT_TREE, values, comm));
  EXPECT_FALSE(main->TreeDragOver(IDC_PROJECT_TREE, values, device));
}

TEST_F(MainWindow, SplitterKeepsThePaneAreaWide) {
  open(Oem::kShipped);
  const int area = main->ItemWidth(IDC_PANE_AREA), tree = main->ItemWidth(IDC_PROJECT_TREE);
  const int left = main->ItemLeft(IDC_PANE_AREA), group = main->ItemWidth(IDC_TREE_GROUP);
  struct Case {
    int offset;
    bool allowed;
  } cases[] = {{area - 200, true}, {area - 199, false}, {2 - tree, true}, {1 - tree, false}, {0, true}};
  for (const Case& c : cases) EXPECT_EQ(main->splitterCanMove(c.offset), c.allowed) << c.offset;
  main->splitterMoved(40);
  EXPECT_EQ(main->ItemWidth(IDC_PANE_AREA), area - 40);
  EXPECT_EQ(main->ItemLeft(IDC_PANE_AREA), left + 40);
  EXPECT_EQ(main->ItemWidth(IDC_PROJECT_TREE), tree + 40);
  EXPECT_EQ(main->ItemWidth(IDC_TREE_GROUP), group + 40);
  ASSERT_NE(main->currentPane(), nullptr);
  QWidget* pane = dynamic_cast<Form*>(main->currentPane())->Intl()->Window();
  EXPECT_EQ(pane->x(), left + 40 + 1);
}

TEST_F(MainWindow, AboutShowsTheOemNameAndVersion) {
  open(Oem::kShipped, false);
  bool shown = false;
  whenShown(IDD_ABOUT, [&shown](Form* f) {
    shown = true;
    EXPECT_EQ(captionOf(f), "About");
    EXPECT_EQ(textOf(f, IDC_ABOUT_NAME), "Klimora V4.50");
    EXPECT_EQ(textOf(f, IDC_ABOUT_DEVELOPED_BY), "Developed For:\nKlimora Building Controls");
    EXPECT_TRUE(widgetOf(f, IDC_ABOUT_ICON)->isHidden());
    EXPECT_TRUE(widgetOf(f, IDC_ABOUT_HIDDEN_TEXT)->isHidden());
    EXPECT_TRUE(widgetOf(f, IDC_ABOUT_NAME)->font().bold());
    auto* picture = qobject_cast<QLabel*>(widgetOf(f, IDC_ABOUT_PICTURE));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    renderForm(f, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/about_klimora.png");
    f->Action(4711);  // any other command leaves it open
    press(f, 2);
  });
  showAbout(main);
  EXPECT_TRUE(shown);
  // The main window, its panes, the comm pane's five fixed sub-forms and
  // the I/O device pane's five tabs and the node pane's three.
  EXPECT_EQ(theFormApp.Count(), 1 + kPaneKindCount + 5 + 5 + 3);
}

// Pictures named by the template show without the code setting them, and a
// hosted control without a factory shows the dialog's face, not black.
TEST_F(MainWindow, TemplatePicturesAndBareCustomControls) {
  Form about(IDD_ABOUT);
  for (int id : {IDC_ABOUT_PICTURE, IDC_ABOUT_ICON}) {
    auto* label = qobject_cast<QLabel*>(widgetOf(&about, id));
    ASSERT_NE(label, nullptr) << id;
    EXPECT_FALSE(label->pixmap().isNull()) << id;
  }
  platform::DialogTemplate t;
  t.cx = 60;
  t.cy = 40;
  t.style = platform::ui::kWsPopup;
  t.fontName = "MS Shell Dlg";
  t.controls = {{"formcctrl", "", 4711, platform::ui::kWsChild | platform::ui::kWsVisible, 0, 5, 5, 30, 20}};
  registerDialogTemplate(30002, t);
  Form bare(30002);
  bare.Show();
  QWidget* hosted = widgetOf(&bare, 4711);
  const QImage shot = hosted->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), hosted->palette().color(hosted->backgroundRole()));
}

// Bitmap 103 holds a picture for every index of the tables: 47 of 16 x 16.
TEST_F(MainWindow, TreeStripHoldsEveryPicture) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(platform::findProgramResource(platform::kResBitmap, IDB_TREE_IMAGES, &data, &size));
  QImage strip;
  ASSERT_TRUE(strip.loadFromData(data, static_cast<int>(size)));
  EXPECT_EQ(strip.height(), 16);
  EXPECT_EQ(strip.width(), 16 * QVMainFormImpl::kTreeImageCount);
}

// The start-up of a build without its OEM text (this test program has none):
// the log viewer (a listener on a free port, where the environment sends the
// log in place of 9901) hears "Started." from QVmain, the error dialog says
// why and the program ends.
TEST(StartUp, WithoutTheOemTextEndsAfterTheError) {
  platform::ui::ensureApplication();
  std::mutex lock;
  std::condition_variable heard;
  bool started = false;
  UdpTestPeer viewer(
      [&](UdpTestPeer& peer, const std::vector<uint8_t>& d, const sockaddr_in& from) {
        const std::string bytes(d.begin(), d.end());
        // Any answer tells the channel that a log viewer is there.
        const uint8_t answer[4] = {0, 0, 0, 0};
        peer.Reply(from, answer, sizeof answer);
        if (bytes.find("QVmain") != std::string::npos && bytes.find("Started.") != std::string::npos) {
          std::lock_guard<std::mutex> hold(lock);
          started = true;
          heard.notify_all();
        }
      });
  ASSERT_TRUE(viewer.IsOpen());
  ScopedEnv port("QV_LOG_VIEWER_PORT", std::to_string(viewer.Port()));
  bool errorShown = false;
  whenShown(IDD_ERROR_DIALOG, [&errorShown](Form* f) {
    errorShown = true;
    EXPECT_EQ(captionOf(f), "OEM Initialization error");
    EXPECT_EQ(textOf(f, IDC_DLG_ERROR_TEXT), "Read OEM RCData Error:");
    press(f, 2);
  });
  EXPECT_FALSE(AppInit(""));
  EXPECT_TRUE(errorShown);
  EXPECT_EQ(theFormApp.Count(), 0);  // no window opened
  std::unique_lock<std::mutex> hold(lock);
  EXPECT_TRUE(heard.wait_for(hold, std::chrono::seconds(10), [&] { return started; }));
}

}  // namespace
