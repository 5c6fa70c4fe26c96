// Scroll sections: construction, layout and the rows of cells.
#include "forms_src/form_scrlsect.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <algorithm>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/ui/ansitext.h"

using platform::ui::ScrollRequest;
using platform::ui::UiControl;
using platform::ui::UiWindow;

namespace {

// Watches the box for size changes and the cells for the Up and Down keys.
class SectionFilter : public QObject {
 public:
  explicit SectionFilter(FrmScrlSectType* s) : section_(s) {}
  // Null until AfterBind sets it; events of this widget are only looked at for a resize and then
  // passed on.
  QWidget* box = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == box) {
      if (e->type() == QEvent::Resize) section_->BoxResized();
      return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    int key = ke->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    // A combo box keeps its arrows for its list; with Shift held they move
    // through the table.
    if (qobject_cast<QComboBox*>(watched) != nullptr && !(ke->modifiers() & Qt::ShiftModifier)) return false;
    // The key belongs to whichever cell has the focus, so its wrapper is looked up through the
    // window and the control's user pointer.
    UiWindow* w = UiWindow::dialogOf(watched);
    UiControl* c = w != nullptr ? w->controlOf(static_cast<QWidget*>(watched)) : nullptr;
    auto* item = c != nullptr ? static_cast<FrmItemType*>(c->user) : nullptr;
    if (item == nullptr) return false;
    // A true answer from the cell swallows the key; false lets the widget handle it as usual.
    return item->KeyDown(key == Qt::Key_Up ? FrmScrlSectType::kVkUp : FrmScrlSectType::kVkDown);
  }

 private:
  FrmScrlSectType* section_;
};

std::vector<std::string> splitTabs(const char* text) {
  std::vector<std::string> out;
  // Null gives no parts at all, while an empty string gives one empty part; makeFirstRow counts
  // header items by this.
  if (text == nullptr) return out;
  std::string cur;
  for (const char* p = text; *p != 0; ++p) {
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

}  // namespace

// The grid starts with every slot empty and keeps its size. Column records are copied up to the
// first one without a header, so the section does not rely on the definition's strings.
FrmScrlSectType::FrmScrlSectType(Formintl* form, UiControl* control, const ItemDef* def)
    : FrmItemType(form, control, def), def_(def), grid_(kMaxCells, nullptr), heights_(kMaxCells, 0) {
  if (def != nullptr && def->IsKind(kScrlSectDef2)) {
    for (const ScrlSectColumn* r = static_cast<const ScrlSectDef2*>(def)->columns; r && r->header; ++r) {
      recordHeaders_.emplace_back(r->header);
      records_.push_back(*r);
    }
    // Done after the loop, because a growing vector may move its strings and leave earlier
    // pointers dangling.
    for (size_t i = 0; i < records_.size(); ++i) records_[i].header = recordHeaders_[i].c_str();
  }
}

FrmScrlSectType::~FrmScrlSectType() {
  // Cells still bound must not reach back into a section that is gone.
  for (UiControl* c : grid_) {
    if (c != nullptr && c->user != nullptr) static_cast<FrmItemType*>(c->user)->SetScrollInfo(nullptr);
  }
}

// The order matters: templates give the columns, columns give the layout, and rebuild needs the
// header and bar from makeWindows. The first row is cloned before the filter exists, so its cells
// get the filter in the loop here; later ones get it in clone.
void FrmScrlSectType::AfterBind() {
  sbWidth_ = widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget());
  textHeight_ = QFontMetrics(widget()->font()).height();
  findTemplates();
  makeFirstRow(def_ != nullptr && def_->IsKind(kScrlSectDef2));
  auto* f = new SectionFilter(this);
  f->box = widget();
  filter_.reset(f);
  widget()->installEventFilter(f);
  for (UiControl* c : grid_) {
    if (c != nullptr) c->widget->installEventFilter(f);
  }
  makeWindows();
  lastSize_ = widget()->size();
  rebuild();
}

// Takes the controls lying wholly inside the box as templates. It must run before any cell is
// made, since cells are later placed inside the box too and could be mistaken for templates.
void FrmScrlSectType::findTemplates() {
  QRect box = widget()->geometry();
  for (UiControl* c : control_->window->controls()) {
    if (c == control_ || !box.contains(c->widget->geometry())) continue;
    c->widget->hide();
    if (templates_.size() < static_cast<size_t>(kMaxTemplates)) templates_.push_back({c, c->id});
    // A template is not addressed by id: its cells are.
    if (c->user != nullptr) formintl_->Unbind(static_cast<FrmItemType*>(c->user));
  }
}

