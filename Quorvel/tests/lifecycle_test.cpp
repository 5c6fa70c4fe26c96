// The project lifecycle on the main window: the save question and its
// answers, the V2xx backup, loads that fail, Save and Save As, Close, New
// and the command line.
#include <sys/stat.h>

#include <QMenu>
#include <QCloseEvent>
#include <QPointer>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>

#include "Quorvel/iodev/iodeveditor.h"
#include "Quorvel/iodev/iodevident.h"
#include "Quorvel/iodev/mbdeveditor.h"
#include "Quorvel/mainwnd/startpage.h"
#include "main_fixture.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "model/pagedef.h"
#include "qvtoolslib/bytes.h"
#include "testing/forms/formdriver.h"

namespace {

// A V2xx project of the given record version: an empty header record and
// no nodes (the default controller alone).
std::string legacyProject(uint32_t version) {
  std::string b(24, '\0');
  auto* p = reinterpret_cast<uint8_t*>(b.data());
  storeLE32(p, 0x42F69715u);
  storeLE32(p + 4, version);
  storeLE32(p + 8, 12);
  storeLE32(p + 12, 1);
  storeLE32(p + 16, 1);
  storeLE32(p + 20, 0);
  return b;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// A project file holds the page once it was saved with it.
int32_t pagesInFile(const std::string& path) {
  CountedPtr<ProjectMgr> p(newProjectMgr());
  const char* error = nullptr;
  return p->loadFile(path.c_str(), 0, &error) ? p->pageCount() : -1;
}

using Lifecycle = Workbench;

const std::vector<std::string> kPlantTop = {plant::kSerialComm, plant::kGatewayComm, plant::kSimComm, plant::kNode,
                                            "Viewer Pages"};

// Close Project over unsaved changes, for each answer to the save question.
// A save that fails or a Save As that is cancelled keeps the project open.
TEST_F(Lifecycle, SaveQuestionAnswers) {
  enum Path { kSaved, kGone, kNever };
  struct Case {
    const char* what;
    int button;
    Path path;
    bool closed;
    bool written;
    int errors;
  } cases[] = {
      {"yes", IDC_DLG_CONTINUE, kSaved, true, true, 0},
      {"no", IDC_DLG_SKIP_DEVICE, kSaved, true, false, 0},
      {"cancel", IDC_DLG_CANCEL, kSaved, false, false, 0},
      {"yes, the save fails", IDC_DLG_CONTINUE, kGone, false, false, 1},
      {"yes, Save As cancelled", IDC_DLG_CONTINUE, kNever, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(folder / "sub");
    const std::string file = fixture("plant", "sub/plant.prj");
    start(Oem::kAllOn, c.path == kNever ? "" : file);
    if (c.path == kNever) main->Action(ID_NEW_PROJECT);
    theProject->addPage("Extra");
    ASSERT_TRUE(theProject->isDirty());
    if (c.path == kGone) std::filesystem::remove_all(folder / "sub");
    const std::vector<std::string> before = children(TreeLoc());
    platform::ui::queueChooserCancel();
    DialogWatch watch;
    watch.answer(IDD_YES_NO_CANCEL, c.button);
    EXPECT_TRUE(main->Action(ID_CLOSE_PROJECT));
    ASSERT_EQ(watch.count(IDD_YES_NO_CANCEL), 1);
    EXPECT_EQ(watch.seen()[0].caption, "Save Project?");
    EXPECT_EQ(watch.seen()[0].text, "The contents of the project has changed.\n\nDo you want to save the changes?");
    EXPECT_EQ(watch.count(IDD_ERROR_DIALOG), c.errors);
    if (c.errors > 0) {
      EXPECT_EQ(watch.seen().back().caption, "Error");
    }
    EXPECT_EQ(platform::ui::pendingChooserAnswers(), c.path == kNever && c.button == IDC_DLG_CONTINUE ? 0u : 1u);
    if (c.path == kSaved) {
      EXPECT_EQ(pagesInFile(file), c.written ? 3 : 2);
    }
    if (c.closed) {
      EXPECT_TRUE(children(TreeLoc()).empty());
      EXPECT_EQ(main->currentPane(), main->pane(kStartPagePane));
      EXPECT_FALSE(theProject->isDirty());
      EXPECT_EQ(theProject->pageCount(), 0);
      EXPECT_FALSE(main->projectOpen());
      for (int id : {ID_SAVE_PROJECT, ID_SAVE_PROJECT_AS, ID_CLOSE_PROJECT}) EXPECT_FALSE(enabled(id)) << id;
      EXPECT_EQ(captionOf(main), "Klimora V4 Device Configurator ()");
    } else {
      EXPECT_EQ(children(TreeLoc()), before);
      EXPECT_TRUE(theProject->isDirty());
      EXPECT_GE(theProject->findPage("Extra"), 0);
      EXPECT_TRUE(enabled(ID_CLOSE_PROJECT));
    }
    TearDown();
    SetUp();
  }
}

// The same question guards Exit, Open and New: Cancel changes nothing.
TEST_F(Lifecycle, CancelKeepsTheWindowAndTheProject) {
  const std::string file = fixture("plant", "plant.prj");
  start(Oem::kAllOn, file);
  theProject->addPage("Extra");
  for (int id : {ID_EXIT, 2, ID_OPEN_PROJECT, ID_NEW_PROJECT}) {
    SCOPED_TRACE(id);
    DialogWatch watch;
    platform::ui::queueChooserAnswer(file);
    EXPECT_TRUE(main->Action(id));
    EXPECT_EQ(watch.count(IDD_YES_NO_CANCEL), 1);
    EXPECT_EQ(platform::ui::pendingChooserAnswers(), 1u);  // Open never asked for a file
    platform::ui::clearChooserAnswers();
    EXPECT_TRUE(main->Intl()->Window()->isVisible());
    EXPECT_GE(theProject->findPage("Extra"), 0);
    EXPECT_EQ(children(TreeLoc()), kPlantTop);
  }
}

// Files of version 706 and older are V2xx projects: the user is asked, and
// a byte copy is made (over an older one) before the upgrade. 707 is not.
TEST_F(Lifecycle, V2xxBackup) {
  struct Case {
    uint32_t version;
    bool asks;
  } cases[] = {{706, true}, {707, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string bytes = legacyProject(c.version);
    const std::string file = folder / "old.prj", backup = folder / "old_V2xx.prj";
    writeBytes(file, bytes);
    writeBytes(backup, "an older backup");
    start(Oem::kAllOn, "");
    DialogWatch watch;
    watch.answer(IDD_OK_CANCEL, IDC_DLG_OK);
    main->openProject(file.c_str());
    EXPECT_EQ(watch.count(IDD_OK_CANCEL), c.asks ? 1 : 0);
    EXPECT_EQ(readBytes(backup), c.asks ? bytes : "an older backup");
    if (c.asks) {
      EXPECT_EQ(watch.seen()[0].caption, "Create V2xx backup ?");
      EXPECT_EQ(watch.seen()[0].text,
                "This project will be upgraded to the new Klimora V3xx format but a backup file (old_V2xx.prj) will "
                "be created first.");
      EXPECT_EQ(readBytes(file), bytes);  // the file itself is only read
      EXPECT_STREQ(theProject->getPath(), file.c_str());
      EXPECT_EQ(children(TreeLoc()), std::vector<std::string>{"Viewer Pages"});
      EXPECT_TRUE(enabled(ID_SAVE_PROJECT));
    }
    TearDown();
    SetUp();
  }
}

// Cancel at the V2xx question, a file that does not load and a file that
// cannot be opened leave the project and the tree as they were.
TEST_F(Lifecycle, FailedOpeningsChangeNothing) {
  const std::string file = fixture("plant", "plant.prj");
  writeBytes(folder / "old.prj", legacyProject(706));
  writeBytes(folder / "junk.prj", std::string(40, 'x'));
  std::string cut = readBytes(file);
  writeBytes(folder / "cut.prj", cut.substr(0, cut.size() / 2));
  struct Case {
    std::string path;
    int questions;
    const char* errorCaption;
    const char* errorText;  // null: the loader's text
  } cases[] = {
      {folder / "old.prj", 1, nullptr, nullptr},
      {folder / "junk.prj", 0, "Can't open project", nullptr},
      {folder / "cut.prj", 0, "Can't open project", nullptr},
      {folder / "missing.prj", 0, "Can't open project", "Can't open project"},
  };
  start(Oem::kAllOn, file);
  select(loc({0, 1}));
  const TreeLoc selected = main->selectedLocation();
  AppPage* pane = main->currentPane();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DialogWatch watch;
    main->openProject(c.path.c_str());
    EXPECT_EQ(watch.count(IDD_OK_CANCEL), c.questions);
    EXPECT_FALSE(exists(folder / "old_V2xx.prj"));
    EXPECT_EQ(watch.count(IDD_ERROR_DIALOG), c.errorCaption != nullptr ? 1 : 0);
    if (c.errorCaption != nullptr) {
      EXPECT_EQ(watch.seen().back().caption, c.errorCaption);
      if (c.errorText != nullptr) {
        EXPECT_EQ(watch.seen().back().text, c.errorText);
      } else {
        EXPECT_NE(watch.seen().back().text.find(c.path), std::string::npos) << watch.seen().back().text;
      }
    }
    EXPECT_STREQ(theProject->getPath(), file.c_str());
    EXPECT_EQ(theProject->pageCount(), 2);
    EXPECT_EQ(children(TreeLoc()), kPlantTop);
    EXPECT_EQ(children(loc({0})).size(), 7u);
    EXPECT_TRUE(main->selectedLocation() == selected);
    EXPECT_EQ(main->currentPane(), pane);
    EXPECT_EQ(main->startPage() != nullptr ? 1 : 0, 1);
  }
}

// The command line is the path as it stands: quoted, it is not found; of
// separators only, it names nothing.
TEST_F(Lifecycle, CommandLine) {
  const std::string file = fixture("plant", "plant.prj");
  struct Case {
    std::string line;
    int errors;
    bool opened;
  } cases[] = {{file, 0, true}, {"\"" + file + "\"", 1, false}, {" , \t ", 0, false}, {"", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DialogWatch watch;
    start(Oem::kAllOn, c.line);
    EXPECT_EQ(watch.count(IDD_ERROR_DIALOG), c.errors);
    if (c.errors > 0) {
      EXPECT_EQ(watch.seen()[0].caption, "Can't open project");
      EXPECT_EQ(watch.seen()[0].text, "Can't open project");
    }
    EXPECT_EQ(!children(TreeLoc()).empty(), c.opened);
    EXPECT_EQ(enabled(ID_SAVE_PROJECT), c.opened);
    TearDown();
    SetUp();
  }
}

// Save As adds ".prj" to a name without extension and keeps any other; the
// recent list learns only of files that were written.
TEST_F(Lifecycle, SaveAs) {
  std::filesystem::create_directories(folder / "out");
  writeBytes(folder / "out/x.bak", "keep");
  struct Case {
    std::string chosen;
    std::string written;  // empty: nothing is
    int errors;
  } cases[] = {
      {folder / "out/x", folder / "out/x.prj", 0},
      {folder / "out/y.bak", folder / "out/y.bak", 0},
      {folder / "gone/z", "", 1},
  };
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  auto* start = dynamic_cast<StartPageEditorImpl*>(main->startPage());
  ASSERT_NE(start, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const size_t recent = start->list().size();
    DialogWatch watch;
    platform::ui::queueChooserAnswer(c.chosen);
    EXPECT_TRUE(main->Action(ID_SAVE_PROJECT_AS));
    EXPECT_EQ(watch.count(IDD_ERROR_DIALOG), c.errors);
    if (!c.written.empty()) {
      EXPECT_EQ(pagesInFile(c.written), 2);
      EXPECT_EQ(captionOf(main), "Klimora V4 Device Configurator (" + c.written + ")");
      EXPECT_EQ(modeOf(c.written), 0600);  // a new file is the owner's alone
      EXPECT_STREQ(start->list().at(0)->path, c.written.c_str());
    }
    EXPECT_EQ(start->list().size(), recent + (c.written.empty() ? 0 : 1));
  }
  EXPECT_EQ(readBytes(folder / "out/x.bak"), "keep");
  EXPECT_FALSE(exists(folder / "out/x"));
}

// Save with an empty path is Save As; a save over a file keeps its mode.
TEST_F(Lifecycle, SaveWithoutAPathAndOverAFile) {
  start(Oem::kAllOn, "");
  main->Action(ID_NEW_PROJECT);
  theProject->addPage("First");
  platform::ui::queueChooserAnswer(folder / "fresh");
  EXPECT_TRUE(main->Action(ID_SAVE_PROJECT));
  EXPECT_EQ(pagesInFile(folder / "fresh.prj"), 1);
  EXPECT_FALSE(theProject->isDirty());

  const std::string file = folder / "fresh.prj";
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  theProject->addPage("Second");
  DialogWatch watch;
  EXPECT_TRUE(main->lifecycle().saveProject());
  EXPECT_EQ(watch.seen().size(), 0u);
  EXPECT_EQ(pagesInFile(file), 2);
  EXPECT_EQ(modeOf(file), 0640);
  EXPECT_EQ(platform::ui::pendingChooserAnswers(), 0u);
}

// New Project: the pages folder only with the viewer editor menu; the
// project commands enabled; no pane shown.
TEST_F(Lifecycle, NewProject) {
  struct Case {
    Oem oem;
    std::vector<std::string> top;
  } cases[] = {{Oem::kAllOn, {"Viewer Pages"}}, {Oem::kShipped, {}}};
  for (const Case& c : cases) {
    start(c.oem, fixture("plant", "plant.prj"));
    EXPECT_TRUE(main->Action(ID_NEW_PROJECT));
    EXPECT_EQ(children(TreeLoc()), c.top);
    EXPECT_EQ(main->currentPane(), nullptr);
    EXPECT_TRUE(main->projectOpen());
    EXPECT_EQ(main->selectedLocation().Depth(), 0);
    EXPECT_EQ(theProject->pageCount(), 0);
    for (int id : {ID_SAVE_PROJECT, ID_SAVE_PROJECT_AS, ID_CLOSE_PROJECT}) EXPECT_TRUE(enabled(id)) << id;
    EXPECT_EQ(captionOf(main), "Klimora V4 Device Configurator ()");
    TearDown();
    SetUp();
  }
}

// With the viewer menus on, the "Viewer Pages" folder is the program's first
// tree item; after New Project nothing is selected all the same, and the
// menus follow every click on the tree, a click on empty space included:
// a newcomer reaches Add Comm from the menu.
TEST_F(Lifecycle, MenusFollowTheTreeFromNewProjectOn) {
  start(Oem::kAllOn, "");
  menu(ID_NEW_PROJECT)->trigger();
  QApplication::processEvents();
  ASSERT_EQ(children(TreeLoc()), (std::vector<std::string>{"Viewer Pages"}));
  QTreeWidget* tree = control->NodeAt(loc({0}))->treeWidget();
  EXPECT_EQ(tree->currentItem(), nullptr);
  EXPECT_TRUE(enabled(ID_ADD_DEVICES));
  EXPECT_FALSE(enabled(ID_NEW_PAGE));

  main->Intl()->Window()->activateWindow();
  tree->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  const QRect folder = tree->visualItemRect(control->NodeAt(loc({0})));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, folder.center());
  ASSERT_EQ(tree->currentItem(), control->NodeAt(loc({0})));
  EXPECT_TRUE(enabled(ID_NEW_PAGE));
  EXPECT_FALSE(enabled(ID_ADD_DEVICES));

  const QPoint empty(folder.center().x(), tree->viewport()->height() - 4);
  ASSERT_EQ(tree->itemAt(empty), nullptr);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
  EXPECT_EQ(tree->currentItem(), nullptr);
  EXPECT_EQ(main->selectedLocation().Depth(), 0);
  EXPECT_FALSE(enabled(ID_NEW_PAGE));
  ASSERT_TRUE(enabled(ID_ADD_DEVICES));
  bool seen = false;
  whenShown(IDD_ADD_COMM, [&](Form* f) {
    seen = formOnScreen(f);
    f->Close();
  });
  menu(ID_ADD_DEVICES)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(seen);
}

// Open Project through the chooser: the project, its tree with the first
// item selected and expanded, the recent list, the title.
TEST_F(Lifecycle, OpenThroughTheChooser) {
  const std::string file = fixture("plant", "plant.prj");
  start(Oem::kAllOn, "");
  platform::ui::queueChooserAnswer(file);
  EXPECT_TRUE(main->Action(ID_OPEN_PROJECT));
  EXPECT_EQ(children(TreeLoc()), kPlantTop);
  EXPECT_TRUE(main->selectedLocation() == loc({0}));
  EXPECT_TRUE(control->NodeAt(loc({0}))->isExpanded());
  EXPECT_EQ(main->currentPane(), main->pane(kCommPane));
  EXPECT_EQ(captionOf(main), "Klimora V4 Device Configurator (" + file + ")");
  auto* start = dynamic_cast<StartPageEditorImpl*>(main->startPage());
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(start->list().size(), 1u);
  EXPECT_STREQ(start->list().at(0)->path, file.c_str());
}

// The runtimes alive per project: a pane that keeps a runtime of a project
// that was closed or replaced keeps its threads and ports running.
std::atomic<int> gProjectGeneration{0};
std::atomic<int> gLiveRuntimes[4];

struct CountedRuntime : FakeControllerRT {
  const int generation = gProjectGeneration.load();
  CountedRuntime() { ++gLiveRuntimes[generation]; }
  ~CountedRuntime() override { --gLiveRuntimes[generation]; }
};

struct CountingFactory : ControllerRuntimeFactory {
  CountingFactory() {
    gProjectGeneration.store(0);
    for (auto& n : gLiveRuntimes) n.store(0);
    setControllerRuntimeFactory(this);
  }
  ~CountingFactory() override { setControllerRuntimeFactory(nullptr); }
  CountingFactory(const CountingFactory&) = delete;
  CountingFactory& operator=(const CountingFactory&) = delete;
  ControllerRT* CreateControllerRTLocal(ControllerDef*, int32_t) override { return new CountedRuntime; }
  ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return new CountedRuntime; }
  ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override { return new CountedRuntime; }
  void startHistoryRecorder(int32_t, int32_t) override {}
};

// Close Project, and Open Project over an open one, after the Modbus and
// the I/O device panes showed devices: every pane lets go of the project's
// definitions and runtimes before they go.
TEST_F(Lifecycle, ClosingOrReplacingTheProjectLeavesNoPaneHoldingIt) {
  for (const int command : {ID_CLOSE_PROJECT, ID_OPEN_PROJECT}) {
    SCOPED_TRACE(command == ID_CLOSE_PROJECT ? "close" : "open over it");
    CountingFactory factory;
    const std::string file = fixture("plant", "plant.prj");
    start(Oem::kAllOn, file);
    ASSERT_GT(gLiveRuntimes[0].load(), 0);
    select(loc({0, 2}));  // the generic Modbus device
    QApplication::processEvents();
    ASSERT_EQ(main->currentPane(), main->pane(kModbusDevicePane));
    select(loc({0, 0}));  // a device with a program
    QApplication::processEvents();
    ASSERT_EQ(main->currentPane(), main->pane(kIODevicePane));
    select(loc({0}));
    QApplication::processEvents();
    gProjectGeneration.store(1);
    if (command == ID_OPEN_PROJECT) platform::ui::queueChooserAnswer(file);
    menu(command)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(gLiveRuntimes[0].load(), 0) << "a runtime of the project that went is kept";
    auto* modbus = dynamic_cast<MBDEVEditor*>(main->pane(kModbusDevicePane));
    auto* device = dynamic_cast<IODEVEditor*>(main->pane(kIODevicePane));
    ASSERT_NE(modbus, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(modbus->Device(), nullptr);
    EXPECT_EQ(device->ident()->Device(), nullptr);
    delete main;
    main = nullptr;
    theProject.release();
  }
}

}  // namespace

// Escape is Exit, as the close box is: with unsaved changes it asks, and
// Cancel keeps the workbench open. With one of its menus open Escape only
// closes the menu.
TEST_F(Lifecycle, EscapeIsExitWithTheSaveQuestion) {
  const std::string file = fixture("plant", "plant.prj");
  start(Oem::kAllOn, file);
  theProject->addPage("Extra");
  DialogWatch watch;  // Cancel to every question

  QMenuBar* bar = main->Intl()->Window()->menuBar();
  ASSERT_NE(bar, nullptr);
  QMenu* file0 = bar->actions().first()->menu();
  ASSERT_NE(file0, nullptr);
  file0->popup(bar->mapToGlobal(QPoint(0, bar->height())));
  ASSERT_TRUE(file0->isVisible());
  QTest::keyClick(file0, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(file0->isVisible());
  EXPECT_EQ(watch.count(IDD_YES_NO_CANCEL), 0);
  EXPECT_TRUE(main->Intl()->Window()->isVisible());

  QTest::keyClick(widgetOf(main, IDC_PROJECT_TREE), Qt::Key_Escape);
  QApplication::processEvents();
  ASSERT_EQ(watch.count(IDD_YES_NO_CANCEL), 1);
  EXPECT_EQ(watch.seen()[0].caption, "Save Project?");
  EXPECT_TRUE(main->Intl()->Window()->isVisible());
  EXPECT_TRUE(theFormApp.Contains(main->Intl()));
  EXPECT_GE(theProject->findPage("Extra"), 0);

  main->Intl()->Window()->close();  // the close box asks the same
  EXPECT_EQ(watch.count(IDD_YES_NO_CANCEL), 2);
  EXPECT_TRUE(main->Intl()->Window()->isVisible());
}

// Escape in a pane is the main window's: without unsaved changes the
// workbench ends at once.
TEST_F(Lifecycle, EscapeInAPaneEndsAnUnchangedProject) {
  const std::string file = fixture("plant", "plant.prj");
  start(Oem::kAllOn, file);
  ASSERT_FALSE(theProject->isDirty());
  select(loc({0}));  // the serial comm: its pane
  QApplication::processEvents();
  auto* pane = dynamic_cast<Form*>(main->currentPane());
  ASSERT_NE(pane, nullptr);
  DialogWatch watch;
  QWidget* name = widgetOf(pane, 1339);
  ASSERT_NE(name, nullptr);
  const Formintl* window = main->Intl();
  QTest::keyClick(name, Qt::Key_Escape);
  EXPECT_FALSE(theFormApp.Contains(window));
  main = nullptr;  // closed and deleted by the framework
  QApplication::processEvents();
  platform::ui::flushDeferredDeletes();
  EXPECT_EQ(watch.count(IDD_YES_NO_CANCEL), 0);
  EXPECT_FALSE(theProject.isSet());
}

namespace {

// The close box as the window manager presses it: a close event to the
// window, which a window that accepts it also loses on the screen.
void pressCloseBox(QWidget* window) {
  QCloseEvent close;
  QCoreApplication::sendEvent(window->windowHandle(), &close);
}

int openQuestions() {
  int n = 0;
  for (int i = 0; i < theFormApp.Count(); ++i) n += theFormApp.At(i)->TemplateId() == IDD_YES_NO_CANCEL ? 1 : 0;
  return n;
}

}  // namespace

// The close box pressed again while the save question waits is refused:
// one question, and its Cancel leaves the window and the project as they
// were.
TEST_F(Lifecycle, TheCloseBoxIsRefusedWhileTheSaveQuestionWaits) {
  const std::string file = fixture("plant", "plant.prj");
  start(Oem::kAllOn, file);
  theProject->addPage("Extra");
  QPointer<QWidget> window = main->Intl()->Window();
  auto most = std::make_shared<int>(0);
  auto done = std::make_shared<bool>(false);
  bool closedAgain = false;
  whenShown(IDD_YES_NO_CANCEL, [&](Form*) {
    // A second question, should one come, is answered Cancel too.
    once([most, done] { return *done || (*most = std::max(*most, openQuestions())) > 1; },
         [done] {
           if (Form* q = *done ? nullptr : openForm(IDD_YES_NO_CANCEL)) press(q, IDC_DLG_CANCEL);
         });
    pressCloseBox(window);  // again
    closedAgain = true;
    QApplication::processEvents();
    *most = std::max(*most, openQuestions());
    if (Form* q = openForm(IDD_YES_NO_CANCEL)) press(q, IDC_DLG_CANCEL);
  });
  pressCloseBox(window);  // the question
  *done = true;
  QApplication::processEvents();
  EXPECT_TRUE(closedAgain);
  EXPECT_EQ(*most, 1) << "one question only";
  ASSERT_FALSE(window.isNull()) << "the window was destroyed";
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isEnabled());
  EXPECT_TRUE(theFormApp.Contains(main->Intl()));
  EXPECT_GE(theProject->findPage("Extra"), 0);
  EXPECT_TRUE(theProject->isDirty());
}
