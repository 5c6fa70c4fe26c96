#include "forms_src/form_lists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/ui/ansitext.h"
#include "platform/ui/uistyles.h"

using platform::ui::Notice;
using platform::ui::UiControl;

namespace {
QString latin(const char* s) { return platform::ansiToQString(s); }
QComboBox* combo(UiControl* c) { return qobject_cast<QComboBox*>(c->widget); }
QListWidget* list(UiControl* c) { return qobject_cast<QListWidget*>(c->widget); }
}  // namespace

QWidget* FrmComboType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent, QRect& place) {
  auto* cb = new QComboBox(parent);
  cb->setEditable((d.style & 3) != platform::ui::kCbsDropDownList);
  place.setHeight(std::min(place.height(), cb->sizeHint().height()));
  reportNotice(c, cb, &QComboBox::activated, Notice::SelChange);
  if (cb->lineEdit() != nullptr) {
    reportNotice(c, cb->lineEdit(), &QLineEdit::textEdited, Notice::ComboEditChange);
    // The edit part's focus changes are the combo box's.
    cb->lineEdit()->installEventFilter(c.window);
  }
  return cb;
}

QWidget* FrmListBoxType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent) {
  auto* l = new QListWidget(parent);
  if (d.style & (platform::ui::kLbsMultipleSel | platform::ui::kLbsExtendedSel)) {
    l->setSelectionMode(QAbstractItemView::MultiSelection);
  }
  reportNotice(c, l, &QListWidget::itemSelectionChanged, Notice::SelChange);
  reportNotice(c, l, &QListWidget::itemDoubleClicked, Notice::DblClick);
  return l;
}

FrmComboType::FrmComboType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  QComboBox* cb = combo(c);
  if (cb == nullptr) return;
  QSignalBlocker block(cb);
  if (def != nullptr && def->IsKind(kComboItemDef)) {
    for (const char* const* s = static_cast<const ComboItemDef*>(def)->strings; s && *s; ++s) cb->addItem(latin(*s));
  }
  cb->setCurrentIndex(cb->count() > 0 ? 0 : -1);
}

void FrmComboType::Command(Notice notice, int) {
  QComboBox* cb = combo(control_);
  if (cb == nullptr) return;
  if (notice == Notice::SelChange) {
    int sel = cb->currentIndex();
    reportSelection(sel, sel >= 0 ? text8(cb->itemText(sel)) : std::string());
  } else if (notice == Notice::ComboEditChange) {
    TextValue v(text8(cb->currentText()));
    form().newvalue(itemId_, v, -1);
  }
}

void FrmComboType::SetText(const char* text, int ix) {
  QComboBox* cb = combo(control_);
  if (cb == nullptr) return;
  QSignalBlocker block(cb);
  if (ix == -1) {
    int found = cb->findText(latin(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    cb->setCurrentIndex(found);
    if (found < 0 && cb->isEditable()) cb->setEditText(QString());
  } else if (ix == -2 || ix >= cb->count()) {
    cb->addItem(latin(text));
  } else if (ix >= 0) {
    cb->insertItem(ix, latin(text));
  }
}

void FrmComboType::SetNum(int value, int ix) {
  QComboBox* cb = combo(control_);
  if (cb != nullptr && ix == -14) {
    cb->view()->setMinimumWidth(value);
    return;
  }
  Select(value);
}

void FrmComboType::Select(int ix) {
  QComboBox* cb = combo(control_);
  if (cb == nullptr || ix < 0 || ix >= cb->count()) return;
  QSignalBlocker block(cb);
  cb->setCurrentIndex(ix);
}

void FrmComboType::Delete(int ix) {
  QComboBox* cb = combo(control_);
  if (cb == nullptr) return;
  QSignalBlocker block(cb);
  if (ix >= 0 && ix < cb->count()) {
    cb->removeItem(ix);
  } else {
    cb->clear();
  }
}

FrmListBoxType::FrmListBoxType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  multi_ = (c->style & platform::ui::kLbsExtendedSel) != 0;
  QListWidget* l = list(c);
  if (l == nullptr) return;
  if (multi_) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QSignalBlocker block(l);
  if (def != nullptr && def->IsKind(kListBoxItemDef)) {
    for (const char* const* s = static_cast<const ListBoxItemDef*>(def)->strings; s && *s; ++s) l->addItem(latin(*s));
  }
}

void FrmListBoxType::Command(Notice notice, int) {
  QListWidget* l = list(control_);
  if (l == nullptr) return;
  if (notice == Notice::DblClick) {
    form().Action(itemId_);
    return;
  }
  if (notice != Notice::SelChange) return;
  if (multi_) {
    std::vector<int> rows;
    for (QListWidgetItem* it : l->selectedItems()) rows.push_back(l->row(it));
    std::sort(rows.begin(), rows.end());
    SelectListValue v(rows);
    form().newvalue(itemId_, v, static_cast<int>(rows.size()));
    return;
  }
  QList<QListWidgetItem*> chosen = l->selectedItems();
  int sel = chosen.isEmpty() ? -1 : l->row(chosen.first());
  reportSelection(sel, sel >= 0 ? text8(l->item(sel)->text()) : std::string());
}

void FrmListBoxType::SetText(const char* text, int ix) {
  QListWidget* l = list(control_);
  if (l == nullptr) return;
  QSignalBlocker block(l);
  if (ix < 0 || ix >= l->count()) {
    l->addItem(latin(text));
  } else {
    l->insertItem(ix, latin(text));
  }
}

void FrmListBoxType::SetNum(int value, int ix) {
  if (ix == -12) return;  // horizontal extent: the list scrolls as wide as its entries
  Select(value);
}

void FrmListBoxType::Select(int ix) {
  QListWidget* l = list(control_);
  if (l == nullptr) return;
  QSignalBlocker block(l);
  bool valid = ix >= 0 && ix < l->count();
  if (multi_) {
    if (valid) {
      l->item(ix)->setSelected(true);
    } else {
      l->clearSelection();
    }
  } else if (valid) {
    l->setCurrentRow(ix);
  } else {
    l->setCurrentRow(-1);
    l->clearSelection();
  }
  l->setFocus(Qt::OtherFocusReason);
}

void FrmListBoxType::Delete(int ix) {
  QListWidget* l = list(control_);
  if (l == nullptr) return;
  QSignalBlocker block(l);
  if (ix >= 0 && ix < l->count()) {
    delete l->takeItem(ix);
  } else {
    l->clear();
  }
}