// Makes one cell and binds a wrapper to it, with at most 127 characters of the source's text. Null
// means that no control was made, and the grid slot then stays empty.
UiControl* FrmScrlSectType::clone(UiControl* from, int id, int row, const QRect& place) {
  std::string text = controlText(*from).substr(0, 127);
  UiControl* c = control_->window->cloneControl(*from, id, text, place);
  if (c == nullptr) return nullptr;
  FrmItemType* item = formintl_->Bind(c);
  item->SetOption(0);  // the section places its cells itself
  item->SetRow(row);
  item->SetScrollInfo(this);
  if (filter_ != nullptr) c->widget->installEventFilter(filter_.get());
  return c;
}

// Fills row 0 of the grid, where slot and column number are the same. Without records, each
// template gives one column. With records, each template gives one column for every record naming
// it, so columns follow the templates: records for B, A, B with templates A, B give A, B, B. Old
// cells must be gone already, as the grid is not cleared here.
void FrmScrlSectType::makeFirstRow(bool fromRecords) {
  columns_.clear();
  rowHeight_ = 0;
  std::vector<std::string> headers = splitTabs(def_ != nullptr && def_->IsKind(kScrlSectDef)
                                                   ? static_cast<const ScrlSectDef*>(def_)->headers
                                                   : nullptr);
  for (const Template& t : templates_) {
    QRect tr = t.control->widget->geometry();
    // QRect's bottom is its last row of pixels, so the next one down is free: a template at 10
    // with height 20 puts the cell at 30.
    QRect below(tr.left(), tr.bottom() + 1, tr.width(), tr.height());
    rowHeight_ = std::max(rowHeight_, tr.height());
    if (!fromRecords) {
      if (columns_.size() >= static_cast<size_t>(kMaxColumns)) break;
      UiControl* c = clone(t.control, t.id, top_, below);
      if (c == nullptr) continue;
      size_t i = columns_.size();
      grid_[i] = c;
      columns_.push_back({c->widget->width(), i < headers.size() ? headers[i] : std::string()});
      continue;
    }
    for (const ScrlSectColumn& r : records_) {
      if (r.templateId != t.id || columns_.size() >= static_cast<size_t>(kMaxColumns)) continue;
      UiControl* c = clone(t.control, r.columnId, top_, below);
      if (c == nullptr) continue;
      grid_[columns_.size()] = c;
      columns_.push_back({r.width, r.header});
    }
  }
  // One header item per header text: columns without a text get none.
  headerCount_ = fromRecords ? static_cast<int>(columns_.size())
                                    : std::min(static_cast<int>(headers.size()), static_cast<int>(columns_.size()));
}

void FrmScrlSectType::makeWindows() {
  layout();
  header_ = new QHeaderView(Qt::Horizontal, widget());
  header_->setObjectName(QStringLiteral("WindowName"));
  headerModel_ = new QStandardItemModel(0, 0, header_);
  header_->setModel(headerModel_);
  header_->setSectionsClickable(true);
  header_->setStretchLastSection(false);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  // Lets fitHeader shrink a section down to its own floor of 1.
  header_->setMinimumSectionSize(1);
  header_->setFont(widget()->font());
  header_->setGeometry(headerRect_);
  header_->show();
  lastHeaderRect_ = headerRect_;
  // Dragging a header border moves the cells along; setHeaderItems and fitHeader block this signal
  // and leave the placing to their callers.
  QObject::connect(header_, &QHeaderView::sectionResized, header_, [this]() { placeColumns(); });

  bar_ = new QScrollBar(Qt::Vertical, widget());
  bar_->setObjectName(QStringLiteral("WindowName"));
  bar_->setGeometry(barRect_);
  bar_->show();
  QObject::connect(bar_, &QAbstractSlider::actionTriggered, bar_, [this](int action) {
    ScrollRequest r;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: r = ScrollRequest::LineDown; break;
      case QAbstractSlider::SliderSingleStepSub: r = ScrollRequest::LineUp; break;
      case QAbstractSlider::SliderPageStepAdd: r = ScrollRequest::PageDown; break;
      case QAbstractSlider::SliderPageStepSub: r = ScrollRequest::PageUp; break;
      case QAbstractSlider::SliderToMinimum: r = ScrollRequest::Top; break;
      case QAbstractSlider::SliderToMaximum: r = ScrollRequest::Bottom; break;
      // Drag moves are skipped; the release below scrolls once, to the final position.
      default: return;
    }
    Scroll(r, 0);
    // The bar shows the top row, whatever the slider computed itself.
    bar_->setSliderPosition(top_);
  });
  QObject::connect(bar_, &QAbstractSlider::sliderReleased, bar_,
                   [this]() { Scroll(ScrollRequest::ThumbPosition, bar_->sliderPosition()); });
}

