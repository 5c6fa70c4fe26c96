// List views over a header-carrying tree widget without root decoration.
#include "forms_src/form_listview.h"

#include <QHeaderView>
#include <QMetaProperty>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/ui/ansitext.h"

using platform::ui::UiControl;

namespace {

// SetNum keeps a row's picture indexes under these roles in column 0, and drawPictures and the
// three getters read them back, so the tree item is their store.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kOverlayRole = Qt::UserRole + 2;
constexpr int kStateRole = Qt::UserRole + 3;

// Writes an edited label only when the form accepts it.
class LabelDelegate : public QStyledItemDelegate {
 public:
  LabelDelegate(FrmListType* list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // Qt marks an editor's value as its user property, such as the text of a line edit, so this
    // works without knowing the editor's class.
    QByteArray name = editor->metaObject()->userProperty().name();
    std::string text = platform::qStringToAnsi(editor->property(name).toString());
    // A refusal leaves the model untouched, so the cell shows its old text again once the editor
    // closes.
    if (list_->LabelEdited(index.row(), text)) QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  // Not owned; the list's destructor deletes this delegate so that the pointer is not used after
  // the list is gone.
  FrmListType* list_;
};

// Null counts as an empty string, so there is at least one part; two tabs in a row give an empty
// part between them.
std::vector<std::string> splitTabs(const char* text) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = text ? text : ""; *p != 0; ++p) {
    if (*p == '\t') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  out.push_back(cur);
  return out;
}

void loadIcons(const int* ids, std::vector<QIcon>& out) {
  // The id list ends at 0. Icons are stored unchecked, so one that failed to load still holds its
  // place and later indexes keep matching the definition.
  for (const int* id = ids; id != nullptr && *id != 0; ++id) out.push_back(loadIconResource(*id));
}

// The system's icon and small-icon sizes.
constexpr int kSystemIconSize = 32;
constexpr int kSystemSmallIconSize = 16;
// The view kinds of the style's low bits; every view but the icon view
// shows the small image list.
constexpr uint32_t kViewMask = 0x3;
constexpr uint32_t kIconView = 0x0;

// A picture of one list, at that list's size (an icon without one gives
// an empty picture).
QPixmap listPixmap(const QIcon& icon, int size) {
  return icon.isNull() ? QPixmap() : icon.pixmap(QSize(size, size));
}

}  // namespace

FrmListType::FrmListType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  QTreeWidget* l = list();
  if (l == nullptr) return;
  l->setRootIsDecorated(false);
  l->setHeaderHidden(false);
  l->setColumnCount(1);
  l->setSelectionMode((c->style & kSingleSel) ? QAbstractItemView::SingleSelection
                                               : QAbstractItemView::ExtendedSelection);
  l->setEditTriggers((c->style & kEditLabels) ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                               : QAbstractItemView::NoEditTriggers);
  if (def != nullptr && def->IsKind(kListItemDef)) {
    auto* d = static_cast<const ListItemDef*>(def);
    std::vector<std::string> cols = d->headers != nullptr ? splitTabs(d->headers) : std::vector<std::string>();
    if (!cols.empty()) {
      l->setColumnCount(static_cast<int>(cols.size()));
      QStringList labels;
      for (const std::string& s : cols) labels << platform::ansiToQString(s);
      l->setHeaderLabels(labels);
      // Ten pixels for each character of the title: a four-letter header starts 40 wide.
      for (size_t i = 0; i < cols.size(); ++i) l->setColumnWidth(static_cast<int>(i), 10 * static_cast<int>(cols[i].size()));
    }
    loadIcons(d->icons, icons_);
    loadIcons(d->overlayIcons, overlays_);
    loadIcons(d->stateIcons, states_);
    normalSize_ = d->iconSize > 0 ? d->iconSize : kSystemIconSize;
  }
  smallSize_ = kSystemSmallIconSize;
  shownSize_ = (c->style & kViewMask) == kIconView ? normalSize_ : smallSize_;
  // A state image stands left of the image, in the same row.
  l->setIconSize(QSize(states_.empty() ? shownSize_ : 2 * shownSize_, shownSize_));
  l->setItemDelegate(new LabelDelegate(this, l));
  // Context object for both connections: the lambdas capture this, and destroying the object along
  // with the wrapper disconnects them.
  wiring_ = std::make_unique<QObject>();
  QObject::connect(l, &QTreeWidget::itemSelectionChanged, wiring_.get(), [this]() { SelectionChanged(); });
  QObject::connect(l, &QTreeWidget::itemDoubleClicked, wiring_.get(), [this]() { DoubleClicked(); });
}

