// Dialog, menu and accelerator templates of the program.
#include <map>

#include "forms_src/formintl.h"

namespace {
std::map<int, platform::DialogTemplate>& dialogs() {
  static std::map<int, platform::DialogTemplate> m;
  return m;
}
std::map<int, platform::MenuTemplate>& menus() {
  static std::map<int, platform::MenuTemplate> m;
  return m;
}
std::vector<platform::AccelEntry>& accelerators() {
  static std::vector<platform::AccelEntry> v;
  return v;
}
}  // namespace

void registerDialogTemplate(int id, const platform::DialogTemplate& tpl) { dialogs()[id] = tpl; }
void registerMenuTemplate(int id, const platform::MenuTemplate& menu) { menus()[id] = menu; }
void registerAccelerators(const std::vector<platform::AccelEntry>& table) { accelerators() = table; }

bool loadDialogTemplate(int id, platform::DialogTemplate& out) {
  auto it = dialogs().find(id);
  if (it == dialogs().end()) return false;
  out = it->second;
  return true;
}

bool loadMenuTemplate(int id, platform::MenuTemplate& out) {
  auto it = menus().find(id);
  if (it == menus().end()) return false;
  out = it->second;
  return true;
}

bool loadFirstAccelerators(std::vector<platform::AccelEntry>& out) {
  out = accelerators();
  return !out.empty();
}