// Works out places relative to the box. With text height 16, row height 20 and a box 200 high,
// rows start at 42 with a pitch of 24, so (200 - 42) / 24 = 6 rows fit and end at 186. The grid's
// capacity also limits the rows, and zero columns give zero rows, which avoids dividing by zero.
void FrmScrlSectType::layout() {
  int w = widget()->width(), h = widget()->height();
  int th = textHeight_;
  // The second corner is inclusive in QRect, hence the extra - 1 here and for the bar.
  headerRect_ = QRect(QPoint(4, th + 2), QPoint(w - 3 - 1, 2 * th + 6 - 1));
  rowsTop_ = 2 * th + 10;
  rowsRight_ = w - sbWidth_ - 7;
  int pitch = rowHeight_ + 4;
  int cols = static_cast<int>(columns_.size());
  visible_ = cols == 0 ? 0 : std::max(0, std::min(kMaxCells / cols, (h - rowsTop_) / pitch));
  rowsBottom_ = rowsTop_ + visible_ * pitch;
  barRect_ = QRect(QPoint(rowsRight_, rowsTop_), QPoint(rowsRight_ + sbWidth_ + 2 - 1, rowsBottom_ - 1));
}

// Starts again from the top with nothing selected. Layout must precede buildRows, which needs the
// row count; last_ must be set before placeBar takes its range from it; and the header must be
// fitted before placeColumns reads its sections.
void FrmScrlSectType::rebuild() {
  top_ = 0;
  last_ = 0;
  selected_ = -1;
  layout();
  buildRows();
  last_ = std::max(0, visible_ - 1);
  setHeaderItems();
  fitHeader();
  placeBar();
  placeColumns();
  reportScroll();
}

void FrmScrlSectType::setHeaderItems() {
  QSignalBlocker block(header_);
  // Going through 0 drops the old sections with their texts and widths.
  headerModel_->setColumnCount(0);
  headerModel_->setColumnCount(headerCount_);
  for (size_t i = 0; i < static_cast<size_t>(headerCount_); ++i) {
    headerModel_->setHeaderData(static_cast<int>(i), Qt::Horizontal, platform::ansiToQString(columns_[i].header));
    header_->resizeSection(static_cast<int>(i), columns_[i].width);
  }
}

void FrmScrlSectType::fitHeader() {
  int n = header_->count();
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += header_->sectionSize(i);
  // The blank space right of the last column in the old header. Counting it in the total lets it
  // keep its share when the header is resized.
  int slack = std::max(0, lastHeaderRect_.width() + 1 - sum - sbWidth_);
  int g = slack + sum;
  header_->setGeometry(headerRect_);
  int avail = headerRect_.width() - sbWidth_ - 3;
  if (g > 0) {
    QSignalBlocker block(header_);
    for (int i = 0; i < n; ++i) {
      // Scales with rounding. Sections of 100 and 200 in a 400-wide header with a 16-wide bar give
      // a slack of 85 and a total of 385; at a new width of 800, 781 are available and the
      // sections become 202 and 405.
      int wi = (header_->sectionSize(i) * avail + g / 2) / g - 1;
      header_->resizeSection(i, std::max(1, wi));
    }
  }
  lastHeaderRect_ = headerRect_;
}

void FrmScrlSectType::placeBar() {
  bar_->setGeometry(barRect_);
  QSignalBlocker block(bar_);
  bar_->setPageStep(std::max(1, visible_));
  // The highest value puts the last row at the bottom: last_ 49 with 6 visible rows gives 44. The
  // range comes before the value, which Qt clamps to it.
  bar_->setRange(0, std::max(0, last_ - visible_ + 1));
  bar_->setValue(top_);
}

// The cell of row j and column i sits at j * cols + i, so slots stay valid only while the column
// count does; SetData therefore destroys all cells before changing it.
void FrmScrlSectType::buildRows() {
  int cols = static_cast<int>(columns_.size());
  int cells = visible_ * cols;
  for (int i = 0; i < cols; ++i) {
    UiControl* c0 = grid_[i];
    if (c0 == nullptr) continue;
    int h = c0->widget->height();
    heights_[i] = h;
    QRect r0 = c0->widget->geometry();
    for (int j = 1; j < visible_; ++j) {
      int ix = j * cols + i;
      // Reuses a cell left from an earlier, taller layout and gives it its data row again.
      if (grid_[ix] != nullptr) {
        grid_[ix]->widget->show();
        grid_[ix]->widget->setEnabled(true);
        if (FrmItemType* w = cellWrapper(ix)) w->SetRow(top_ + j);
        continue;
      }
      QRect place(r0.left(), r0.top() + j * (h + 4), r0.width(), h);
      grid_[ix] = clone(c0, c0->id, top_ + j, place);
    }
  }
  for (int ix = cells; ix < kMaxCells; ++ix) {
    if (grid_[ix] == nullptr) continue;
    grid_[ix]->widget->hide();
    grid_[ix]->widget->setEnabled(false);
    // A hidden cell answers to no data row's id.
    if (FrmItemType* w = cellWrapper(ix)) w->SetRow(kHiddenRow);
  }
  // Tab order row by row, after the last control of row 0.
  QWidget* prev = nullptr;
  for (int i = cols - 1; i >= 0 && prev == nullptr; --i) prev = grid_[i] ? grid_[i]->widget : nullptr;
  for (int ix = cols; ix < cells && prev != nullptr; ++ix) {
    if (grid_[ix] == nullptr) continue;
    QWidget::setTabOrder(prev, grid_[ix]->widget);
    prev = grid_[ix]->widget;
  }
}

