/*
 * Shows a menu at the cursor and opens documents with the desktop's viewer, either of which a
 * caller can replace. popupMenu records the entries, then returns a queued choice before it
 * touches Qt, so that path needs neither an application nor an owner. Queue, record and opener are
 * function-local statics that last from call to call.
 */
#include "platform/ui/uipopup.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <deque>

#include "platform/ui/ansitext.h"
#include "platform/ui/uiwindow.h"

namespace platform::ui {
namespace {

// The seams are used from the user-interface thread only.
std::deque<int>& choices() {
  static std::deque<int> q;
  return q;
}

std::vector<PopupEntry>& lastMenu() {
  static std::vector<PopupEntry> m;
  return m;
}

DocumentOpener& opener() {
  static DocumentOpener o;
  return o;
}

}  // namespace

int popupMenu(UiWindow* owner, const std::vector<PopupEntry>& entries) {
  lastMenu() = entries;
  if (!choices().empty()) {
    const int id = choices().front();
    choices().pop_front();
    return id;
  }
  ensureApplication();
  if (owner != nullptr) owner->window()->activateWindow();
  QMenu menu(owner);
  for (const PopupEntry& e : entries) {
    if (e.id == 0) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(ansiToQString(e.text))->setData(e.id);
  }
  // The menu opens upwards from the cursor.
  const QPoint at = QCursor::pos() - QPoint(0, menu.sizeHint().height());
  QAction* chosen = menu.exec(at);
  // A dismissed menu yields no action. The 0 cannot be mistaken for an entry, since entries with
  // id 0 became separators.
  return chosen != nullptr ? chosen->data().toInt() : 0;
}

void queuePopupChoice(int id) { choices().push_back(id); }

void clearPopupChoices() {
  choices().clear();
  lastMenu().clear();
}

const std::vector<PopupEntry>& lastPopupMenu() { return lastMenu(); }

bool openDocument(const std::string& path) {
  // An empty std::function tests false, which leads on to the desktop's viewer.
  if (opener()) return opener()(path);
  ensureApplication();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(ansiToQString(path)));
}

void setDocumentOpener(DocumentOpener o) { opener() = std::move(o); }

}  // namespace platform::ui
