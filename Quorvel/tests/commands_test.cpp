// The main window's commands: the menu rule by tree level, the context
// menus, the sorts, the page commands that need no dialog, help and the
// dispatch table.
#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "QVAPPS/pageedit/viewereditormain.h"
#include "QVAPPS/pagedlgs/pagedlgs_ids.h"
#include "model/pageitemdef.h"

#include "empty_pane.h"
#include "main_fixture.h"
#include "model/pagedef.h"
#include "platform/datadir.h"

namespace {

using Commands = Workbench;
using platform::ui::PopupEntry;

const int kLevelCommands[] = {ID_ADD_DEVICES,   ID_DELETE_DEVICE,      ID_CUT_DEVICE,    ID_COPY_DEVICE,
                              ID_PASTE_DEVICE,  ID_COPY_MULTI_DEVICES, ID_EXPORT_BLOCKS, ID_EXPORT_MODBUS,
                              ID_PRINT_PROGRAM, ID_EXPORT_PROGRAM,     ID_NEW_PAGE,      ID_RENAME_PAGE,
                              ID_EDIT_PAGE_TITLE, ID_DUPLICATE_PAGE,   ID_DELETE_PAGE};

// A copy for the device clipboard (its kind is what the rules read).
CountedPtr<QVDef> copied(int32_t kind) {
  return kind != 0 ? CountedPtr<QVDef>(newControllerDef(CT_NETWORK, 0, "Copied")) : CountedPtr<QVDef>();
}

// What the menu enables for each kind of selection; the edit entries' texts
// follow blocks or page items.
TEST_F(Commands, MenusByLevel) {
  const char* kBlocks[] = {"Cut Blocks\tCtrl+X", "Copy Blocks\tCtrl+C", "Paste Blocks\tCtrl+V", "Delete Blocks"};
  const char* kItems[] = {"Cut Items\tCtrl+X", "Copy Items\tCtrl+C", "Paste Items\tCtrl+V", "Delete Items"};
  struct Case {
    const char* what;
    TreeLoc at;  // empty: nothing selected
    int32_t clipboard;
    std::vector<int> on;
    const char** edit;  // the edit texts set, or null when left
  } cases[] = {
      {"nothing", TreeLoc(), 0, {ID_ADD_DEVICES}, nullptr},
      {"nothing, a comm copied", TreeLoc(), 2, {ID_ADD_DEVICES, ID_PASTE_DEVICE}, nullptr},
      {"nothing, a node copied", TreeLoc(), 1, {ID_ADD_DEVICES, ID_PASTE_DEVICE}, nullptr},
      {"nothing, a device copied", TreeLoc(), 3, {ID_ADD_DEVICES}, nullptr},
      {"node", loc({3}), 0, {ID_ADD_DEVICES, ID_DELETE_DEVICE, ID_CUT_DEVICE, ID_COPY_DEVICE}, nullptr},
      {"node, a comm copied",
       loc({3}),
       2,
       {ID_ADD_DEVICES, ID_DELETE_DEVICE, ID_CUT_DEVICE, ID_COPY_DEVICE, ID_PASTE_DEVICE},
       nullptr},
      {"node, a device copied", loc({3}), 3, {ID_ADD_DEVICES, ID_DELETE_DEVICE, ID_CUT_DEVICE, ID_COPY_DEVICE}, nullptr},
      {"comm, a device copied",
       loc({0}),
       3,
       {ID_ADD_DEVICES, ID_DELETE_DEVICE, ID_CUT_DEVICE, ID_COPY_DEVICE, ID_PASTE_DEVICE},
       nullptr},
      {"comm, a comm copied", loc({0}), 2, {ID_ADD_DEVICES, ID_DELETE_DEVICE, ID_CUT_DEVICE, ID_COPY_DEVICE}, nullptr},
      {"device",
       loc({0, 0}),
       3,
       {ID_DELETE_DEVICE, ID_CUT_DEVICE, ID_COPY_DEVICE, ID_COPY_MULTI_DEVICES, ID_EXPORT_BLOCKS, ID_EXPORT_MODBUS,
        ID_PRINT_PROGRAM, ID_EXPORT_PROGRAM},
       kBlocks},
      {"pages folder", loc({4}), 0, {ID_NEW_PAGE}, nullptr},
      {"page", loc({4, 1}), 0, {ID_EDIT_PAGE_TITLE, ID_RENAME_PAGE, ID_DUPLICATE_PAGE, ID_DELETE_PAGE}, kItems},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(Oem::kAllOn, c.at.Depth() == 0 ? "" : fixture("plant", "plant.prj"));
    main->devices().setClipboard(copied(c.clipboard), static_cast<TreeLevel>(c.clipboard));
    if (c.at.Depth() > 0) select(c.at);
    main->updateMenus();
    for (int id : kLevelCommands) {
      EXPECT_EQ(enabled(id), std::count(c.on.begin(), c.on.end(), id) == 1) << id;
    }
    if (c.edit != nullptr) {
      const int ids[] = {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE};
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(menuText(ids[i]), c.edit[i]);
        EXPECT_FALSE(enabled(ids[i])) << ids[i];  // nothing selected on the pane, nothing to paste
      }
    }
    // Viewer Exe needs a page; the website entry stays grayed in the main
    // menu; the sorts and help never are.
    EXPECT_EQ(enabled(ID_CREATE_VIEWER_EXE), c.at.Depth() > 0);
    EXPECT_FALSE(enabled(ID_CREATE_VIEWER_SITE));
    for (int id : {ID_SORT_BY_NAME, ID_SORT_BY_ADDRESS, ID_HELP_CONTENTS, ID_ABOUT, ID_QUICK_START}) {
      EXPECT_TRUE(enabled(id)) << id;
    }
    TearDown();
    SetUp();
  }
}

