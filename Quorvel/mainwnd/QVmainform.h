// The workbench's main window: the project tree left, a splitter, and right
// of it the pane of whatever the tree has selected, and the menus. It owns
// the tree model, the panes (each built once from the factory table it is
// handed), and the project lifecycle, the device commands and the sync
// service, for which it is the window; its commands come from the command
// table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "QVAPPS/deftree/defcordtree.h"
#include "Quorvel/mainwnd/commandtable.h"
#include "Quorvel/mainwnd/devicecommands.h"
#include "Quorvel/mainwnd/panekinds.h"
#include "Quorvel/mainwnd/projectlifecycle.h"
#include "Quorvel/mainwnd/syncservice.h"
#include "mainform/mainform.h"
#include "forms_src/form.h"
#include "forms_src/hsplitter.h"
#include "forms_src/treecontrol.h"
#include "platform/ui/uipopup.h"

class PageDef;
class QVDef;

class QVMainFormImpl : public Form,
                       public TreeControlParent,
                       public HSplitterqvParent,
                       public QVMainForm,
                       public StartPageParent,
                       private WindowCommands,
                       private ProjectView,
                       private DeviceTreeView {
 public:
  QVMainFormImpl(const char* projectPath, const PaneFactories& panes);
  ~QVMainFormImpl() override;

  // Form.
  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void sized() override;

  // TreeControlParent.
  void TreeSelect(int id, TreeLoc& location) override;
  void TreeDelKey(int id) override;
  void TreeContextMenu(int id, TreeLoc& location) override;
  bool TreeBeginDrag(int id, int32_t* values, TreeLoc& location) override;
  bool TreeDragOver(int id, int32_t* values, TreeLoc& location) override;
  bool TreeDrop(int id, int32_t* values, TreeLoc& location) override;

  // HSplitterqvParent.
  void splitterMoved(int offset) override;
  bool splitterCanMove(int offset) override;

  // QVMainForm: the synchronisation and the non-volatile services are the
  // sync service's (syncservice.h).
  bool checkSync(DefCord cord, ControllerRT* runtime, RTStatus status) override;
  bool syncDefinition(ControllerRT* runtime, DefCord cord, SyncKind kind) override;
  bool syncDeviceProgram(ControllerRT* runtime, DeviceDef* device) override;
  bool readNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status) override;
  bool writeNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status) override;
  bool clearNonVolatiles(ControllerRT* runtime, DeviceDef* device, RTStatus& status) override;
  void enableBlockCommands(bool enable) override;
  void enablePasteBlocks() override;
  void updateTreeItem(DefCord cord) override;
  void addTreeItem(DefCord cord) override;
  void rebuildTree(DefCord cord) override;
  void releasePanes() override;
  char* getProjectName(char* buffer, int size) override;
  void selectPage(const char* pageName) override;
  bool askSaveProject() override;
  std::vector<DeviceDef*> chooseTargetDevices(const char* name, const std::vector<DeviceDef*>& candidates,
                                              Form* owner) override;

  // StartPageParent.
  void openProject(const char* path) override;

  // The project lifecycle the window owns.
  ProjectLifecycle& lifecycle() { return *lifecycle_; }

  // The window's commands (the command table's handlers call them).
  void newPage() override;
  void renamePage() override;
  void editPageTitle() override;
  void duplicatePage() override;
  void deletePage() override;
  void sortByName() override;
  void sortByAddress() override;
  void paneCommand(int id) override;
  void showAboutBox() override;
  void createViewerExe() override;
  void updateWebViewer() override;
  // The device commands the window owns, with the definition clipboard.
  DeviceCommands& devices() { return *devices_; }
  // The synchronisation service the window owns.
  SyncService& sync() { return *sync_; }
  // The exports and the printout (QVmainform_exports.cpp).
  void exportBlockList() override;
  void exportModbusAddresses() override;
  bool exportProgram(char* errorText, int size);
  // Export Program with its error box ("Export Program error").
  void runExportProgram() override;
  void printProgram() override;
  void exitProgram() override;
  // Enables and grays the menu entries for the selected tree item (the
  // command table's rule).
  void updateMenus() override;
  // The entries of a tree level's context menu, top to bottom (id 0: a
  // separator); empty outside levels 1 to 6.
  std::vector<platform::ui::PopupEntry> contextMenuEntries(int32_t level);

  // ProjectView: what the lifecycle has the window show.
  void releaseProject() override;
  void loadFailed() override;
  void showLoaded() override;
  void showNew() override;
  void showClosed() override;

  void setActivePage(AppPage* pane);
  void showPaneFor();
  void setTitle() override;
  // Hands an empty address to the panes that may show a removed
  // definition: every definition pane, the node pane, the comm and device
  // panes, or the device panes.
  void clearPanes(PaneRelease which);
  // The panes that lose their definition with one of a tree level (a node
  // takes all).
  static PaneRelease releaseOfLevel(int32_t level);
  TreeCord currentTreeCord();

  // Tree placement; each returns the location after what it placed, but
  // appendChild, which returns the new item's location.
  TreeLoc addItemAt(TreeLoc location, const TreeCord& key);
  TreeLoc addChildrenInPlace(TreeLoc location, const TreeCord& key);
  TreeLoc addChildren(TreeLoc location, const TreeCord& key);
  TreeLoc appendChild(TreeLoc parent, const TreeCord& key);
  void updateTreeItemAt(TreeLoc location, const TreeCord& key);
  // Rebuilds the tree below the key (callers pass the root).
  void rebuildTree(TreeCord key, TreeLoc location);

  // State, for the commands and the tests.
  DefCordTree* tree() const { return tree_.get(); }
  TreeControl* treeControl() const { return treeControl_; }
  AppPage* currentPane() const { return currentPane_; }
  AppPage* pane(PaneKind kind) const { return panes_[kind]; }
  const TreeLoc& selectedLocation() const { return selected_; }
  const DefCord& currentDef() const { return currentDef_; }
  const char* currentPageName() const { return currentPageName_; }
  bool projectOpen() const { return projectOpen_; }
  int templateId() const { return templateId_; }
  StartPageEditor* startPage() const { return startPage_; }
  int32_t contextLevel() const { return contextLevel_; }

  static constexpr int kTreeImageCount = 47;
  // The pane area keeps at least this width when the splitter moves.
  static constexpr int kMinPaneWidth = 200;

 private:
  // The page of the selected item, and its index; null when none.
  PageDef* selectedPage(int32_t* index = nullptr);
  // Empties the tree and builds a new model on the control.
  void resetTree();
  void enableProjectCommands(bool on);
  // DeviceTreeView: the tree side of the device commands. Save, Save As
  // and Close apply as soon as the project has content, however it was
  // begun (New Project, or a first comm or device added).
  TreeCord commandKey() override;
  bool hasCommandItem() override { return commandLoc_.Depth() > 0; }
  void startProjectIfEmpty() override;
  void noteProjectContent() override;
  TreeLoc placeItem(const TreeCord& key) override;
  TreeLoc findItem(const TreeCord& key) override { return tree_->findItem(key); }
  void refreshItem(TreeLoc at, const TreeCord& key) override { updateTreeItemAt(at, key); }
  void selectLocation(TreeLoc location) override;
  TreeLoc removeCommandItem(TreeLevel level) override;
  void selectAndExpand(const TreeCord& key);
  // Asks for the export file with a proposed name; false when cancelled.
  bool chooseExportFile(const std::string& proposed, std::string& path);

  int templateId_;
  TreeLoc selected_;
  TreeLoc dragSource_;
  TreeControl* treeControl_ = nullptr;
  HSplitterqv* splitter_ = nullptr;
  CountedPtr<DefCordTree> tree_;
  AppPage* currentPane_ = nullptr;
  PaneFactories factories_;
  AppPage* panes_[kPaneKindCount] = {};
  StartPageEditor* startPage_ = nullptr;
  QVDevPage* devPanes_[kPaneKindCount] = {};
  QVViewerPage* pagePane_ = nullptr;
  DefCord currentDef_;
  int32_t contextLevel_ = 0;
  // Where the commands act: the selected item, or the right-clicked one
  // while its context menu's command runs.
  TreeLoc commandLoc_;
  std::unique_ptr<ProjectLifecycle> lifecycle_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<DeviceCommands> devices_;
  bool projectOpen_ = false;
  char currentPageName_[256] = {};
};
