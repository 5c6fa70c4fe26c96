// The main window: construction, panes, title, splitter and the services
// the program editor calls.
#include "Quorvel/mainwnd/QVmainform.h"

#include <cstring>
#include <string>

#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "Quorvel/scanlist/scanlist.h"
#include "common_dlgs/commondlgs.h"
#include "forms_src/cctrl.h"
#include "forms_src/formintl.h"
#include "forms_src/itemdef.h"
#include "model/devicedef.h"
#include "model/oemconfig.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

// Builds the configurator's main window and keeps the tree on the left, the pane on the right and
// the menus in step with the project. The panes are created once by factories and at most one is
// shown; showPaneFor picks it from the tree selection and hands it a cord, by which it finds its
// definition. Opening and saving, device commands and synchronisation are forwarded to three
// helper objects that hold references to this window. Panes must let go of definitions before
// these are replaced or destroyed, which is what clearPanes, releasePanes and releaseProject are
// for.
const TreeItemDef kTreeDef(IDC_PROJECT_TREE, IDB_TREE_IMAGES, QVMainFormImpl::kTreeImageCount, kOptGrowHeight);
const AnyItemDef kTreeGroupDef(IDC_TREE_GROUP, kOptGrowHeight);
const AnyItemDef kPaneAreaDef(IDC_PANE_AREA, kOptGrowHeight | kOptGrowWidth);
const AnyItemDef kSplitterDef(IDC_SPLITTER, kOptGrowHeight);
// Only the pane area grows in width, so widening the window leaves the tree as wide as the
// splitter set it. The null entry ends the list and must stay last.
const ItemDef* const kMainDefs[] = {&kTreeDef, &kTreeGroupDef, &kPaneAreaDef, &kSplitterDef, nullptr};

int mainTemplate() { return oemViewerEditorMenu() ? IDD_MAINWND_VIEWER : IDD_MAINWND; }

// The generic Modbus device has a pane of its own.
PaneKind devicePaneKind(int32_t devType) {
  return devType == kGenericModbusType ? kModbusDevicePane : kIODevicePane;
}

}  // namespace

// The order matters: the tree needs its control, the lifecycle helper needs the start page, and
// opening a project needs all of them, so it comes last.
QVMainFormImpl::QVMainFormImpl(const char* projectPath, const PaneFactories& panes)
    : Form(mainTemplate(), kMainDefs), templateId_(mainTemplate()), factories_(panes) {
  selected_.Clear();
  dragSource_.Clear();
  currentDef_.clear();
  installProject();
  treeControl_ = static_cast<TreeControl*>(Query(IDC_PROJECT_TREE, static_cast<TreeControlParent*>(this)));
  splitter_ = static_cast<HSplitterqv*>(Query(IDC_SPLITTER, static_cast<HSplitterqvParent*>(this)));
  tree_ = newDefCordTree(treeControl_);

  // The factory table is indexed by pane kind, so its entries must stand in the order of PaneKind.
  for (int32_t k = 0; k < kPaneKindCount; ++k) panes_[k] = panes[k].make(this, this);
  startPage_ = dynamic_cast<StartPageEditor*>(panes_[kStartPagePane]);
  // The factories must supply panes of these types: a mismatch casts to null, and showPaneFor and
  // clearPanes call through the pointers without a test.
  for (PaneKind k : kDefinitionPaneKinds) devPanes_[k] = dynamic_cast<QVDevPage*>(panes_[k]);
  pagePane_ = dynamic_cast<QVViewerPage*>(panes_[kGraphicPagePane]);
  lifecycle_ = std::make_unique<ProjectLifecycle>(*this, static_cast<ProjectView&>(*this), startPage_);
  devices_ = std::make_unique<DeviceCommands>(*this, static_cast<DeviceTreeView&>(*this));
  // The comm and I/O device panes hear of a definition brought up to date.
  sync_ = std::make_unique<SyncService>(*this, [this](DefCord cord) {
    for (PaneKind k : {kCommPane, kIODevicePane}) {
      if (auto* p = dynamic_cast<QVDevPagePlus*>(devPanes_[k])) p->defChanged(cord);
    }
  });

  setActivePage(panes_[kStartPagePane]);
  setTitle();

  enableBlockCommands(false);
  Enable(kFormMenuId, false, ID_EDIT_PASTE);
  updateMenus();

  if (!oemSaveBinProgram()) Delete(kFormMenuId, ID_EXPORT_PROGRAM);
  if (!oemHelpMenu()) {
    Delete(kFormMenuId, ID_QUICK_START);
    Delete(kFormMenuId, ID_HELP_CONTENTS);
  }
  // Unlike the entries deleted above, these two stay in the menu and are only greyed out.
  if (!oemCreateViewerMenuItem()) {
    Enable(kFormMenuId, false, ID_CREATE_VIEWER_EXE);
    Enable(kFormMenuId, false, ID_CREATE_VIEWER_SITE);
  }
  // Nothing to save or close yet.
  Enable(kFormMenuId, false, ID_SAVE_PROJECT);
  Enable(kFormMenuId, false, ID_SAVE_PROJECT_AS);
  Enable(kFormMenuId, false, ID_CLOSE_PROJECT);

  SetNum(0, oemApplicationIcon());

  // The command line is the path as it stands; one of only separators
  // names nothing.
  if (projectPath != nullptr && !isBlankText(projectPath)) lifecycle_->openProject(projectPath);
}

