// Every dialog a menu command of the workbench opens, opened once through
// its menu entry (the entry's action triggered, as a click on it delivers
// the command) and found on the screen: a table of command -> dialog; the
// page commands also through the tree's context menus.
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "QVAPPS/live/qvapps_ids.h"
#include "QVAPPS/pagedlgs/pagedlgs_ids.h"
#include "QVAPPS/webviewer/ui/webviewerdlgs_ids.h"
#include "common_dlgs/commondlgs_ids.h"
#include "main_fixture.h"
#include "testing/forms/formdriver.h"

namespace {

using MenuDialogs = Workbench;

struct MenuCase {
  const char* what;
  bool plant;      // the plant fixture open, else nothing
  TreeLoc at;      // the selection (empty: none)
  int command;     // the menu entry
  int dialog;      // the template it shows
};

TEST_F(MenuDialogs, EachMenuCommandShowsItsDialog) {
  const MenuCase cases[] = {
      {"Add Device(s) with nothing selected: Add Comm", false, TreeLoc(), ID_ADD_DEVICES, IDD_ADD_COMM},
      {"Add Device(s) on a comm", true, loc({0}), ID_ADD_DEVICES, IDD_ADD_DEVICE},
      {"Copy Multi Devices", true, loc({0, 0}), ID_COPY_MULTI_DEVICES, IDD_APPLY_MULTI},
      {"New Page", true, loc({4}), ID_NEW_PAGE, IDD_NEW_PAGE},
      {"Rename Page", true, loc({4, 1}), ID_RENAME_PAGE, IDD_NEW_PAGE},
      {"Duplicate Page", true, loc({4, 1}), ID_DUPLICATE_PAGE, IDD_NEW_PAGE},
      {"Edit Page Title", true, loc({4, 1}), ID_EDIT_PAGE_TITLE, IDD_PAGE_TITLE},
      {"Create Viewer Exe", true, loc({4, 1}), ID_CREATE_VIEWER_EXE, IDD_CREATE_VIEWER},
      {"About", false, TreeLoc(), ID_ABOUT, IDD_ABOUT},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    start(Oem::kAllOn, c.plant ? fixture("plant", "plant.prj") : "");
    if (c.at.Depth() > 0) select(c.at);
    main->updateMenus();
    ASSERT_TRUE(enabled(c.command)) << "the menu entry is grayed";
    bool seen = false;
    whenShown(c.dialog, [&](Form* f) {
      seen = formOnScreen(f);
      f->Close();
    });
    menu(c.command)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(seen) << "dialog " << c.dialog << " was not on the screen";
    TearDown();
    SetUp();
  }
}

// With the viewer menus on, the page commands of the tree's context menus
// (a right click on the "Viewer Pages" folder or on a page, then the entry)
// each show their dialog on the screen.
TEST_F(MenuDialogs, EachPageContextCommandShowsItsDialog) {
  const MenuCase cases[] = {
      {"folder: New Page", true, loc({4}), ID_NEW_PAGE, IDD_NEW_PAGE},
      {"folder: Create Viewer", true, loc({4}), ID_CREATE_VIEWER_EXE, IDD_CREATE_VIEWER},
      {"folder: Update Web Viewer", true, loc({4}), ID_CREATE_VIEWER_SITE, IDD_UPDATE_WEB_VIEWER},
      {"page: Rename Page", true, loc({4, 1}), ID_RENAME_PAGE, IDD_NEW_PAGE},
      {"page: Duplicate Page", true, loc({4, 1}), ID_DUPLICATE_PAGE, IDD_NEW_PAGE},
      {"page: Edit Page Title", true, loc({4, 1}), ID_EDIT_PAGE_TITLE, IDD_PAGE_TITLE},
      {"page: Create Viewer", true, loc({4, 1}), ID_CREATE_VIEWER_EXE, IDD_CREATE_VIEWER},
      {"page: Update Web Viewer", true, loc({4, 1}), ID_CREATE_VIEWER_SITE, IDD_UPDATE_WEB_VIEWER},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    start(Oem::kAllOn, fixture("plant", "plant.prj"));
    QTreeWidgetItem* item = control->NodeAt(c.at);
    ASSERT_NE(item, nullptr);
    QTreeWidget* tree = item->treeWidget();
    tree->scrollToItem(item);
    bool seen = false;
    whenShown(c.dialog, [&](Form* f) {
      seen = formOnScreen(f);
      f->Close();
    });
    platform::ui::queuePopupChoice(c.command);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, tree->visualItemRect(item).center());
    QApplication::processEvents();
    const auto& offered = platform::ui::lastPopupMenu();
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(),
                            [&](const platform::ui::PopupEntry& e) { return e.id == c.command; }))
        << "the context menu does not offer the command";
    EXPECT_TRUE(seen) << "dialog " << c.dialog << " was not on the screen";
    TearDown();
    SetUp();
  }
}

// Close Project on an edited project asks whether to save, on the screen.
TEST_F(MenuDialogs, CloseProjectOnAnEditedProjectAsksOnTheScreen) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  CommDef* comm = commNamed("DefaultController", plant::kSerialComm);
  ASSERT_NE(comm, nullptr);
  ASSERT_GT(comm->deviceCount(), 0);
  comm->getDeviceAt(0)->changed(CF_NAME);
  ASSERT_TRUE(theProject->isDirty());
  main->updateMenus();
  ASSERT_TRUE(enabled(ID_CLOSE_PROJECT));
  bool seen = false;
  whenShown(IDD_YES_NO_CANCEL, [&](Form* f) {
    seen = formOnScreen(f);
    press(f, IDC_DLG_CANCEL);
  });
  menu(ID_CLOSE_PROJECT)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(seen);
}

}  // namespace