// Each level's context menu, top to bottom; Paste only with a copy the
// item takes. The menu leaves the selection alone.
TEST_F(Commands, ContextMenus) {
  const PopupEntry sep{0, ""};
  const PopupEntry paste{ID_PASTE_DEVICE, "Paste Device"};
  const std::vector<PopupEntry> head = {{ID_ADD_DEVICES, "Add Device(s)..."},
                                        {ID_DELETE_DEVICE, "Delete Device"},
                                        sep,
                                        {ID_CUT_DEVICE, "Cut Device"},
                                        {ID_COPY_DEVICE, "Copy Device"}};
  auto node = [&](bool withPaste) {
    std::vector<PopupEntry> m = head;
    if (withPaste) m.push_back(paste);
    m.push_back(sep);
    m.push_back({ID_SORT_BY_NAME, "Sort By Name"});
    return m;
  };
  auto comm = [&](bool withPaste) {
    std::vector<PopupEntry> m = head;
    if (withPaste) m.push_back(paste);
    m.push_back(sep);
    m.push_back({ID_SORT_BY_ADDRESS, "Sort By Address"});
    m.push_back({ID_SORT_BY_NAME, "Sort By Name"});
    return m;
  };
  const std::vector<PopupEntry> device = {{ID_DELETE_DEVICE, "Delete Device"},
                                          {ID_CUT_DEVICE, "Cut Device"},
                                          {ID_COPY_DEVICE, "Copy Device"},
                                          sep,
                                          {ID_COPY_MULTI_DEVICES, "Copy Multi Devices ..."},
                                          {ID_EXPORT_BLOCKS, "Export Block List ..."},
                                          {ID_EXPORT_MODBUS, "Export Modbus Addresses..."},
                                          {ID_PRINT_PROGRAM, "Print Program"},
                                          {ID_EXPORT_PROGRAM, "Export Program ..."}};
  const std::vector<PopupEntry> folderMenu = {{ID_NEW_PAGE, "New Page"},
                                              sep,
                                              {ID_CREATE_VIEWER_EXE, "Create Viewer..."},
                                              {ID_CREATE_VIEWER_SITE, "Update Web Viewer"}};
  const std::vector<PopupEntry> page = {{ID_RENAME_PAGE, "Rename Page"},
                                        sep,
                                        {ID_DUPLICATE_PAGE, "Duplicate Page"},
                                        {ID_DELETE_PAGE, "Delete Page"},
                                        {ID_EDIT_PAGE_TITLE, "Edit Page Title..."},
                                        sep,
                                        {ID_CREATE_VIEWER_EXE, "Create Viewer..."},
                                        {ID_CREATE_VIEWER_SITE, "Update Web Viewer"}};
  struct Case {
    const char* what;
    TreeLoc at;
    int32_t clipboard;
    std::vector<PopupEntry> entries;
  } cases[] = {
      {"node", loc({3}), 0, node(false)},        {"node, a comm copied", loc({3}), 2, node(true)},
      {"node, a device copied", loc({3}), 3, node(false)},
      {"comm", loc({0}), 0, comm(false)},        {"comm, a device copied", loc({0}), 3, comm(true)},
      {"comm, a comm copied", loc({0}), 2, comm(false)},
      {"device", loc({0, 3}), 3, device},        {"pages folder", loc({4}), 0, folderMenu},
      {"page", loc({4, 0}), 0, page},
  };
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({1}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->devices().setClipboard(copied(c.clipboard), static_cast<TreeLevel>(c.clipboard));
    contextCommand(c.at, 0);  // dismissed
    EXPECT_EQ(platform::ui::lastPopupMenu(), c.entries);
      EXPECT_TRUE(main->selectedLocation() == loc({1}));
    // Afterwards the main menu acts on the selection again.
    EXPECT_EQ(main->contextLevel(), kTreeComm);
    EXPECT_STREQ(main->currentDef().commName, plant::kGatewayComm);
  }
  // Nothing on an empty place; a block's menu is empty.
  platform::ui::clearPopupChoices();
  contextCommand(TreeLoc(), 0);
  EXPECT_TRUE(platform::ui::lastPopupMenu().empty());
  EXPECT_TRUE(main->contextMenuEntries(kTreeBlock).empty());
  platform::ui::clearPopupChoices();
}