QVMainFormImpl::~QVMainFormImpl() {
  // Another main window may have registered itself since; its registration must survive.
  if (theMainForm == this) setMainForm(nullptr);
  // With no current pane sized() returns at once, so a resize during the deletions below touches
  // no pane.
  currentPane_ = nullptr;
  // The panes are child forms of this window: they go before it does.
  for (AppPage*& p : panes_) {
    // panes_ owns the panes; startPage_, pagePane_ and devPanes_ only point at the same objects.
    delete p;
    p = nullptr;
  }
  tree_.release();
}

bool QVMainFormImpl::newvalue(int id, FormValue&, int) {
  trace(__FILE__, __LINE__, "QVMainFormImpl newvalue id=%d.", id);
  return true;
}

bool QVMainFormImpl::newselect(int id, int ix, int select) {
  trace(__FILE__, __LINE__, "QVMainFormImpl newselect id=%d ix=%d select=%d.", id, ix, select);
  return true;
}

// The panes are child windows in the pane area: they follow its size.
void QVMainFormImpl::sized() {
  if (currentPane_ == nullptr) return;
  currentPane_->place(ItemLeft(IDC_PANE_AREA), ItemTop(IDC_PANE_AREA), ItemWidth(IDC_PANE_AREA),
                      ItemHeight(IDC_PANE_AREA));
}

// Null empties the pane area. The pane already shown is left as it is, so a caller that changes
// its cord does that separately, as showPaneFor does.
void QVMainFormImpl::setActivePage(AppPage* pane) {
  if (pane == currentPane_) return;
  const int x = ItemLeft(IDC_PANE_AREA), y = ItemTop(IDC_PANE_AREA);
  const int w = ItemWidth(IDC_PANE_AREA), h = ItemHeight(IDC_PANE_AREA);
  if (currentPane_ != nullptr) currentPane_->hide();
  currentPane_ = pane;
  if (pane != nullptr) pane->place(x, y, w, h);
}

// Controller, comm and device panes get their cord before they are shown, so they do not appear
// with the previous definition.
void QVMainFormImpl::showPaneFor() {
  const TreeCord key = currentTreeCord();
  switch (key.level) {
    case kTreeController:
    case kTreeComm: {
      QVDevPage* p = devPanes_[key.level == kTreeController ? kNodePane : kCommPane];
      p->setCord(key.cord);
      setActivePage(p);
      break;
    }
    case kTreeDevice: {
      DeviceDef* d = theProject ? theProject->deviceOfCord(key.cord) : nullptr;
      // A cord that no longer finds a device leaves the present pane up.
      if (d == nullptr) break;
      // The generic Modbus device has a pane of its own.
      QVDevPage* p = devPanes_[devicePaneKind(d->getDevType())];
      p->setCord(key.cord);
      setActivePage(p);
      break;
    }
    // Selecting a block changes nothing: whichever pane was shown stays.
    case kTreeBlock:
      break;
    case kTreePage: {
      setActivePage(pagePane_);
      copyString(currentPageName_, key.name, sizeof currentPageName_);
      // Without a project, or with a name that is not found, the index is -1 and the pane is shown
      // without a page.
      const int32_t ix = theProject ? theProject->findPage(key.name) : -1;
      pagePane_->setPage(ix >= 0 ? theProject->getPage(ix) : nullptr);
      break;
    }
    default:  // nothing selected, or the "Viewer Pages" folder
      setActivePage(nullptr);
      break;
  }
}

