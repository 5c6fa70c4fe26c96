// The main window's commands: the dispatch of command ids, the menu rule
// for the selected item, the tree's context menus, the sorts, help and
// exit.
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
#include "platform/datadir.h"
#include "qvtoolslib/textutil.h"

using platform::ui::PopupEntry;

namespace {

// Grayed before the level's rule enables what applies.
constexpr int kLevelCommands[] = {ID_ADD_DEVICES,     ID_DELETE_DEVICE,  ID_CUT_DEVICE,   ID_COPY_DEVICE,
                                  ID_PASTE_DEVICE,    ID_COPY_MULTI_DEVICES, ID_EXPORT_BLOCKS, ID_EXPORT_MODBUS,
                                  ID_PRINT_PROGRAM,   ID_EXPORT_PROGRAM, ID_NEW_PAGE,     ID_RENAME_PAGE,
                                  ID_EDIT_PAGE_TITLE, ID_DUPLICATE_PAGE, ID_DELETE_PAGE};

struct EditTexts {
  const char* cut;
  const char* copy;
  const char* paste;
  const char* del;
};
constexpr EditTexts kBlockTexts = {"Cut Blocks\tCtrl+X", "Copy Blocks\tCtrl+C", "Paste Blocks\tCtrl+V",
                                   "Delete Blocks"};
constexpr EditTexts kItemTexts = {"Cut Items\tCtrl+X", "Copy Items\tCtrl+C", "Paste Items\tCtrl+V", "Delete Items"};

const PopupEntry kSeparator{0, ""};

}  // namespace

bool QVMainFormImpl::Action(int id) {
  trace(__FILE__, __LINE__, "QVMainFormImpl::Action id=%d", id);
  switch (id) {
    case kIdCancel:
    case ID_EXIT:
      exitProgram();
      return true;
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_EDIT_DELETE:
      if (currentPane_ != nullptr) currentPane_->command(id);
      return true;
    case ID_CLOSE_PROJECT:
      closeProject();
      return true;
    case ID_SAVE_PROJECT:
      saveProject();
      return true;
    case ID_SAVE_PROJECT_AS:
      saveProjectAs();
      return true;
    case ID_NEW_PROJECT:
      if (closeProject()) newProject();
      return true;
    case ID_NEW_PAGE:
      newPage();
      return true;
    case ID_RENAME_PAGE:
      renamePage();
      return true;
    case ID_DUPLICATE_PAGE:
      duplicatePage();
      return true;
    case ID_EDIT_PAGE_TITLE:
      editPageTitle();
      return true;
    case ID_DELETE_PAGE:
      deletePage();
      return true;
    case ID_OPEN_PROJECT:
      browseProject();
      return true;
    case ID_HELP_CONTENTS:
      openHelp("config.chm");
      return true;
    case ID_ABOUT:
      showAbout(this);
      return true;
    case ID_SORT_BY_NAME:
      sortByName();
      return true;
    case ID_SORT_BY_ADDRESS:
      sortByAddress();
      return true;
    case ID_QUICK_START:
      openHelp("QuickTutorial.chm");
      return true;
    case ID_CREATE_VIEWER_SITE:
      showUpdateWebViewerDlg(this, currentPageName());
      return true;
    case ID_ADD_DEVICES: addDevices(); return true;
    case ID_DELETE_DEVICE: deleteDevice(); return true;
    case ID_CUT_DEVICE: copyDevice(); deleteDevice(); return true;
    case ID_COPY_DEVICE: copyDevice(); return true;
    case ID_PASTE_DEVICE: pasteDevice(); return true;
    case ID_COPY_MULTI_DEVICES: copyMultiDevices(); return true;
    case ID_EXPORT_BLOCKS: exportBlockList(); return true;
    case ID_EXPORT_MODBUS: exportModbusAddresses(); return true;
    case ID_PRINT_PROGRAM: printProgram(); return true;
    case ID_EXPORT_PROGRAM: runExportProgram(); return true;
    case ID_CREATE_VIEWER_EXE:
      showCreateViewerDlg(this, currentPageName());
      return true;
    default:
      return false;
  }
}

void QVMainFormImpl::updateMenus() {
  for (int id : kLevelCommands) Enable(kFormMenuId, false, id);
  if (oemCreateViewerMenuItem()) {
    Enable(kFormMenuId, theProject && theProject->pageCount() > 0, ID_CREATE_VIEWER_EXE);
    Enable(kFormMenuId, false, ID_CREATE_VIEWER_SITE);
  }
  auto setEditTexts = [this](const EditTexts& t) {
    SetText(kFormMenuId, t.cut, ID_EDIT_CUT);
    SetText(kFormMenuId, t.copy, ID_EDIT_COPY);
    SetText(kFormMenuId, t.paste, ID_EDIT_PASTE);
    SetText(kFormMenuId, t.del, ID_EDIT_DELETE);
  };
  switch (currentTreeCord().level) {
    case kTreeRoot:
      Enable(kFormMenuId, true, ID_ADD_DEVICES);
      Enable(kFormMenuId, clipboardKind_ == kTreeComm || clipboardKind_ == kTreeController, ID_PASTE_DEVICE);
      break;
    case kTreeController:
    case kTreeComm:
      for (int id : {ID_ADD_DEVICES, ID_DELETE_DEVICE, ID_CUT_DEVICE, ID_COPY_DEVICE}) Enable(kFormMenuId, true, id);
      Enable(kFormMenuId, clipboardKind_ == currentTreeCord().level + 1, ID_PASTE_DEVICE);
      break;
    case kTreeDevice:
      setEditTexts(kBlockTexts);
      Enable(kFormMenuId, g_blkPasteBuffer.isSet() && g_blkPasteBuffer->HasContents(), ID_EDIT_PASTE);
      enableBlockCommands(false);
      for (int id : {ID_DELETE_DEVICE, ID_CUT_DEVICE, ID_COPY_DEVICE, ID_COPY_MULTI_DEVICES, ID_EXPORT_BLOCKS,
                     ID_EXPORT_MODBUS, ID_PRINT_PROGRAM, ID_EXPORT_PROGRAM}) {
        Enable(kFormMenuId, true, id);
      }
      break;
    case kTreeViewerPages:
      Enable(kFormMenuId, true, ID_NEW_PAGE);
      break;
    case kTreePage:
      setEditTexts(kItemTexts);
      Enable(kFormMenuId, g_itemPasteBuffer.isSet() && g_itemPasteBuffer->HasContents(), ID_EDIT_PASTE);
      enableBlockCommands(false);
      for (int id : {ID_EDIT_PAGE_TITLE, ID_RENAME_PAGE, ID_DUPLICATE_PAGE, ID_DELETE_PAGE}) {
        Enable(kFormMenuId, true, id);
      }
      break;
    default:  // a block: nothing more
      break;
  }
}

