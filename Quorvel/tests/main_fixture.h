// A main window offscreen over a fixture project in a scratch folder that
// is also the program's data folder (the start page's list lives there).
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTreeWidgetItem>
#include <string>
#include <vector>

#include "Quorvel/mainwnd/QVmainform.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "Quorvel/panes.h"
#include "forms_src/form_tree.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "platform/ui/uidialogs.h"
#include "platform/ui/uipopup.h"
#include "platform/ui/uiwindow.h"
#include "shell_helpers.h"
#include "testing/fixtures/fixtureprojects.h"
#include "testing/tempfolder.h"

// Gives each test one offscreen main window and clears the process-wide state it leaves behind. A
// test normally has fixture write a project, then passes the returned path to start, which builds
// the window and finds its tree. The tree and menu helpers go through control and main, so they
// need a successful start first. Some tests also call TearDown themselves to run several windows
// in one body.
class Workbench : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::ensureApplication();
    // A static initialiser runs once per process, so later tests do not register the splitter
    // again.
    static const bool splitter = [] {
      registerCommonCctrl(IDC_SPLITTER);
      return true;
    }();
    (void)splitter;
    resetFirstTreeItemSelection();
    platform::ui::clearChooserAnswers();
    platform::ui::clearPopupChoices();
  }
  void TearDown() override {
    delete main;
    // Cleared so that a second TearDown, after one called by a test body, deletes nothing.
    main = nullptr;
    while (theFormApp.Count() > 0) theFormApp.At(0)->Owner()->Close();
    platform::ui::flushDeferredDeletes();
    theProject.release();
    resetOemConfig();
    platform::ui::clearChooserAnswers();
    platform::ui::clearPopupChoices();
  }

  // Writes a fixture project ("plant", "empty") into the scratch folder.
  std::string fixture(const std::string& name, const std::string& file) {
    const std::string at = folder / file;
    std::string error;
    EXPECT_TRUE(writeFixtureProject(name, at, error)) << error;
    theProject.release();
    return at;
  }
  // A main window with the command line given.
  void start(Oem oem, const std::string& commandLine) {
    // Applied before the form is constructed, because its template and menus follow the OEM text.
    applyOem(oem);
    main = new QVMainFormImpl(commandLine.c_str(), defaultPaneFactories());
    main->Show();
    QApplication::processEvents();
    control = dynamic_cast<FrmTreeType*>(main->treeControl());
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_NE(control, nullptr);
  }

  std::string text(const TreeLoc& at) const {
    QTreeWidgetItem* n = control->NodeAt(at);
    return n != nullptr ? n->text(0).toLatin1().toStdString() : "<none>";
  }
  std::vector<std::string> children(const TreeLoc& at) const {
    std::vector<std::string> out;
    // Stops at the first missing index, so a leaf gives an empty list.
    for (int i = 0; control->NodeAt(at.Child(i)) != nullptr; ++i) out.push_back(text(at.Child(i)));
    return out;
  }
  void select(const TreeLoc& at) {
    TreeLoc p(at);
    control->SelectItem(p);
  }
  QAction* menu(int id) const { return main->Intl()->Window()->menuAction(id); }
  // False for a missing entry as well as a grayed one.
  bool enabled(int id) const { return menu(id) != nullptr && menu(id)->isEnabled(); }
  std::string menuText(int id) const { return menu(id) != nullptr ? menu(id)->text().toLatin1().toStdString() : ""; }
  // Chooses an entry of the item's context menu.
  void contextCommand(const TreeLoc& at, int id) {
    // Queued first, so the answer is waiting when the popup opens.
    platform::ui::queuePopupChoice(id);
    TreeLoc p(at);
    main->TreeContextMenu(IDC_PROJECT_TREE, p);
  }

  ScratchFolder folder{"qvlife"};
  QVMainFormImpl* main = nullptr;
  // Belongs to main's tree, so usable only while main exists.
  FrmTreeType* control = nullptr;
};
