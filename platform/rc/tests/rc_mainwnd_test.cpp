// The workbench main window's templates, compiled by the build into this
// test program's own resource table, decode to the specified controls.
#include <gtest/gtest.h>

#include "platform/resources.h"

using namespace platform;

namespace {

// Uses EXPECT because an ASSERT cannot return from a function with a result. If the dialog is
// missing or does not decode, the test is marked failed and the caller goes on with whatever the
// template holds.
DialogTemplate loadDialog(int id) {
  DialogTemplate d;
  const ResourceEntry* e = findCompiledResource(kResDialog, id);
  EXPECT_NE(e, nullptr) << id;
  if (e) {
    EXPECT_TRUE(decodeDialog(e->data, e->size, d));
  }
  return d;
}

// Works like loadDialog, so callers must check the number of items before they index into the
// result.
MenuTemplate loadMenu(int id) {
  MenuTemplate m;
  const ResourceEntry* e = findCompiledResource(kResMenu, id);
  EXPECT_NE(e, nullptr) << id;
  if (e) {
    EXPECT_TRUE(decodeMenu(e->data, e->size, m));
  }
  return m;
}

// One expected control. Position and size are in dialog units as written in the script, not in
// pixels.
struct WantControl {
  int id;
  const char* cls;
  const char* text;
  uint32_t style;
  int x, y, cx, cy;
};

// The order is that of the template, because controls are compared by index. The hidden ones begin
// with 0x4 instead of 0x5, as they lack WS_VISIBLE 0x10000000.
const WantControl kControls[] = {
    {2, "BUTTON", "Cancel", 0x40010000, 564, 0, 50, 14},             // hidden push button
    {1172, "SysTreeView32", "", 0x50810007, 15, 26, 108, 337},       // buttons, lines, lines at root
    {1173, "BUTTON", "", 0x50000007, 7, 6, 122, 361},                // group box around the tree
    {1073, "BUTTON", "", 0x50000007, 138, 6, 470, 361},              // the pane area
    {1069, "formcctrl", "", 0x50010000, 130, 6, 6, 361},             // splitter
    {1198, "BUTTON", "Address", 0x40000009, 43, 13, 42, 10},         // hidden radio button
    {1199, "BUTTON", "Name", 0x40000009, 90, 13, 34, 10},            // hidden radio button
    {1200, "STATIC", "Sort by:", 0x40020000, 14, 14, 27, 8},         // hidden label
};

// Both main window dialogs must match in everything checked here except the menu they name, so a
// change to one template has to be made in the other as well.
void expectMainWindow(const DialogTemplate& d, int menuId) {
  EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{0, 0, 619, 375}));
  EXPECT_EQ(d.caption, "Dialog");
  EXPECT_EQ(d.fontName, "MS Shell Dlg");
  EXPECT_EQ(d.pointSize, 8);
  EXPECT_EQ(d.menuId, menuId);
  // Resizable popup with caption, system menu, minimise and maximise boxes.
  EXPECT_EQ(d.style, 0x80CF0040u);
  // A mismatch leaves this helper but not the calling test, so the second dialog is still checked.
  ASSERT_EQ(d.controls.size(), std::size(kControls));
  for (size_t i = 0; i < std::size(kControls); ++i) {
    const WantControl& w = kControls[i];
    const DialogControl& c = d.controls[i];
    EXPECT_EQ(c.id, w.id);
    EXPECT_EQ(c.className, w.cls) << w.id;
    EXPECT_EQ(c.text, w.text) << w.id;
    EXPECT_EQ(c.style, w.style) << w.id;
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.cx, c.cy}), (std::vector<int>{w.x, w.y, w.cx, w.cy})) << w.id;
  }
}

// Separators are shown as "-", so a single comparison of lists covers the labels, their order and
// the places of the separators.
std::vector<std::string> texts(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const MenuItem& it : items) out.push_back(it.flags & kMenuSeparator ? "-" : it.text);
  return out;
}

}  // namespace

TEST(MainWindowTemplates, Dialog567And128HoldTheControls) {
  expectMainWindow(loadDialog(567), 2094);
  expectMainWindow(loadDialog(128), 2093);
}

TEST(MainWindowTemplates, ViewerMenuPopupsAndCommands) {
  MenuTemplate m = loadMenu(2094);
  EXPECT_EQ(texts(m.items), (std::vector<std::string>{"Project", "Device", "Edit", "Viewer", "Help"}));
  // The comparison above does not stop the test, so this check guards the indexing of the popups
  // below.
  ASSERT_EQ(m.items.size(), 5u);
  const std::vector<MenuItem>& device = m.items[1].children;
  EXPECT_EQ(texts(device)[1], "Delete Device \t(Del)");
  EXPECT_EQ(device[1].id, 40017);
  EXPECT_EQ(texts(m.items[2].children), (std::vector<std::string>{"Cut Blocks\tCtrl+X", "Copy Blocks\tCtrl+C",
                                                                  "Paste Blocks\tCtrl+V", "-", "Delete Blocks"}));
  // The separator takes index 3, which makes "Delete Blocks" child 4.
  EXPECT_EQ(m.items[2].children[4].id, 2142);
  EXPECT_EQ(m.items[3].children[6].id, 40000);
}

TEST(MainWindowTemplates, PlainMenuEndsWithTheInactivePopup) {
  MenuTemplate m = loadMenu(2093);
  EXPECT_EQ(texts(m.items), (std::vector<std::string>{"Project", "Device", "Blocks", "Help", " "}));
  ASSERT_EQ(m.items.size(), 5u);
  // The last popup, whose title is a single space, is flagged inactive but still carries commands.
  // Their ids are compared in order below.
  EXPECT_EQ(m.items[4].flags, uint32_t(kMenuPopup | kMenuInactive));
  std::vector<int> ids;
  for (const MenuItem& it : m.items[4].children) ids.push_back(it.id);
  EXPECT_EQ(ids, (std::vector<int>{40001, 40002, 40006, 40011, 40010, 40018, 40008, 40007}));
}
