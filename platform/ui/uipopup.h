// Pop-up menus built at run time, and the help viewer. Both answer from a
// test's seam when one is set: a queued choice instead of the menu's own
// loop, a recorder instead of the desktop's viewer.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

class UiWindow;

// One entry of a pop-up menu; id 0 is a separator.
struct PopupEntry {
  int id = 0;
  std::string text;
  bool operator==(const PopupEntry& o) const { return id == o.id && text == o.text; }
};

// Shows the entries (top to bottom) with the menu's bottom edge at the
// cursor, after bringing the owner to the front; returns the chosen id, 0
// when the menu was dismissed.
int popupMenu(UiWindow* owner, const std::vector<PopupEntry>& entries);

// Choices queued ahead: while one waits, popupMenu takes it instead of
// showing its menu (0 dismisses). Every menu asked for is recorded, shown
// or not.
void queuePopupChoice(int id);
void clearPopupChoices();
const std::vector<PopupEntry>& lastPopupMenu();

// Opens a help file (or any document) with the desktop's viewer; false when
// none takes it. A test installs a recorder (null restores the desktop).
using DocumentOpener = std::function<bool(const std::string& path)>;
bool openDocument(const std::string& path);
void setDocumentOpener(DocumentOpener opener);

}  // namespace platform::ui
