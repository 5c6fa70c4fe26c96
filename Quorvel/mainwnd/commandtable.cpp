// The command table: one row a command id, the context-menu entries first
// in the order their menus list them.
#include "Quorvel/mainwnd/commandtable.h"

#include "Quorvel/mainwnd/devicecommands.h"
#include "Quorvel/mainwnd/projectlifecycle.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "forms_src/form.h"
#include "platform/datadir.h"

using platform::ui::PopupEntry;

namespace {

using T = CommandTargets;

// For rows that no selected level enables or no context menu lists: holds is false for it at every
// level.
constexpr LevelSet kNone = 0;
constexpr LevelSet kNodeComm = levels({kTreeController, kTreeComm});
constexpr LevelSet kDefs = levels({kTreeController, kTreeComm, kTreeDevice});
constexpr LevelSet kDevice = levels({kTreeDevice});
constexpr LevelSet kFolder = levels({kTreeViewerPages});
constexpr LevelSet kPage = levels({kTreePage});
constexpr LevelSet kPages = levels({kTreeViewerPages, kTreePage});

// A node takes a comm, a comm a device; nothing selected takes a node or a
// comm.
bool pasteFits(int32_t level, const CommandState& s) {
  // The root case serves the main menu alone, since the paste row lists itself just in the context
  // menus of controllers and comms. An empty clipboard has the level kTreeRoot and matches
  // neither.
  if (level == kTreeRoot) return s.clipboard == kTreeComm || s.clipboard == kTreeController;
  // Relies on controller, comm and device being consecutive levels, so that the clipboard's level
  // is one more than its new parent's.
  return s.clipboard == level + 1;
}

// The name is appended as it is, so executableFolder() has to end with a separator.
void openHelp(const char* file) { platform::ui::openDocument(platform::executableFolder() + file); }

// Row order is menu order, and an id must appear once, because commandRow stops at the first
// match. A row without text must keep its menus at kNone, since contextEntries passes the text on
// unchecked. The handlers capture nothing, which lets them convert to the plain function pointer
// in CommandRow; whatever they need comes through CommandTargets.
const std::vector<CommandRow> kTable = {
    // id, handler, enables, menus, separator before, text, condition
    {ID_ADD_DEVICES, [](T& t) { t.devices.addDevices(); }, levels({kTreeRoot, kTreeController, kTreeComm}), kNodeComm,
     kNone, "Add Device(s)...", nullptr},
    {ID_DELETE_DEVICE, [](T& t) { t.devices.deleteDevice(); }, kDefs, kDefs, kNone, "Delete Device", nullptr},
    {ID_CUT_DEVICE,
     [](T& t) {
       // Copy comes first: the delete removes the very definition that the copy is cloned from.
       t.devices.copyDevice();
       t.devices.deleteDevice();
     },
     kDefs, kDefs, kNodeComm, "Cut Device", nullptr},
    {ID_COPY_DEVICE, [](T& t) { t.devices.copyDevice(); }, kDefs, kDefs, kNone, "Copy Device", nullptr},
    {ID_PASTE_DEVICE, [](T& t) { t.devices.pasteDevice(); }, levels({kTreeRoot, kTreeController, kTreeComm}),
     kNodeComm, kNone, "Paste Device", pasteFits},
    {ID_COPY_MULTI_DEVICES, [](T& t) { t.devices.copyMultiDevices(); }, kDevice, kDevice, kDevice,
     "Copy Multi Devices ...", nullptr},
    {ID_EXPORT_BLOCKS, [](T& t) { t.window.exportBlockList(); }, kDevice, kDevice, kNone, "Export Block List ...",
     nullptr},
    {ID_EXPORT_MODBUS, [](T& t) { t.window.exportModbusAddresses(); }, kDevice, kDevice, kNone,
     "Export Modbus Addresses...", nullptr},
    {ID_PRINT_PROGRAM, [](T& t) { t.window.printProgram(); }, kDevice, kDevice, kNone, "Print Program", nullptr},
    {ID_EXPORT_PROGRAM, [](T& t) { t.window.runExportProgram(); }, kDevice, kDevice, kNone, "Export Program ...",
     nullptr},
    {ID_SORT_BY_ADDRESS, [](T& t) { t.window.sortByAddress(); }, kNone, levels({kTreeComm}), levels({kTreeComm}),
     "Sort By Address", nullptr},
    {ID_SORT_BY_NAME, [](T& t) { t.window.sortByName(); }, kNone, kNodeComm, levels({kTreeController}),
     "Sort By Name", nullptr},
    {ID_NEW_PAGE, [](T& t) { t.window.newPage(); }, kFolder, kFolder, kNone, "New Page", nullptr},
    {ID_RENAME_PAGE, [](T& t) { t.window.renamePage(); }, kPage, kPage, kNone, "Rename Page", nullptr},
    {ID_DUPLICATE_PAGE, [](T& t) { t.window.duplicatePage(); }, kPage, kPage, kPage, "Duplicate Page", nullptr},
    {ID_DELETE_PAGE, [](T& t) { t.window.deletePage(); }, kPage, kPage, kNone, "Delete Page", nullptr},
    {ID_EDIT_PAGE_TITLE, [](T& t) { t.window.editPageTitle(); }, kPage, kPage, kNone, "Edit Page Title...", nullptr},
    {ID_CREATE_VIEWER_EXE, [](T& t) { t.window.createViewerExe(); }, kNone, kPages, kPages, "Create Viewer...",
     nullptr},
    {ID_CREATE_VIEWER_SITE, [](T& t) { t.window.updateWebViewer(); }, kNone, kPages, kNone, "Update Web Viewer",
     nullptr},
    // The main menu's own: Escape (the window's Cancel), the close box and
    // Exit each ask the save question.
    {kIdCancel, [](T& t) { t.window.exitProgram(); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_EXIT, [](T& t) { t.window.exitProgram(); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_EDIT_CUT, [](T& t) { t.window.paneCommand(ID_EDIT_CUT); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_EDIT_COPY, [](T& t) { t.window.paneCommand(ID_EDIT_COPY); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_EDIT_PASTE, [](T& t) { t.window.paneCommand(ID_EDIT_PASTE); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_EDIT_DELETE, [](T& t) { t.window.paneCommand(ID_EDIT_DELETE); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_CLOSE_PROJECT, [](T& t) { t.project.closeProject(); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_SAVE_PROJECT, [](T& t) { t.project.saveProject(); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_SAVE_PROJECT_AS, [](T& t) { t.project.saveProjectAs(); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_NEW_PROJECT,
     [](T& t) {
       // A new project starts only after closeProject returned true; otherwise the present one
       // stays.
       if (t.project.closeProject()) t.project.newProject();
     },
     kNone, kNone, kNone, nullptr, nullptr},
    {ID_OPEN_PROJECT, [](T& t) { t.project.browseProject(); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_HELP_CONTENTS, [](T&) { openHelp("config.chm"); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_QUICK_START, [](T&) { openHelp("QuickTutorial.chm"); }, kNone, kNone, kNone, nullptr, nullptr},
    {ID_ABOUT, [](T& t) { t.window.showAboutBox(); }, kNone, kNone, kNone, nullptr, nullptr},
};

}  // namespace

const std::vector<CommandRow>& commandTable() { return kTable; }

// The pointer stays valid while the program runs, as the table is constant and never grows.
// Callers have to expect null for an id without a row.
const CommandRow* commandRow(int id) {
  for (const CommandRow& r : kTable) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// The level set and the condition must both agree. With a device on the clipboard, Paste is
// enabled at a comm, where the device's level is one more, but not at a controller, although the
// row's set holds that level too.
bool enabledAt(const CommandRow& row, int32_t level, const CommandState& state) {
  return holds(row.enables, level) && (row.applies == nullptr || row.applies(level, state));
}

// Walks the table once and keeps its order. For a comm with a device on the clipboard this gives
// Add, Delete, a separator, Cut, Copy, Paste, a separator, Sort By Address and Sort By Name.
std::vector<PopupEntry> contextEntries(int32_t level, const CommandState& state) {
  std::vector<PopupEntry> entries;
  for (const CommandRow& r : kTable) {
    // A row left out here takes its separator with it, so no stray line remains in the menu.
    if (!holds(r.menus, level) || (r.applies != nullptr && !r.applies(level, state))) continue;
    // The separator set is per level: Sort By Name has one at a controller, where it opens the
    // group, but none at a comm, where Sort By Address already brought it.
    if (holds(r.separatorBefore, level)) entries.push_back({0, ""});
    entries.push_back({r.id, r.menuText});
  }
  return entries;
}
