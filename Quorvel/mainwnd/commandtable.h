// The main window's command table: a row per command id with its handler,
// the tree levels whose selection enables it in the main menu and the
// levels whose context menu lists it. The dispatch (`Action`), the menu
// rule (`updateMenus`) and the context menus read it; a new command is a
// new row.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "QVAPPS/deftree/defcordtree.h"
#include "platform/ui/uipopup.h"

class DeviceCommands;
class ProjectLifecycle;

// The window's own commands the table's handlers call: the tree, the pane
// and the page commands stay with the window.
class WindowCommands {
 public:
  virtual ~WindowCommands() = default;
  virtual void exitProgram() = 0;
  // The edit commands go to the pane shown.
  virtual void paneCommand(int id) = 0;
  virtual void newPage() = 0;
  virtual void renamePage() = 0;
  virtual void editPageTitle() = 0;
  virtual void duplicatePage() = 0;
  virtual void deletePage() = 0;
  virtual void sortByName() = 0;
  virtual void sortByAddress() = 0;
  virtual void showAboutBox() = 0;
  virtual void createViewerExe() = 0;
  virtual void updateWebViewer() = 0;
  virtual void exportBlockList() = 0;
  virtual void exportModbusAddresses() = 0;
  virtual void printProgram() = 0;
  virtual void runExportProgram() = 0;
};

// What a handler acts on.
struct CommandTargets {
  WindowCommands& window;
  ProjectLifecycle& project;
  DeviceCommands& devices;
};

// A set of tree levels.
using LevelSet = uint32_t;
constexpr LevelSet levels(std::initializer_list<TreeLevel> list) {
  LevelSet s = 0;
  for (TreeLevel l : list) s |= LevelSet{1} << l;
  return s;
}
constexpr bool holds(LevelSet s, int32_t level) { return level >= 0 && level < 32 && (s >> level & 1) != 0; }

// What the rules read besides the level: the device clipboard's level.
struct CommandState {
  TreeLevel clipboard = kTreeRoot;
};

struct CommandRow {
  int id;
  void (*run)(CommandTargets&);
  // The levels whose selection enables it; the commands with any are
  // grayed before the selected level's rule enables them.
  LevelSet enables;
  // The levels whose context menu lists it, in the table's order, and
  // those where a separator comes before it.
  LevelSet menus;
  LevelSet separatorBefore;
  const char* menuText;
  // A further condition of the entry, for the enabling and the context
  // menu alike; null when none.
  bool (*applies)(int32_t level, const CommandState& state);
};

// Every row, in context-menu order.
const std::vector<CommandRow>& commandTable();
// The row of a command id; null for an id the window does not handle.
const CommandRow* commandRow(int id);
// Whether the main menu enables the row's command with that level selected.
bool enabledAt(const CommandRow& row, int32_t level, const CommandState& state);
// The entries of a tree level's context menu, top to bottom (id 0: a
// separator); empty for a level without one.
std::vector<platform::ui::PopupEntry> contextEntries(int32_t level, const CommandState& state);
