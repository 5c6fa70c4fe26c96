// Dialog 128 of the workbench with its menu 2094, as templates made in code.
#pragma once

#include "forms_src/formintl.h"
#include "forms_src/itemdef.h"
#include "platform/ui/uistyles.h"

namespace formtest {

// Builds the workbench's main window in code: one function fills the dialog, one its menu, and
// another lists how controls grow with the window. registerMainWindowTemplates files both
// templates under their ids and is to be called before a form is opened on kMainWindowTpl. The
// dialog names its menu through menuId, so that value and the id the menu is registered under must
// stay the same. The layout options are not part of the registration; a caller hands
// mainWindowDefs to the form itself.
constexpr int kMainWindowTpl = 128;
constexpr int kMainWindowMenu = 2094;

inline platform::DialogTemplate mainWindowTemplate() {
  using namespace platform::ui;
  // Group boxes and the label use plain kWsChild below, which leaves them out of the tab order.
  constexpr uint32_t kChild = kWsChild | kWsTabStop;
  platform::DialogTemplate t;
  t.cx = 619;
  t.cy = 375;
  t.style = kWsPopup | kWsCaption | kWsSysMenu | kWsMinimizeBox | kWsMaximizeBox | kWsThickFrame | kWsVisible;
  t.caption = "Dialog";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.menuId = kMainWindowMenu;
  // In dialog units, from left to right: the tree's frame ends at 7 + 122 = 129, the 6-wide
  // splitter runs from 130 to 136, and the pane frame starts at 138. Rows without kWsVisible, such
  // as Cancel and the sort controls, are created hidden.
  t.controls = {
      {"BUTTON", "Cancel", 2, kChild, 0, 564, 0, 50, 14},
      {"SysTreeView32", "", 1172, kChild | kWsVisible | 0x7, 0, 15, 26, 108, 337},
      {"BUTTON", "", 1173, kWsChild | kWsVisible | kBsGroupBox, 0, 7, 6, 122, 361},
      {"BUTTON", "", 1073, kWsChild | kWsVisible | kBsGroupBox, 0, 138, 6, 470, 361},
      {"formcctrl", "", 1069, kChild | kWsVisible, 0, 130, 6, 6, 361},
      {"BUTTON", "Address", 1198, kChild | kBsAutoRadioButton, 0, 43, 13, 42, 10},
      {"BUTTON", "Name", 1199, kChild | kBsAutoRadioButton, 0, 90, 13, 34, 10},
      {"STATIC", "Sort by:", 1200, kWsChild, 0, 14, 14, 27, 8},
  };
  return t;
}

// The id is 0 because a popup only opens its children; commands come from the entries inside it.
inline platform::MenuItem popup(const char* text, std::vector<platform::MenuItem> items) {
  return platform::MenuItem{text, 0, platform::kMenuPopup, std::move(items)};
}
inline platform::MenuItem item(const char* text, int id) { return platform::MenuItem{text, id, 0, {}}; }
inline platform::MenuItem separator() { return platform::MenuItem{"", 0, platform::kMenuSeparator, {}}; }

inline platform::MenuTemplate mainWindowMenu() {
  platform::MenuTemplate m;
  m.items = {
      popup("Project", {item("New Project ...", 40009), item("Open Project ...", 40013), item("Close Project", 40003),
                        separator(), item("Save Project", 40004), item("SaveProject As ...", 40005), separator(),
                        item("Exit", 40014)}),
      popup("Device", {item("Add Device(s) ...", 40012), item("Delete Device \t(Del)", 40017), separator(),
                       item("Cut Device", 40036), item("Copy Device", 40037), item("Paste Device", 40039),
                       separator(), item("Copy Multi Devices ...", 40021), item("Export Block List ...", 40040),
                       item("Export Modbus Addresses ...", 40027), item("Print Program", 40047),
                       item("Export Program ...", 40056), separator(), item("Sort By Name", 40024),
                       item("Sort By Address", 40025)}),
      popup("Edit", {item("Cut Blocks\tCtrl+X", 2139), item("Copy Blocks\tCtrl+C", 2140),
                     item("Paste Blocks\tCtrl+V", 2141), separator(), item("Delete Blocks", 2142)}),
      popup("Viewer", {item("New Page", 40001), item("Rename Page", 40002), item("Duplicate Page", 40006),
                       item("Delete Page", 40011), item("Edit Page Title...", 40015), separator(),
                       item("Create Viewer Exe...", 40000), item("Create Viewer Website...", 40018)}),
      popup("Help", {item("Quick Start Tutorial", 40026), item("Help Contents ...", 40022), item("About ...", 40023)}),
  };
  return m;
}

// Only the pane area widens, so the tree, its frame and the splitter keep their width. The objects
// are static because the returned array holds pointers to them.
inline const ItemDef* const* mainWindowDefs() {
  static const AnyItemDef tree(1172, kOptGrowHeight);
  static const AnyItemDef treeGroup(1173, kOptGrowHeight);
  static const AnyItemDef paneArea(1073, kOptGrowHeight | kOptGrowWidth);
  static const AnyItemDef splitter(1069, kOptGrowHeight);
  static const ItemDef* const defs[] = {&tree, &treeGroup, &paneArea, &splitter, nullptr};
  return defs;
}

inline void registerMainWindowTemplates() {
  registerDialogTemplate(kMainWindowTpl, mainWindowTemplate());
  registerMenuTemplate(kMainWindowMenu, mainWindowMenu());
}

}  // namespace formtest
