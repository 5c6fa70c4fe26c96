// Dialog, menu and accelerator templates of the program.
#include <QIcon>
#include <QPixmap>
#include <map>

#include "forms_src/formintl.h"

namespace {
// Built on the first call, so a registration made during static initialisation of another file
// finds the map ready.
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

// A second registration under the same id replaces the first.
void registerDialogTemplate(int id, const platform::DialogTemplate& tpl) { dialogs()[id] = tpl; }
void registerMenuTemplate(int id, const platform::MenuTemplate& menu) { menus()[id] = menu; }
// Replaces the whole table; entries are not merged.
void registerAccelerators(const std::vector<platform::AccelEntry>& table) { accelerators() = table; }

// Templates registered in code come first, then the program's resources.
bool loadDialogTemplate(int id, platform::DialogTemplate& out) {
  auto it = dialogs().find(id);
  if (it != dialogs().end()) {
    out = it->second;
    return true;
  }
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!platform::findProgramResource(platform::kResDialog, id, &data, &size)) return false;
  // Decoding goes into a local, so out keeps its old content when the data is refused.
  platform::DialogTemplate decoded;
  if (!platform::decodeDialog(data, size, decoded)) return false;
  out = std::move(decoded);
  return true;
}

bool loadMenuTemplate(int id, platform::MenuTemplate& out) {
  // A menu registered under an id hides the resource of the same id, which is then not looked up.
  auto it = menus().find(id);
  if (it != menus().end()) {
    out = it->second;
    return true;
  }
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!platform::findProgramResource(platform::kResMenu, id, &data, &size)) return false;
  platform::MenuTemplate decoded;
  if (!platform::decodeMenu(data, size, decoded)) return false;
  out = std::move(decoded);
  return true;
}

QIcon loadIconResource(int id) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (id <= 0 || !platform::findProgramResource(platform::kResIcon, id, &data, &size)) return QIcon();
  QPixmap pm;
  // Qt recognises the image format from the data itself; unreadable data gives a null icon, which
  // the form tests for before setting it.
  if (!pm.loadFromData(data, size)) return QIcon();
  return QIcon(pm);
}

bool loadFirstAccelerators(std::vector<platform::AccelEntry>& out) {
  // out is overwritten even when no table was registered, and is then empty.
  out = accelerators();
  return !out.empty();
}
