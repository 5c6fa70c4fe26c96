// Program resources: the table that the resource compiler generates from a
// program's .rc script, and the structures that dialog, menu and accelerator
// resources decode into.
//
// Resource bytes: RCDATA, BITMAP and ICON entries hold the file's or text's
// bytes; a STRINGTABLE entry holds one string (id = string id) without a NUL;
// DIALOGEX, MENU and ACCELERATORS entries hold the compact forms written by
// encodeDialog, encodeMenu and encodeAccelerators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum ResType : int {
  kResBitmap = 2,
  kResIcon = 3,
  kResMenu = 4,
  kResDialog = 5,
  kResString = 6,
  kResAccelerators = 9,
  kResRCData = 10,
};

struct ResourceEntry {
  int type;
  int id;
  const uint8_t* data;
  uint32_t size;
};

// Called once per program by the generated resource source (static
// initialisation); later registrations add to the table.
void registerCompiledResources(const ResourceEntry* table, size_t count);
// The compiled-in resource, or null.
const ResourceEntry* findCompiledResource(int type, int id);
// A resource of the running program: the resource section appended to its
// own file wins over the compiled-in table. The bytes live as long as the
// program; false when neither has (type, id).
bool findProgramResource(int type, int id, const uint8_t** data, uint32_t* size);

struct DialogControl {
  // The predefined classes are upper case ("BUTTON", "EDIT", "STATIC",
  // "LISTBOX", "SCROLLBAR", "COMBOBOX"); others are kept as written.
  // A text given as a number (an icon or bitmap id) is "#" and the number.
  std::string className;  // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "SysTreeView32", a custom class ...
  std::string text;
  int id = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  uint32_t style = 0;
  uint32_t exStyle = 0;
  std::string caption;
  std::string className;
  int menuId = 0;  // 0: no menu
  std::string fontName;
  int pointSize = 8;
  int weight = 400;
  bool italic = false;
  std::vector<DialogControl> controls;
};

enum MenuFlags : uint32_t {
  kMenuGrayed = 0x1,
  kMenuInactive = 0x2,
  kMenuChecked = 0x8,
  kMenuPopup = 0x10,
  kMenuSeparator = 0x800,
};

struct MenuItem {
  std::string text;  // may hold "\t" before an accelerator text
  int id = 0;
  uint32_t flags = 0;
  std::vector<MenuItem> children;  // popups only
};

struct MenuTemplate {
  std::vector<MenuItem> items;
};

enum AccelFlags : uint32_t {
  kAccelVirtKey = 0x1,
  kAccelShift = 0x4,
  kAccelControl = 0x8,
  kAccelAlt = 0x10,
};

struct AccelEntry {
  int key = 0;  // a character, or a virtual-key code with kAccelVirtKey
  int command = 0;
  uint32_t flags = 0;
};

std::vector<uint8_t> encodeDialog(const DialogTemplate& dlg);
bool decodeDialog(const uint8_t* data, size_t size, DialogTemplate& out);
std::vector<uint8_t> encodeMenu(const MenuTemplate& menu);
bool decodeMenu(const uint8_t* data, size_t size, MenuTemplate& out);
std::vector<uint8_t> encodeAccelerators(const std::vector<AccelEntry>& table);
bool decodeAccelerators(const uint8_t* data, size_t size, std::vector<AccelEntry>& out);

}  // namespace platform