// "Update Web Viewer" (the folder's and the pages' context entry) opens the
// site's users dialog over the window; nothing is sent before the user acts.
TEST_F(Commands, UpdateWebViewerOpensTheUsersDialog) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  int shown = 0;
  whenShown(581, [&](Form* f) {
    ++shown;
    press(f, 2);
  });
  EXPECT_TRUE(main->Action(ID_CREATE_VIEWER_SITE));
  EXPECT_EQ(shown, 1);
}

// Sort By Name sorts a node's comms from the node's menu and a comm's
// devices from the comm's; the sorted item is selected and expanded.
TEST_F(Commands, SortsFollowTheMenuTheyCameFrom) {
  const std::string file = fixture("plant", "plant.prj");
  start(Oem::kAllOn, file);
  ControllerDef* node = theProject->controllerOfCord(DefCord::forController(plant::kNode));
  ASSERT_NE(node, nullptr);
  node->addComm(CountedPtr<CommDef>(newCommDef(0, 0, "zeta")), -1);
  node->addComm(CountedPtr<CommDef>(newCommDef(0, 0, "alpha")), -1);
  main->rebuildTree(TreeCord(), TreeLoc());
  CommDef* comm1 = commNamed("DefaultController", plant::kSerialComm);
  const std::vector<std::string> devices = deviceNames(comm1);

  contextCommand(loc({3}), ID_SORT_BY_NAME);
  EXPECT_EQ(commNames(node), (std::vector<std::string>{"alpha", "InternalComm", plant::kNodeComm, "zeta"}));
  EXPECT_EQ(children(loc({3})), (std::vector<std::string>{"alpha", plant::kNodeComm, "zeta"}));
  EXPECT_EQ(deviceNames(comm1), devices);
  EXPECT_TRUE(main->selectedLocation() == loc({3}));
  EXPECT_TRUE(control->NodeAt(loc({3}))->isExpanded());

  contextCommand(loc({0}), ID_SORT_BY_NAME);
  EXPECT_EQ(deviceNames(comm1),
            (std::vector<std::string>{"Hall", "Lobby", "Meter", "PC", "Room1", "Room2", "Store"}));
  EXPECT_EQ(children(loc({0}))[0], "Hall(09)");
  EXPECT_TRUE(main->selectedLocation() == loc({0}));

  contextCommand(loc({0}), ID_SORT_BY_ADDRESS);
  EXPECT_EQ(deviceNames(comm1), devices);
  // The main menu's Sort By Name acts on the selected comm even after a
  // node's context menu was used.
  contextCommand(loc({3}), 0);
  select(loc({0}));
  main->Action(ID_SORT_BY_NAME);
  EXPECT_EQ(deviceNames(comm1)[0], "Hall");
}