FrmListType::~FrmListType() {
  if (QTreeWidget* l = list()) {
    // The delegate must not reach a wrapper that is gone.
    QAbstractItemDelegate* d = l->itemDelegate();
    // Detached first, so that the view holds no pointer to a deleted delegate.
    l->setItemDelegate(nullptr);
    delete d;
  }
}

QWidget* FrmListType::Make(UiControl&, const platform::DialogControl&, QWidget* parent) {
  return new QTreeWidget(parent);
}

QTreeWidget* FrmListType::list() const { return qobject_cast<QTreeWidget*>(widget()); }

// Turns an index into an existing row, adding empty rows as needed. With three rows, -1 gives 2,
// -2 gives a new row 3, and 5 adds rows 3 to 5; on an empty list -1 adds row 0. An index below -2
// gives -1, which callers must check.
int FrmListType::rowFor(int ix) {
  QTreeWidget* l = list();
  int count = l->topLevelItemCount();
  int row = ix == -1 ? std::max(0, count - 1) : ix == -2 ? count : ix;
  if (row < 0) return -1;
  QSignalBlocker block(l);
  while (l->topLevelItemCount() <= row) l->addTopLevelItem(new QTreeWidgetItem());
  return row;
}

void FrmListType::SetText(const char* text, int ix) {
  if (list() == nullptr) return;
  int row = rowFor(ix);
  if (row < 0) return;
  QTreeWidgetItem* it = list()->topLevelItem(row);
  std::vector<std::string> parts = splitTabs(text);
  // Parts beyond the last column are dropped, and columns without a part keep their old text.
  for (size_t j = 0; j < parts.size() && static_cast<int>(j) < std::max(1, list()->columnCount()); ++j) {
    it->setText(static_cast<int>(j), platform::ansiToQString(parts[j]));
  }
  it->setFlags(it->flags() | Qt::ItemIsEditable);
}

// Bits 24, 26 and 27 say which indexes to set; a clear bit keeps the row's earlier value. The
// image index is in bits 0 to 11, the overlay in 16 to 19, the state in 20 to 23. With three
// icons, 0x01000004 picks image 4 % 3 = 1.
void FrmListType::SetNum(int flags, int ix) {
  if (list() == nullptr) return;
  int row = rowFor(ix);
  if (row < 0) return;
  QTreeWidgetItem* it = list()->topLevelItem(row);
  int n = IconCount();
  if (flags & (1 << 24)) it->setData(0, kImageRole, n > 0 ? (flags & 0xFFF) % n : 0);
  // The divisor is one more than the count because 0 stands for none: with two overlays, 5 % 3 = 2
  // picks the second.
  if (flags & (1 << 26)) it->setData(0, kOverlayRole, ((flags >> 16) & 0xF) % (OverlayCount() + 1));
  if (flags & (1 << 27)) it->setData(0, kStateRole, ((flags >> 20) & 0xF) % (StateCount() + 1));
  drawPictures(it);
}

// Overlay and state index 0 mean none; i > 0 is picture i - 1 of its list.
void FrmListType::drawPictures(QTreeWidgetItem* it) {
  const int size = shownSize_;
  // An unset role would read as 0, which is a real image, so it becomes -1 here; for overlay and
  // state 0 already means none.
  const int image = it->data(0, kImageRole).isValid() ? it->data(0, kImageRole).toInt() : -1;
  const int overlay = it->data(0, kOverlayRole).toInt();
  const int state = it->data(0, kStateRole).toInt();
  const bool hasImage = image >= 0 && image < IconCount();
  const bool hasState = state > 0 && state <= StateCount();
  if (!hasImage && !hasState) {
    it->setIcon(0, QIcon());
    return;
  }
  // The state slot is kept even for a row without a state picture, so that the images line up. At
  // size 16 the canvas is then 32 by 16.
  const int left = states_.empty() ? 0 : size;
  QPixmap canvas(left + size, size);
  canvas.fill(Qt::transparent);
  {
    // The enclosing braces end the painter before the canvas is made into an icon.
    QPainter p(&canvas);
    if (hasState) p.drawPixmap(0, 0, listPixmap(states_[state - 1], size));
    if (hasImage) p.drawPixmap(left, 0, listPixmap(icons_[image], size));
    if (hasImage && overlay > 0 && overlay <= OverlayCount()) {
      p.drawPixmap(left, 0, listPixmap(overlays_[overlay - 1], size));
    }
  }
  it->setIcon(0, QIcon(canvas));
}

