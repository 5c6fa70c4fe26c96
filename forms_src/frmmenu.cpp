// The dialog's menu, addressed by command id.
#include <QAction>

#include "forms_src/frmitem.h"

void FrmMenuType::SetText(const char* text, int itemId) {
  QAction* a = window_->menuAction(itemId);
  // An unknown command id changes nothing. Null text becomes an empty caption, and other text is
  // read as Latin-1.
  if (a == nullptr) return;
  bool enabled = a->isEnabled();
  a->setText(QString::fromLatin1(text ? text : ""));
  a->setEnabled(enabled);  // a greyed item stays greyed
}

void FrmMenuType::SetNum(int checked, int itemId) {
  // Zero and negative ids are ignored here and in Enable, whereas Delete lets 0 through.
  if (itemId <= 0) return;
  window_->menuCheck(itemId, checked != 0);
}

void FrmMenuType::Enable(bool on, int itemId) {
  if (itemId <= 0) return;
  window_->menuEnable(itemId, on);
}

void FrmMenuType::Delete(int itemId) {
  if (itemId < 0) return;
  window_->menuDelete(itemId);
}