// Delete Page asks nothing, selects the folder and leaves the pane without
// the page; from a context menu it deletes the page right-clicked.
TEST_F(Commands, DeletePage) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({4, 1}));
  auto* pages = dynamic_cast<ViewerEditorMainForm*>(main->pane(kGraphicPagePane));
  ASSERT_NE(pages->Page(), nullptr);
  DialogWatch watch;
  EXPECT_TRUE(main->Action(ID_DELETE_PAGE));
  EXPECT_TRUE(watch.seen().empty());
  EXPECT_EQ(theProject->findPage(plant::kPage2), -1);
  EXPECT_EQ(children(loc({4})), std::vector<std::string>{plant::kPage1});
  EXPECT_TRUE(main->selectedLocation() == loc({4}));
  EXPECT_EQ(main->currentPane(), nullptr);
  EXPECT_EQ(pages->Page(), nullptr);
  EXPECT_TRUE(enabled(ID_NEW_PAGE));
  EXPECT_FALSE(enabled(ID_DELETE_PAGE));

  // Right-click on a page that is not the selected one.
  theProject->addPage("Third");
  main->rebuildTree(TreeCord(), TreeLoc());
  select(loc({4, 1}));
  contextCommand(loc({4, 0}), ID_DELETE_PAGE);
  EXPECT_EQ(theProject->findPage(plant::kPage1), -1);
  EXPECT_EQ(children(loc({4})), std::vector<std::string>{"Third"});
  // Nothing to delete: the folder or nothing selected.
  EXPECT_TRUE(main->Action(ID_DELETE_PAGE));
  EXPECT_EQ(theProject->pageCount(), 1);
}

// Help opens the program's own help files with the desktop's viewer.
TEST_F(Commands, HelpFilesBesideTheProgram) {
  std::vector<std::string> opened;
  platform::ui::setDocumentOpener([&opened](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  start(Oem::kAllOn, "");
  EXPECT_TRUE(main->Action(ID_HELP_CONTENTS));
  EXPECT_TRUE(main->Action(ID_QUICK_START));
  platform::ui::setDocumentOpener(nullptr);
  const std::string folderOfProgram = platform::executableFolder();
  ASSERT_FALSE(folderOfProgram.empty());
  EXPECT_EQ(folderOfProgram.front(), '/');
  EXPECT_EQ(opened, (std::vector<std::string>{folderOfProgram + "config.chm", folderOfProgram + "QuickTutorial.chm"}));
}

// The edit commands go to the pane shown, which says whether it took them.
class RecordingPane : public EmptyPane {
 public:
  RecordingPane(Form* parent, std::vector<int32_t>& log) : EmptyPane(parent, kCommPane), log_(log) {}
  bool command(int32_t id) override {
    log_.push_back(id);
    return true;
  }

 private:
  std::vector<int32_t>& log_;
};

TEST_F(Commands, EditCommandsGoToThePaneShown) {
  applyOem(Oem::kAllOn);
  std::vector<int32_t> log;
  PaneFactories panes = defaultPaneFactories();
  panes[kCommPane].make = [&log](Form* parent, StartPageParent*) -> AppPage* {
    return new RecordingPane(parent, log);
  };
  main = new QVMainFormImpl(fixture("plant", "plant.prj").c_str(), panes);
  main->Show();
  control = dynamic_cast<FrmTreeType*>(main->treeControl());
  select(loc({0}));
  ASSERT_EQ(main->currentPane(), main->pane(kCommPane));
  for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE}) EXPECT_TRUE(main->Action(id));
  EXPECT_EQ(log, (std::vector<int32_t>{ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE}));
  // No pane shown: nothing to pass them to.
  select(loc({4}));
  EXPECT_TRUE(main->Action(ID_EDIT_CUT));
  EXPECT_EQ(log.size(), 4u);
}

void typeInto(Form* f, int id, const char* text) {
  auto* e = qobject_cast<QLineEdit*>(widgetOf(f, id));
  ASSERT_NE(e, nullptr);
  e->setText(QString::fromLatin1(text));
}

// Answers the next page-name or title dialog: the text it starts from, then
// the text typed ("" presses Cancel).
void answerName(int tpl, std::string* shown, const char* typed) {
  whenShown(tpl, [shown, typed](Form* f) {
    if (shown != nullptr) *shown = textOf(f, IDC_PD_PAGE_NAME);
    if (typed[0] == '\0') {
      press(f, 2);
      return;
    }
    typeInto(f, IDC_PD_PAGE_NAME, typed);
    press(f, IDC_PD_OK);
  });
}