int FrmListType::ImageOf(int row) const {
  QTreeWidgetItem* it = list()->topLevelItem(row);
  return it != nullptr && it->data(0, kImageRole).isValid() ? it->data(0, kImageRole).toInt() : -1;
}
int FrmListType::OverlayOf(int row) const {
  QTreeWidgetItem* it = list()->topLevelItem(row);
  return it != nullptr && it->data(0, kOverlayRole).isValid() ? it->data(0, kOverlayRole).toInt() : -1;
}
int FrmListType::StateOf(int row) const {
  QTreeWidgetItem* it = list()->topLevelItem(row);
  return it != nullptr && it->data(0, kStateRole).isValid() ? it->data(0, kStateRole).toInt() : -1;
}

void FrmListType::Enable(bool, int ix) {
  if (list() == nullptr) return;
  int row = rowFor(ix);
  if (row >= 0) list()->scrollToItem(list()->topLevelItem(row));
}

// A negative index empties the list, any other removes one row. Selected rows are reported as
// deselected first, while they still exist.
void FrmListType::Delete(int ix) {
  QTreeWidget* l = list();
  if (l == nullptr) return;
  // The form may destroy this object during a report, so no member is touched once the token reads
  // false.
  auto alive = aliveToken();
  int id = ItemId();
  if (ix < 0) {
    for (int row : selectedRows()) {
      form().newselect(id, row, 0);
      if (!*alive) return;
    }
    QSignalBlocker block(l);
    l->clear();
    selected_.clear();
    return;
  }
  if (ix >= l->topLevelItemCount()) return;
  if (l->topLevelItem(ix)->isSelected()) {
    form().newselect(id, ix, 0);
    if (!*alive) return;
  }
  QSignalBlocker block(l);
  delete l->takeTopLevelItem(ix);
  // Rows below the deleted one move up: deleting row 2 turns a selection of 1 and 4 into 1 and 3,
  // and the stored set must follow.
  selected_ = selectedRows();
}

// Takes -1 for the last row and -3 for all rows. Signals stay on, so the form hears of the change
// through SelectionChanged.
void FrmListType::Select(int ix) {
  QTreeWidget* l = list();
  if (l == nullptr) return;
  l->setFocus(Qt::OtherFocusReason);
  int count = l->topLevelItemCount();
  if (ix == -3) {
    l->selectAll();
    // NoUpdate moves the current row without disturbing the selection just made.
    if (count > 0) l->setCurrentItem(l->topLevelItem(count - 1), 0, QItemSelectionModel::NoUpdate);
    return;
  }
  int row = ix == -1 ? count - 1 : ix;
  if (row < 0 || row >= count) return;
  QTreeWidgetItem* it = l->topLevelItem(row);
  it->setSelected(true);
  l->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
}

std::set<int> FrmListType::selectedRows() const {
  std::set<int> rows;
  QTreeWidget* l = list();
  for (QTreeWidgetItem* it : l->selectedItems()) rows.insert(l->indexOfTopLevelItem(it));
  return rows;
}

// Qt's signal does not name the changed rows, so the new set is compared with the stored one:
// going from rows 1 and 2 to rows 2 and 5 reports 1 off, then 5 on.
void FrmListType::SelectionChanged() {
  std::set<int> now = selectedRows();
  std::set<int> before = selected_;
  // Stored before the reports, so that a change the form makes during one is compared with the
  // newest set.
  selected_ = now;
  auto alive = aliveToken();
  int id = ItemId();
  for (int row : before) {
    if (now.count(row) != 0) continue;
    form().newselect(id, row, 0);
    if (!*alive) return;
  }
  for (int row : now) {
    if (before.count(row) != 0) continue;
    form().newselect(id, row, 1);
    if (!*alive) return;
  }
}

void FrmListType::DoubleClicked() { form().Action(ItemId()); }

bool FrmListType::LabelEdited(int row, const std::string& text) {
  TextValue v(text);
  return form().newvalue(ItemId(), v, row);
}