// Cells are placed in the coordinates of the box's parent, so the box's corner is added; header
// and bar are children of the box and need no such offset.
void FrmScrlSectType::placeColumns() {
  if (header_ == nullptr) return;
  int cols = static_cast<int>(columns_.size());
  int n = std::min(header_->count(), cols);
  QRect box = widget()->geometry();
  int pitch = rowHeight_ + 4;
  for (int i = 0; i < n; ++i) {
    // The header starts 4 pixels inside the box and the cell 4 more inside its section: a first
    // section 100 wide gives a cell at 8, 93 wide.
    int l = header_->sectionViewportPosition(i) + 4 + 4;
    int w = header_->sectionSize(i) - 8;
    for (int j = 0; j < visible_; ++j) {
      UiControl* c = grid_[j * cols + i];
      if (c == nullptr) continue;
      c->widget->setGeometry(box.left() + l, box.top() + rowsTop_ + j * pitch, w + 1, heights_[i]);
      if (FrmItemType* item = cellWrapper(j * cols + i)) item->StoreRect();
    }
  }
}

// Keeps the top row and the selection, unlike rebuild. Resize events before the header exists, or
// without a new size, are ignored.
void FrmScrlSectType::BoxResized() {
  if (header_ == nullptr || widget()->size() == lastSize_) return;
  lastSize_ = widget()->size();
  layout();
  // A taller box may show rows past the end, so the end moves along: top row 45 with 8 visible
  // rows raises last_ from 49 to 52.
  if (top_ + visible_ - 1 > last_) last_ = top_ + visible_ - 1;
  fitHeader();
  buildRows();
  placeBar();
  placeColumns();
  reportScroll();
}

void FrmScrlSectType::destroyCells() {
  // Taken by reference, so that each slot is emptied once its wrapper is unbound and its control
  // destroyed.
  for (UiControl*& c : grid_) {
    if (c == nullptr) continue;
    if (c->user != nullptr) formintl_->Unbind(static_cast<FrmItemType*>(c->user));
    control_->window->destroyControl(c);
    c = nullptr;
  }
}

// Replaces all columns from a new definition; another kind, null, or a call before the header
// exists changes nothing.
void FrmScrlSectType::SetData(void* definition) {
  auto* def = static_cast<const ItemDef*>(definition);
  if (def == nullptr || !def->IsKind(kScrlSectDef2) || header_ == nullptr) return;
  destroyCells();
  std::vector<ScrlSectColumn> records;
  std::vector<std::string> headers;
  for (const ScrlSectColumn* r = static_cast<const ScrlSectDef2*>(def)->columns; r && r->header; ++r) {
    headers.emplace_back(r->header);
    records.push_back(*r);
  }
  records_ = std::move(records);
  recordHeaders_ = std::move(headers);
  for (size_t i = 0; i < records_.size(); ++i) records_[i].header = recordHeaders_[i].c_str();
  // Reset before makeFirstRow, which gives the new cells top_ as their row.
  top_ = 0;
  makeFirstRow(true);
  rebuild();
}

// Rows count from the top visible one; a hidden cell gives null even though its control still
// exists.
UiControl* FrmScrlSectType::Cell(int j, int i) const {
  int cols = static_cast<int>(columns_.size());
  if (j < 0 || i < 0 || i >= cols || j >= visible_) return nullptr;
  return grid_[j * cols + i];
}

// Includes hidden cells that are kept for reuse.
int FrmScrlSectType::CellCount() const {
  return static_cast<int>(std::count_if(grid_.begin(), grid_.end(), [](UiControl* c) { return c != nullptr; }));
}

// Null for an empty slot or an unbound control; the index itself is not checked.
FrmItemType* FrmScrlSectType::cellWrapper(int index) const {
  UiControl* c = grid_[index];
  return c != nullptr ? static_cast<FrmItemType*>(c->user) : nullptr;
}

// Row 0 answers for the whole column, as later rows are cloned with the same id; 0 means no such
// column or cell.
int FrmScrlSectType::GetColumnId(int i) {
  if (i < 0 || i >= static_cast<int>(columns_.size()) || grid_[i] == nullptr) return 0;
  return grid_[i]->id;
}