// New, rename, duplicate (a deep copy) and title on the plant's pages.
TEST_F(Commands, PageCommands) {
  const std::string file = fixture("plant", "plant.prj");
  start(Oem::kAllOn, file);
  PageDef* overview = theProject->getPage(theProject->findPage(plant::kPage1));
  overview->addItem(CountedPtr<PageItemDef>(new TextItemDef(overview, 10, 20, 100, 16, 0, "Hall")));
  ASSERT_TRUE(main->lifecycle().saveProject());

  // New Page from the folder: starts from "Untitled"; Cancel adds nothing.
  std::string shown;
  select(loc({4}));
  answerName(IDD_NEW_PAGE, &shown, "");
  EXPECT_TRUE(main->Action(ID_NEW_PAGE));
  EXPECT_EQ(shown, "Untitled");
  EXPECT_EQ(theProject->pageCount(), 2);
  answerName(IDD_NEW_PAGE, nullptr, "Cellar");
  main->Action(ID_NEW_PAGE);
  EXPECT_EQ(children(loc({4})), (std::vector<std::string>{plant::kPage1, plant::kPage2, "Cellar"}));
  EXPECT_GE(theProject->findPage("Cellar"), 0);
  EXPECT_TRUE(main->selectedLocation() == loc({4, 2}));
  EXPECT_EQ(main->currentPane(), main->pane(kGraphicPagePane));
  EXPECT_STREQ(main->currentPageName(), "Cellar");
  EXPECT_TRUE(enabled(ID_RENAME_PAGE));

  // Rename: the dialog starts from the name; key and label follow.
  select(loc({4, 1}));
  answerName(IDD_NEW_PAGE, &shown, "Furnace");
  main->Action(ID_RENAME_PAGE);
  EXPECT_EQ(shown, plant::kPage2);
  EXPECT_EQ(theProject->findPage(plant::kPage2), -1);
  EXPECT_GE(theProject->findPage("Furnace"), 0);
  EXPECT_EQ(text(loc({4, 1})), "Furnace");
  EXPECT_STREQ(main->tree()->keyOf(loc({4, 1})).name, "Furnace");
  EXPECT_EQ(std::string(TreeLoc(main->tree()->findItem(TreeCord::forPage("Furnace"))).Text()), "[ 4 1 ]");
  EXPECT_STREQ(main->currentPageName(), "Furnace");

  // Duplicate from the context menu of Overview: a free name made from its
  // own, the copy last, its items copies.
  EXPECT_EQ(children(loc({4})), (std::vector<std::string>{plant::kPage1, "Furnace", "Cellar"}));
  answerName(IDD_NEW_PAGE, &shown, "Overview copy");
  contextCommand(loc({4, 0}), ID_DUPLICATE_PAGE);
  EXPECT_EQ(shown, "Overview2");
  PageDef* copy = theProject->getPage(theProject->findPage("Overview copy"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(theProject->findPage("Overview copy"), theProject->pageCount() - 1);
  EXPECT_EQ(children(loc({4})).back(), "Overview copy");
  EXPECT_TRUE(main->selectedLocation() == loc({4, 3}));
  ASSERT_EQ(copy->itemCount(), 1);
  EXPECT_NE(copy->getItemAt(0), overview->getItemAt(0));
  static_cast<TextItemDef*>(copy->getItemAt(0))->x = 99;
  EXPECT_EQ(overview->getItemAt(0)->x, 10);
  EXPECT_STREQ(static_cast<TextItemDef*>(copy->getItemAt(0))->text, "Hall");

  // The title: stored back, and the project has changes to save.
  ASSERT_TRUE(main->lifecycle().saveProject());
  select(loc({4, 0}));
  answerName(IDD_PAGE_TITLE, &shown, "Plant overview");
  main->Action(ID_EDIT_PAGE_TITLE);
  EXPECT_STREQ(overview->getBackground(), "Plant overview");
  EXPECT_TRUE(theProject->isDirty());
}

// The dispatch takes the ids of its table and no others.
TEST_F(Commands, ActionTakesItsIds) {
  start(Oem::kAllOn, "");
  for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, ID_SAVE_PROJECT_AS, ID_DELETE_PAGE,
                 ID_SORT_BY_NAME, ID_SORT_BY_ADDRESS}) {
    platform::ui::queueChooserCancel();
    EXPECT_TRUE(main->Action(id)) << id;
  }
  platform::ui::clearChooserAnswers();
  for (int id : {4711, 1, 0, ID_CUT_ITEM}) EXPECT_FALSE(main->Action(id)) << id;
}

}  // namespace