void QVMainFormImpl::setTitle() {
  char title[600];
  // Without a project the parentheses stay empty.
  formatToBuffer(title, sizeof title, "%s V4 Device Configurator (%s)", oemApplicationName(),
                 theProject ? theProject->getPath() : "");
  SetText(0, title);
}

// Maps a tree level to the panes that may hold something at or below it. Levels not named here,
// the controller among them, get the widest release.
PaneRelease QVMainFormImpl::releaseOfLevel(int32_t level) {
  switch (level) {
    case kTreeComm:
      return PaneRelease::kCommAndDevices;
    case kTreeDevice:
      return PaneRelease::kDevices;
    default:
      return PaneRelease::kAll;
  }
}

// An empty cord makes a pane let go of its definition. The releases nest: kDevices empties the two
// device panes, kCommAndDevices the comm pane as well, and kAll also the node pane; kNode empties
// the node pane alone. The page pane is not touched here.
void QVMainFormImpl::clearPanes(PaneRelease which) {
  DefCord none;
  none.clear();
  const bool all = which == PaneRelease::kAll;
  const bool comm = all || which == PaneRelease::kCommAndDevices;
  if (all || which == PaneRelease::kNode) devPanes_[kNodePane]->setCord(none);
  if (comm) devPanes_[kCommPane]->setCord(none);
  if (comm || which == PaneRelease::kDevices) {
    devPanes_[kIODevicePane]->setCord(none);
    devPanes_[kModbusDevicePane]->setCord(none);
  }
}

// A node's definitions are about to be replaced: the comm and device panes
// and the node pane's device tabs let go of them first (the node pane's
// identification goes on by its cord).
void QVMainFormImpl::releasePanes() {
  clearPanes(PaneRelease::kCommAndDevices);
  for (int32_t k = 0; k < kPaneKindCount; ++k) {
    // The hook is optional; where a factory has one, it is given the pane that factory made.
    if (factories_[k].releaseDevices) factories_[k].releaseDevices(panes_[k]);
  }
}

TreeCord QVMainFormImpl::currentTreeCord() { return tree_ ? tree_->keyOf(selected_) : TreeCord(); }

// A positive offset moves the splitter right. With a tree 200 wide, -198 leaves 2 and is allowed,
// -199 leaves 1 and is not; the pane area in turn must keep kMinPaneWidth.
bool QVMainFormImpl::splitterCanMove(int offset) {
  return ItemWidth(IDC_PROJECT_TREE) + offset >= 2 && ItemWidth(IDC_PANE_AREA) - offset >= kMinPaneWidth;
}

// What the tree gains the pane area loses, and its left edge moves by the same amount, so its
// right edge stays put. With an offset of 30, an area at 210 that is 600 wide becomes one at 240
// that is 570 wide, ending at 810 both times.
void QVMainFormImpl::splitterMoved(int offset) {
  ResizeItem(IDC_TREE_GROUP, ItemWidth(IDC_TREE_GROUP) + offset, ItemHeight(IDC_TREE_GROUP));
  ResizeItem(IDC_PROJECT_TREE, ItemWidth(IDC_PROJECT_TREE) + offset, ItemHeight(IDC_PROJECT_TREE));
  ResizeItem(IDC_PANE_AREA, ItemWidth(IDC_PANE_AREA) - offset, ItemHeight(IDC_PANE_AREA));
  MoveItem(IDC_PANE_AREA, ItemLeft(IDC_PANE_AREA) + offset, ItemTop(IDC_PANE_AREA));
  // Comes last, because the current pane is placed from the area's final position and size.
  sized();
}

void QVMainFormImpl::enableBlockCommands(bool enable) {
  // Paste is not among these: it is off from the start and enablePasteBlocks turns it on by
  // itself.
  for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE}) Enable(kFormMenuId, enable, id);
}

