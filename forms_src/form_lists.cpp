/*
 * Fills and drives combo boxes and list boxes and reports the user's choices. A choice arrives in
 * Command as a notice and goes on to the form; changes by the program to entries or selection run
 * with the widget's signals blocked, so they don't come back as choices. An editable combo box has
 * a second wrapper for its line edit, with a control record of its own, which must be given the
 * combo's id and ScrollInfo again whenever either changes. Some negative indexes passed to SetText
 * and SetNum select a different operation instead of an entry.
 */
#include "forms_src/form_lists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <memory>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/ui/ansitext.h"
#include "platform/ui/uistyles.h"

using platform::ui::Notice;
using platform::ui::UiControl;

namespace {
QString latin(const char* s) { return platform::ansiToQString(s); }
// Null when the widget is of another class; the methods below then return without doing anything.
QComboBox* combo(UiControl* c) { return qobject_cast<QComboBox*>(c->widget); }
QListWidget* list(UiControl* c) { return qobject_cast<QListWidget*>(c->widget); }

// A list box that scrolls horizontally over the extent its program set,
// however narrow its entries are, and keeps it through every new layout.
class ExtentListWidget : public QListWidget {
 public:
  explicit ExtentListWidget(QWidget* parent) : QListWidget(parent) {
    // The extent is set against the viewport's width in pixels, so the bar must count pixels too.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  }
  void setExtent(int extent) {
    extent_ = extent;
    updateGeometries();
  }

 protected:
  // The base class works out the range from the entries at each layout, so the extent has to be
  // applied after it or it would be lost. With extent 500 and a viewport of 200 the bar runs to at
  // least 300; a longer range needed by wide entries stays. An extent of 0 or less leaves Qt's
  // range alone.
  void updateGeometries() override {
    QListWidget::updateGeometries();
    if (extent_ <= 0) return;
    QScrollBar* bar = horizontalScrollBar();
    bar->setRange(0, std::max(bar->maximum(), extent_ - viewport()->width()));
    bar->setPageStep(viewport()->width());
  }

 private:
  int extent_ = 0;
};

// The edit part needs its own record because the base constructor sets the record's user and works
// on its widget; with the combo's record it would take the combo's place.
std::unique_ptr<UiControl> editControlOf(UiControl* combo, QLineEdit* edit) {
  auto c = std::make_unique<UiControl>();
  c->id = combo->id;
  c->className = "Edit";
  c->widget = edit;
  c->window = combo->window;
  return c;
}
}  // namespace

QWidget* FrmComboType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent, QRect& place) {
  auto* cb = new QComboBox(parent);
  cb->setEditable((d.style & 3) != platform::ui::kCbsDropDownList);
  // The height is lowered but not raised: with a hint of 24, a template height of 80 becomes 24
  // and one of 12 stays 12.
  place.setHeight(std::min(place.height(), cb->sizeHint().height()));
  reportNotice(c, cb, &QComboBox::activated, Notice::SelChange);
  // The edit part's focus changes are the combo box's; its edits are
  // reported by its own wrapper (FrmComboEdit).
  if (cb->lineEdit() != nullptr) cb->lineEdit()->installEventFilter(c.window);
  return cb;
}

QWidget* FrmListBoxType::Make(UiControl& c, const platform::DialogControl& d, QWidget* parent) {
  auto* l = new ExtentListWidget(parent);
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
  // The first entry is chosen from the start, or none if there are no entries; the form is not
  // told.
  cb->setCurrentIndex(cb->count() > 0 ? 0 : -1);
  if (cb->lineEdit() != nullptr) {
    edit_ = std::make_unique<FrmComboEdit>(form, c, cb->lineEdit());
    // Must follow at once: until then the edit part holds the ScrollInfo its base constructor
    // made.
    edit_->Follow(itemId_, scroll_);
  }
}

FrmComboType::~FrmComboType() = default;

void FrmComboType::Command(Notice notice, int) {
  QComboBox* cb = combo(control_);
  if (cb == nullptr || notice != Notice::SelChange) return;
  int sel = cb->currentIndex();
  reportSelection(sel, sel >= 0 ? text8(cb->itemText(sel)) : std::string());
}

void FrmComboType::SetRow(int row) {
  FrmItemType::SetRow(row);
  if (edit_ != nullptr) edit_->Follow(itemId_, scroll_);
}

