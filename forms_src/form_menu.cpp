/*
 * Passes a form's set calls on to the dialog's menu and own scroll bars through the window, and
 * sends scroll bar movements back to the form's owner as newselect reports.
 */
#include "forms_src/form_menu.h"

#include <QAction>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/ui/ansitext.h"

void FrmMenuType::SetText(const char* text, int itemId) {
  QAction* a = window_->menuAction(itemId);
  if (a == nullptr) return;
  bool enabled = a->isEnabled();
  a->setText(platform::ansiToQString(text));
  a->setEnabled(enabled);  // a greyed item stays greyed
}

void FrmMenuType::SetNum(int checked, int itemId) {
  if (itemId <= 0) return;
  window_->menuCheck(itemId, checked != 0);
}

void FrmMenuType::Enable(bool on, int itemId) {
  if (itemId <= 0) return;
  window_->menuEnable(itemId, on);
}

// Unlike SetNum and Enable, this lets item id 0 through to the window.
void FrmMenuType::Delete(int itemId) {
  if (itemId < 0) return;
  window_->menuDelete(itemId);
}

void FrmDlgScrlType::SetNum(int position, int) {
  // Any id other than the vertical one addresses the horizontal bar.
  if (platform::ui::UiWindow* w = form_->Window()) w->setDialogScrollPos(id_ == kFormVScrollId, position);
}

void FrmDlgScrlType::Scroll(platform::ui::ScrollRequest request, int position) {
  using platform::ui::ScrollRequest;
  // Line moves become 0 and 1, page moves 2 and 3, with down the lower of each pair; a released
  // thumb is 4. Other requests, such as thumb tracking, go unreported.
  int renumbered;
  switch (request) {
    case ScrollRequest::LineUp:
      renumbered = 1;
      break;
    case ScrollRequest::LineDown:
      renumbered = 0;
      break;
    case ScrollRequest::PageUp:
      renumbered = 3;
      break;
    case ScrollRequest::PageDown:
      renumbered = 2;
      break;
    case ScrollRequest::ThumbPosition:
      renumbered = 4;
      break;
    default:
      return;
  }
  form_->Owner()->newselect(id_, position, renumbered);
}