std::vector<PopupEntry> QVMainFormImpl::contextMenuEntries(int32_t level) {
  switch (level) {
    case kTreeController:
    case kTreeComm: {
      std::vector<PopupEntry> m = {{ID_ADD_DEVICES, "Add Device(s)..."}, {ID_DELETE_DEVICE, "Delete Device"},
                                   kSeparator,
                                   {ID_CUT_DEVICE, "Cut Device"},       {ID_COPY_DEVICE, "Copy Device"}};
      // A node takes a comm, a comm takes a device.
      if (clipboardKind_ == level + 1) m.push_back({ID_PASTE_DEVICE, "Paste Device"});
      m.push_back(kSeparator);
      if (level == kTreeComm) m.push_back({ID_SORT_BY_ADDRESS, "Sort By Address"});
      m.push_back({ID_SORT_BY_NAME, "Sort By Name"});
      return m;
    }
    case kTreeDevice:
      return {{ID_DELETE_DEVICE, "Delete Device"},
              {ID_CUT_DEVICE, "Cut Device"},
              {ID_COPY_DEVICE, "Copy Device"},
              kSeparator,
              {ID_COPY_MULTI_DEVICES, "Copy Multi Devices ..."},
              {ID_EXPORT_BLOCKS, "Export Block List ..."},
              {ID_EXPORT_MODBUS, "Export Modbus Addresses..."},
              {ID_PRINT_PROGRAM, "Print Program"},
              {ID_EXPORT_PROGRAM, "Export Program ..."}};
    case kTreeViewerPages:
      return {{ID_NEW_PAGE, "New Page"},
              kSeparator,
              {ID_CREATE_VIEWER_EXE, "Create Viewer..."},
              {ID_CREATE_VIEWER_SITE, "Update Web Viewer"}};
    case kTreePage:
      return {{ID_RENAME_PAGE, "Rename Page"},
              kSeparator,
              {ID_DUPLICATE_PAGE, "Duplicate Page"},
              {ID_DELETE_PAGE, "Delete Page"},
              {ID_EDIT_PAGE_TITLE, "Edit Page Title..."},
              kSeparator,
              {ID_CREATE_VIEWER_EXE, "Create Viewer..."},
              {ID_CREATE_VIEWER_SITE, "Update Web Viewer"}};
    default:  // a block: an empty menu
      return {};
  }
}

// The menu's command acts on the item that was right-clicked; the
// selection stays where it is, and once the menu is done the main menu's
// commands act on the selected item again (not on one right-clicked and
// left).
void QVMainFormImpl::TreeContextMenu(int, TreeLoc& location) {
  if (location.Depth() == 0) return;
  const TreeCord key = tree_->keyOf(location);
  if (key.level < kTreeController || key.level > kTreePage) return;
  currentDef_ = key.cord;
  contextLevel_ = key.level;
  const int chosen = platform::ui::popupMenu(Intl()->Window(), contextMenuEntries(key.level));
  if (chosen != 0) {
    commandLoc_ = location;
    Action(chosen);
  }
  if (theProject && tree_) {
    const TreeCord selected = tree_->keyOf(selected_);
    commandLoc_ = selected_;
    currentDef_ = selected.cord;
    contextLevel_ = selected.level;
  }
}

void QVMainFormImpl::setDeviceClipboard(CountedPtr<QVDef> def, int32_t kind) {
  deviceClipboard_ = def;
  clipboardKind_ = def.isSet() ? kind : 0;
}

void QVMainFormImpl::sortByName() {
  if (!theProject) return;
  if (contextLevel_ == kTreeController) {
    ControllerDef* node = theProject->controllerOfCord(currentDef_);
    if (node == nullptr) return;
    node->sortComms();
  } else {
    CommDef* comm = theProject->commOfCord(currentDef_);
    if (comm == nullptr) return;
    comm->sortByName();
  }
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

void QVMainFormImpl::openHelp(const char* file) {
  platform::ui::openDocument(platform::executableFolder() + (file != nullptr ? file : ""));
}

void QVMainFormImpl::exitProgram() {
  if (!closeProject()) return;
  theProject.release();
  if (startPage_ != nullptr) startPage_->saveRecent();
  SetSelfOwned();
  Close();
}