// The base releases the old ScrollInfo, to which the edit part still points without owning it, so
// Follow must come straight after.
void FrmComboType::SetScrollInfo(ScrollInfo* info) {
  FrmItemType::SetScrollInfo(info);
  if (edit_ != nullptr) edit_->Follow(itemId_, scroll_);
}

// Both wrappers carry the same id, so passing the change to just one keeps the form from hearing
// it twice.
void FrmComboType::FocusChanged(bool gained) {
  if (edit_ != nullptr) {
    edit_->FocusChanged(gained);
  } else {
    FrmItemType::FocusChanged(gained);
  }
}

FrmComboEdit::FrmComboEdit(Formintl* form, UiControl* combo, QLineEdit* edit)
    : FrmComboEdit(form, editControlOf(combo, edit)) {
  // textEdited comes from the user's typing and not from setText, so texts set by the program are
  // not reported. The handler holds this wrapper's address, which is why the destructor
  // disconnects it: the line edit belongs to the combo box and can live longer.
  edited_ = QObject::connect(edit, &QLineEdit::textEdited, edit, [this]() { Command(Notice::ComboEditChange, 0); });
}

// The record is handed to the first base, which is built before FrmItemType, so it is already
// there when that constructor reads it.
FrmComboEdit::FrmComboEdit(Formintl* form, std::unique_ptr<UiControl> own)
    : ComboEditControl{std::move(own)}, FrmItemType(form, ComboEditControl::own.get(), nullptr) {}

FrmComboEdit::~FrmComboEdit() {
  QObject::disconnect(edited_);
  if (sharing_) scroll_ = nullptr;  // the combo's, released by the combo
}

void FrmComboEdit::Command(Notice notice, int) {
  auto* e = qobject_cast<QLineEdit*>(widget());
  if (e == nullptr || notice != Notice::ComboEditChange) return;
  TextValue v(text8(e->text()));
  form().newvalue(itemId_, v, -1);
}

// The first call releases the edit part's own ScrollInfo; later ones just replace the pointer,
// because by then it is the combo's.
void FrmComboEdit::Follow(int itemId, ScrollInfo* shared) {
  itemId_ = itemId;
  if (!sharing_ && scroll_ != nullptr) scroll_->Release();
  scroll_ = shared;
  sharing_ = true;
}

// Index -1 chooses the entry with exactly this text, or none if it is not found, and then also
// empties an edit field. With three entries, 1 inserts before the second, -2 or 3 appends, and -3
// does nothing.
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

// Index -14 sets the least width of the dropped-down list; with any other index the value is the
// entry to choose.
void FrmComboType::SetNum(int value, int ix) {
  QComboBox* cb = combo(control_);
  if (cb != nullptr && ix == -14) {
    cb->view()->setMinimumWidth(value);
    return;
  }
  Select(value);
}

// An index out of range leaves the choice as it is, whereas the list box clears its selection.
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
    // An index out of range, such as -1, empties the whole list.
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
  // The whole set is reported, without newselect. The rows are sorted because selectedItems
  // promises no order: rows 4 and 1 go out as 1, 4 with count 2, and an empty selection as no rows
  // with count 0.
  if (multi_) {
    std::vector<int> rows;
    for (QListWidgetItem* it : l->selectedItems()) rows.push_back(l->row(it));
    std::sort(rows.begin(), rows.end());
    SelectListValue v(rows);
    form().newvalue(itemId_, v, static_cast<int>(rows.size()));
    return;
  }
  // Asks for the selected items, not the current row, since a row can be current without being
  // selected. No selection is reported as -1 with an empty text.
  QList<QListWidgetItem*> chosen = l->selectedItems();
  int sel = chosen.isEmpty() ? -1 : l->row(chosen.first());
  reportSelection(sel, sel >= 0 ? text8(l->item(sel)->text()) : std::string());
}

// Unlike in the combo box, a negative index such as -1 appends here and does not search.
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
  if (ix == -12) {
    extent_ = value;
    // ExtentListWidget has no Q_OBJECT macro, so qobject_cast could not tell it from a
    // QListWidget.
    if (auto* l = dynamic_cast<ExtentListWidget*>(widget())) l->setExtent(value);
    return;
  }
  Select(value);
}

// With multiple selection a valid index is added to what is already selected; otherwise it
// replaces it. The list also takes the focus for an invalid index, and the blocker holds back
// signals, not focus events.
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
    // takeItem hands the entry over to the caller, so it has to be deleted here.
    delete l->takeItem(ix);
  } else {
    l->clear();
  }
}