void QVMainFormImpl::enablePasteBlocks() { Enable(kFormMenuId, true, ID_EDIT_PASTE); }

char* QVMainFormImpl::getProjectName(char* buffer, int size) { return projectFileName(buffer, size); }

void QVMainFormImpl::openProject(const char* path) { lifecycle_->openProject(path); }

bool QVMainFormImpl::askSaveProject() { return lifecycle_->askSave(); }

bool QVMainFormImpl::checkSync(DefCord cord, ControllerRT* runtime, RTStatus status) {
  return sync_->checkSync(cord, runtime, status);
}

bool QVMainFormImpl::syncDefinition(ControllerRT* runtime, DefCord cord, SyncKind kind) {
  return sync_->syncDefinition(runtime, cord, kind);
}

bool QVMainFormImpl::syncDeviceProgram(ControllerRT* runtime, DeviceDef* device) {
  return sync_->syncDeviceProgram(runtime, device);
}

bool QVMainFormImpl::readNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status) {
  return sync_->readNonVolatiles(runtime, device, status);
}

bool QVMainFormImpl::writeNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status) {
  return sync_->writeNonVolatiles(runtime, device, status);
}

bool QVMainFormImpl::clearNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status) {
  return sync_->clearNonVolatiles(runtime, device, status);
}

std::vector<DeviceDef*> QVMainFormImpl::chooseTargetDevices(const char* name,
                                                            const std::vector<DeviceDef*>& candidates, Form* owner) {
  return devices_->chooseTargetDevices(name, candidates, owner);
}

// The items are removed through the old tree object before a new one takes over the control. The
// stored locations are cleared with them, since they would point at items that are gone.
void QVMainFormImpl::resetTree() {
  tree_->removeChildren(TreeLoc());
  tree_ = newDefCordTree(treeControl_);
  selected_.Clear();
  commandLoc_.Clear();
  currentDef_.clear();
}

void QVMainFormImpl::enableProjectCommands(bool on) {
  for (int id : {ID_SAVE_PROJECT, ID_SAVE_PROJECT_AS, ID_CLOSE_PROJECT}) Enable(kFormMenuId, on, id);
}

// The page pane lets go of its page before the project's definitions go.
void QVMainFormImpl::releaseProject() {
  // The update has to run while the pane still has its page; after the next line there is none.
  pagePane_->update();
  pagePane_->setPage(nullptr);
  clearPanes(PaneRelease::kAll);
}

// releaseProject empties the panes but leaves the tree and its selection alone, so going by the
// selection again gives the pane its cord back.
void QVMainFormImpl::loadFailed() { showPaneFor(); }

// The pane is hidden and the old selection dropped before the rebuild, so neither refers to the
// tree or project that was there before.
void QVMainFormImpl::showLoaded() {
  setActivePage(nullptr);
  selected_.Clear();
  currentDef_.clear();
  rebuildTree(TreeCord(), TreeLoc());
  TreeLoc first;
  first.Push(0);
  // The root level here means that the tree has no first item, and then nothing is selected.
  if (tree_->keyOf(first).level != kTreeRoot) {
    treeControl_->SelectItem(first);
    treeControl_->ExpandItem(first);
  }
  enableProjectCommands(true);
  setTitle();
}

void QVMainFormImpl::showNew() {
  resetTree();
  enableProjectCommands(true);
  if (oemViewerEditorMenu()) {
    TreeLoc folder = appendChild(TreeLoc(), TreeCord::forLevel(kTreeViewerPages));
    treeControl_->ExpandItem(folder);
  }
  // The folder may have been the program's first item and taken the
  // selection: the tree, the menus and the pane start from nothing.
  TreeLoc none;
  treeControl_->SelectItem(none);
  selected_.Clear();
  currentDef_.clear();
  // Set before updateMenus, so that the menus are worked out for an open project.
  projectOpen_ = true;
  setTitle();
  updateMenus();
  // With nothing selected this empties the pane area, which also takes the start page away.
  showPaneFor();
}

// The counterpart of showNew: the flag falls before the menus are updated, and the start page
// takes the place of the last pane.
void QVMainFormImpl::showClosed() {
  projectOpen_ = false;
  resetTree();
  setActivePage(startPage_);
  setTitle();
  updateMenus();
  enableProjectCommands(false);
}
