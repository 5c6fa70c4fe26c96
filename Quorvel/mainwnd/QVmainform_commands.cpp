// The main window's commands: the dispatch of command ids and the menu
// rule for the selected item over the command table, the tree's context
// menus, the sorts and exit.
#include "Quorvel/mainwnd/QVmainform.h"
#include "Quorvel/mainwnd/aboutform.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "QVAPPS/live/createviewer.h"
#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "QVAPPS/webviewer/ui/webviewerdlgs.h"
#include "editor/blkpastebuffer.h"
#include "forms_src/formintl.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

using platform::ui::PopupEntry;

namespace {

// Wording for the four edit entries, whose ids stay the same while updateMenus swaps their text:
// one set for a selected device, the other for a page.
struct EditTexts {
  const char* cut;
  const char* copy;
  const char* paste;
  const char* del;
};
constexpr EditTexts kBlockTexts = {"Cut Blocks\tCtrl+X", "Copy Blocks\tCtrl+C", "Paste Blocks\tCtrl+V",
                                   "Delete Blocks"};
constexpr EditTexts kItemTexts = {"Cut Items\tCtrl+X", "Copy Items\tCtrl+C", "Paste Items\tCtrl+V", "Delete Items"};

}  // namespace

bool QVMainFormImpl::Action(int id) {
  trace(__FILE__, __LINE__, "QVMainFormImpl::Action id=%d", id);
  // An id without a row in the command table returns false as not handled. Once a row is found the
  // answer is true, even if its handler returned early without doing its work.
  const CommandRow* row = commandRow(id);
  if (row == nullptr) return false;
  CommandTargets targets{*this, *lifecycle_, *devices_};
  row->run(targets);
  return true;
}

// Grays every row that has an enabling rule, then turns on those the rule allows for the selected
// level. Rows whose enables is 0 are skipped by the graying loop and keep their state.
void QVMainFormImpl::updateMenus() {
  const CommandState state{devices_->clipboardLevel()};
  for (const CommandRow& row : commandTable()) {
    if (row.enables != 0) Enable(kFormMenuId, false, row.id);
  }
  if (oemCreateViewerMenuItem()) {
    Enable(kFormMenuId, theProject && theProject->pageCount() > 0, ID_CREATE_VIEWER_EXE);
    Enable(kFormMenuId, false, ID_CREATE_VIEWER_SITE);
  }
  // Paste follows the paste buffer, and each relabelling also switches the block commands off
  // again.
  auto setEditTexts = [this](const EditTexts& t, bool pasteable) {
    SetText(kFormMenuId, t.cut, ID_EDIT_CUT);
    SetText(kFormMenuId, t.copy, ID_EDIT_COPY);
    SetText(kFormMenuId, t.paste, ID_EDIT_PASTE);
    SetText(kFormMenuId, t.del, ID_EDIT_DELETE);
    Enable(kFormMenuId, pasteable, ID_EDIT_PASTE);
    enableBlockCommands(false);
  };
  // At levels other than device and page neither call runs, so the edit entries keep their last
  // wording.
  const int32_t level = currentTreeCord().level;
  if (level == kTreeDevice) setEditTexts(kBlockTexts, g_blkPasteBuffer.isSet() && g_blkPasteBuffer->HasContents());
  if (level == kTreePage) setEditTexts(kItemTexts, g_itemPasteBuffer.isSet() && g_itemPasteBuffer->HasContents());
  for (const CommandRow& row : commandTable()) {
    if (enabledAt(row, level, state)) Enable(kFormMenuId, true, row.id);
  }
}

std::vector<PopupEntry> QVMainFormImpl::contextMenuEntries(int32_t level) {
  return contextEntries(level, CommandState{devices_->clipboardLevel()});
}

// The menu's command acts on the item that was right-clicked; the
// selection stays where it is, and once the menu is done the main menu's
// commands act on the selected item again (not on one right-clicked and
// left).
void QVMainFormImpl::TreeContextMenu(int, TreeLoc& location) {
  // An empty location is no item, so there is nothing to open a menu for.
  if (location.Depth() == 0) return;
  const TreeCord key = tree_->keyOf(location);
  if (key.level < kTreeController || key.level > kTreePage) return;
  // Set before the menu opens, because the sort commands read these two and not the tree's
  // selection.
  currentDef_ = key.cord;
  contextLevel_ = key.level;
  const int chosen = platform::ui::popupMenu(Intl()->Window(), contextMenuEntries(key.level));
  // 0 means nothing was chosen; commandLoc_ then never moves to the right-clicked item.
  if (chosen != 0) {
    commandLoc_ = location;
    Action(chosen);
  }
  // Runs after the command, which may have changed the tree or cleared selected_ (deletePage can),
  // so the key is read afresh from selected_ here.
  if (theProject && tree_) {
    const TreeCord selected = tree_->keyOf(selected_);
    commandLoc_ = selected_;
    currentDef_ = selected.cord;
    contextLevel_ = selected.level;
  }
}

void QVMainFormImpl::sortByName() {
  if (!theProject) return;
  // On a node its comms are sorted; any other level sorts within the comm that currentDef_ belongs
  // to.
  if (contextLevel_ == kTreeController) {
    ControllerDef* node = theProject->controllerOfCord(currentDef_);
    if (node == nullptr) return;
    node->sortComms();
  } else {
    CommDef* comm = theProject->commOfCord(currentDef_);
    if (comm == nullptr) return;
    comm->sortByName();
  }
  // The empty key and location rebuild the whole tree. Sorting moves items, so the old location
  // can't be reused and the item is selected again through its cord.
  rebuildTree(TreeCord(), TreeLoc());
  selectAndExpand(TreeCord::fromCord(currentDef_));
}

void QVMainFormImpl::sortByAddress() {
  CommDef* comm = theProject ? theProject->commOfCord(currentDef_) : nullptr;
  if (comm == nullptr) return;
  comm->sortByAddress();
  rebuildTree(TreeCord(), TreeLoc());
  selectAndExpand(TreeCord::fromCord(currentDef_));
}

void QVMainFormImpl::paneCommand(int id) {
  // With no pane shown the command does nothing, though Action still reports it as handled.
  if (currentPane_ != nullptr) currentPane_->command(id);
}

void QVMainFormImpl::showAboutBox() { showAbout(this); }

void QVMainFormImpl::createViewerExe() { showCreateViewerDlg(this, currentPageName()); }

void QVMainFormImpl::updateWebViewer() { showUpdateWebViewerDlg(this, currentPageName()); }

void QVMainFormImpl::exitProgram() {
  // A false from exitProject ends the command with the window still open.
  if (!lifecycle_->exitProject()) return;
  SetSelfOwned();
  Close();
}
