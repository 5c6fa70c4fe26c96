// The main window's command table without the window: one row a command,
// the enabling rule by level and clipboard, the context menus' separators.
#include <gtest/gtest.h>

#include <set>

#include "Quorvel/mainwnd/commandtable.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"

namespace {

using platform::ui::PopupEntry;

TEST(CommandTable, OneRowACommand) {
  std::set<int> ids;
  for (const CommandRow& row : commandTable()) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    EXPECT_NE(row.run, nullptr) << row.id;
    // A command a context menu lists has its text.
    if (row.menus != 0) {
      EXPECT_NE(row.menuText, nullptr) << row.id;
    }
    EXPECT_EQ(commandRow(row.id), &row);
  }
  EXPECT_EQ(commandRow(0), nullptr);
  EXPECT_EQ(commandRow(ID_DELETE_ITEM), nullptr);
}

// Paste Device: nothing selected takes a node or a comm, a node a comm, a
// comm a device; a device takes nothing.
TEST(CommandTable, PasteFollowsTheClipboard) {
  const CommandRow* paste = commandRow(ID_PASTE_DEVICE);
  ASSERT_NE(paste, nullptr);
  struct Case {
    TreeLevel level;
    TreeLevel clipboard;
    bool on;
  } cases[] = {
      {kTreeRoot, kTreeRoot, false},         {kTreeRoot, kTreeController, true},
      {kTreeRoot, kTreeComm, true},          {kTreeRoot, kTreeDevice, false},
      {kTreeController, kTreeComm, true},    {kTreeController, kTreeDevice, false},
      {kTreeComm, kTreeDevice, true},        {kTreeComm, kTreeComm, false},
      {kTreeDevice, kTreeDevice, false},     {kTreePage, kTreeDevice, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enabledAt(*paste, c.level, CommandState{c.clipboard}), c.on) << c.level << " " << c.clipboard;
  }
}

// A separator comes before an entry only at the levels that ask for one.
TEST(CommandTable, ContextMenuSeparators) {
  const PopupEntry sep{0, ""};
  const std::vector<PopupEntry> node = {{ID_ADD_DEVICES, "Add Device(s)..."},
                                        {ID_DELETE_DEVICE, "Delete Device"},
                                        sep,
                                        {ID_CUT_DEVICE, "Cut Device"},
                                        {ID_COPY_DEVICE, "Copy Device"},
                                        sep,
                                        {ID_SORT_BY_NAME, "Sort By Name"}};
  EXPECT_EQ(contextEntries(kTreeController, CommandState{}), node);
  const std::vector<PopupEntry> folder = {{ID_NEW_PAGE, "New Page"},
                                          sep,
                                          {ID_CREATE_VIEWER_EXE, "Create Viewer..."},
                                          {ID_CREATE_VIEWER_SITE, "Update Web Viewer"}};
  EXPECT_EQ(contextEntries(kTreeViewerPages, CommandState{}), folder);
  for (TreeLevel level : {kTreeRoot, kTreeBlock}) EXPECT_TRUE(contextEntries(level, CommandState{}).empty());
}

}  // namespace
