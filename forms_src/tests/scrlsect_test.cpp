// Scroll sections: the cloned table, scrolling, row count, selection, keys
// and re-columning; multi-line groups; the custom progress bar; log edits.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>

#include "forms_src/form_customprogress.h"
#include "forms_src/form_mlgroup.h"
#include "forms_src/form_scrlsect.h"
#include "forms_src/tests/recording_form.h"

using namespace formtest;
using platform::ui::ScrollRequest;

namespace {

// Builds real forms from dialog templates held in code and checks them three ways: the Qt widgets,
// the state of the wrapper objects, and a text log of the callbacks the form receives. The fixture
// registers the templates first; a test then constructs a SectionForm from a template number and a
// list of item definitions that pair control ids with wrapper kinds. Steps enter through the
// form's setters or go straight to the section. mark() and since() cut the log around a step, so
// silence can be checked as well as a report.
constexpr int kSectTpl = 170;
constexpr int kWideTpl = 171;
constexpr int kBox = 3000;
constexpr int kColA = 3001;
constexpr int kColB = 3002;
constexpr int kScrlProgress = 3010;
constexpr int kGroup = 3020;

platform::DialogTemplate sectionTemplate() {
  platform::DialogTemplate t;
  t.cx = 320;
  t.cy = 230;
  t.style = kWsPopup | kWsCaption | kWsSysMenu | kWsThickFrame | kWsVisible;
  t.caption = "Section";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  // Positions matter here. The two column edits lie inside the Rows box, and 3021 to 3023 lie
  // inside the Log box, which spans x 210 to 315 and y 30 to 150. The tests expect those controls
  // to belong to their box, so keep them inside when moving things.
  t.controls = {
      {"BUTTON", "Rows", kBox, kVis | kBsGroupBox, 0, 5, 5, 200, 150},
      {"EDIT", "", kColA, kVis, 0, 12, 40, 60, 12},
      {"EDIT", "", kColB, kVis, 0, 80, 40, 60, 12},
      {"customprogress", "", kScrlProgress, kVis, 0, 210, 10, 100, 12},
      {"BUTTON", "Log", kGroup, kVis | kBsGroupBox, 0, 210, 30, 105, 120},
      {"EDIT", "", 3021, kVis | kEsMultiLine, 0, 215, 45, 80, 40},
      {"EDIT", "", 3022, kVis, 0, 215, 90, 80, 12},
      {"SCROLLBAR", "", 3023, kVis | kSbsVert, 0, 300, 45, 10, 60},
      {"BUTTON", "OK", 1, kVis | kBsDefPushButton, 0, 210, 200, 50, 14},
  };
  return t;
}

// A box tall enough for 50 rows; one template feeds 100 narrow columns.
platform::DialogTemplate wideTemplate() {
  platform::DialogTemplate t;
  t.cx = 960;
  t.cy = 760;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Wide";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls.push_back({"BUTTON", "Table", kBox, kVis | kBsGroupBox, 0, 2, 2, 950, 750});
  t.controls.push_back({"EDIT", "", 3999, kVis, 0, 6, 30, 8, 10});
  return t;
}

// The tab separates the header texts, which pair in order with the template edits: Name with
// kColA, Value with kColB.
const char* const kHeaders = "Name\tValue";
const ScrlSectDef kScrlSectDef(kBox, kHeaders, 0);
// The range runs from 0 to 200, so a value of 50 fills 50 / 200 = 0.25 of the bar.
const ProgressItemDef kScrlProgressDef(kScrlProgress, 0, 200, 1, 0);
const MultiLineGroupDef kScrlGroupDef(kGroup, 0, 0);
// A null pointer ends the list in place of a count, so new definitions go before it.
const ItemDef* const kSectDefs[] = {&kScrlSectDef, &kScrlProgressDef, &kScrlGroupDef, nullptr};
std::vector<ScrlSectColumn> wideColumns() {
  static const char* const kNames[] = {"A", "B", "C", "D"};
  std::vector<ScrlSectColumn> cols;
  // Every column clones the one edit 3999 but gets an id of its own, 4000 to 4099. Column 99, for
  // instance, is headed D (99 % 4 = 3) and has id 4099.
  for (int i = 0; i < 100; ++i) cols.push_back({kNames[i % 4], 14, 3999, 4000 + i});
  // The record with a null name marks the end of the columns.
  cols.push_back({nullptr, 0, 0, 0});
  return cols;
}
// Must stay above kWideDef, which takes a pointer into this vector: objects in one source file are
// initialized in the order they are defined. Being const and global, the vector keeps that pointer
// valid through every test.
const std::vector<ScrlSectColumn> kWideColumns = wideColumns();
const ScrlSectDef2 kWideDef(kBox, kWideColumns.data(), 0);
const ItemDef* const kWideDefs[] = {&kWideDef, nullptr};

// Adds the scroll callbacks to the log kept by RecordingForm. Calls made while the base class is
// still being constructed do not reach these overrides, because C++ dispatches virtual calls to
// the class under construction; the log and the counter therefore miss them.
class SectionForm : public RecordingForm {
 public:
  using RecordingForm::RecordingForm;
  void ScrollEvent(int id, ScrollSection* s) override {
    ++scrollEvents;
    log.push_back("ScrollEvent " + std::to_string(id) + " " + std::to_string(s->GetTopRow()));
  }
  void newscrollselect(int id, int row) override {
    log.push_back("scrollselect " + std::to_string(id) + " " + std::to_string(row));
  }
  // Gives null when the box has no wrapper or one of another type, which is why some tests assert
  // on it before going on.
  FrmScrlSectType* section() { return dynamic_cast<FrmScrlSectType*>(Intl()->Wrapper(kBox)); }
  size_t mark() { return log.size(); }
  // Copies the entries from position m on, so later callbacks do not change the result. m must not
  // exceed the current log size; a mark taken before the log is cleared is no longer usable.
  std::vector<std::string> since(size_t m) { return std::vector<std::string>(log.begin() + m, log.end()); }
  int scrollEvents = 0;
};

class ScrollSections : public ::testing::Test {
 protected:
  // Qt needs an application object before the first widget, and a form is constructed from a
  // template number, so both must be in place before the test body runs.
  void SetUp() override {
    ensureApplication();
    registerTemplates();
    registerDialogTemplate(kSectTpl, sectionTemplate());
    registerDialogTemplate(kWideTpl, wideTemplate());
  }
  void TearDown() override { closeAll(); }
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(ScrollSections, BuildsTheTableFromTheTemplateRow) {
  SectionForm f(kSectTpl, kSectDefs);
  FrmScrlSectType* s = f.section();
  ASSERT_NE(s, nullptr);
  QWidget* box = f.widget(kBox);
  int th = s->TextHeight();
  EXPECT_EQ(s->RowsTop(), 2 * th + 10);
  // A QRect made from two points includes both corners. For a box 300 pixels wide the header runs
  // from x 4 to 296, a width of 293.
  EXPECT_EQ(s->HeaderRect(), QRect(QPoint(4, th + 2), QPoint(box->width() - 4, 2 * th + 5)));
  // Integer division drops a partial row: 250 pixels of height with rows starting at 40 and a
  // pitch of 20 give 10 rows and leave 10 pixels unused.
  int expectedRows = (box->height() - s->RowsTop()) / s->RowPitch();
  EXPECT_EQ(s->GetRowCount(), expectedRows);
  EXPECT_EQ(s->GetColumnCount(), 2);
  EXPECT_EQ(s->GetColumnId(0), kColA);
  EXPECT_EQ(s->GetColumnId(1), kColB);
  EXPECT_EQ(s->CellCount(), 2 * expectedRows);
  EXPECT_EQ(s->GetLastRow(), expectedRows - 1);
  EXPECT_EQ(s->GetId(), kBox);
  // The form hands out the section itself, seen through its ScrollInfo base.
  EXPECT_EQ(f.GetScrollInfo(kBox), static_cast<ScrollInfo*>(s));
  // Header items carry the tab-separated texts; the scroll bar sits right of the rows.
  ASSERT_EQ(s->Header()->count(), 2);
  EXPECT_EQ(s->Header()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
  QRect bar = s->ScrollBarRect();
  EXPECT_EQ(bar.left(), box->width() - s->ScrollBarWidth() - 7);
  EXPECT_EQ(bar.top(), s->RowsTop());
  // QRect::bottom() is the last row of pixels inside, hence the + 1. The bar ends with the last
  // whole table row, not with the box.
  EXPECT_EQ(bar.bottom() + 1, s->RowsTop() + expectedRows * s->RowPitch());
  // The templates are hidden; every cell carries its row in the high 16 bits.
  EXPECT_FALSE(f.widget(kColA)->isVisible());
  for (int j = 0; j < expectedRows; ++j) {
    auto* w = static_cast<FrmItemType*>(s->Cell(j, 1)->user);
    EXPECT_EQ(w->ItemId(), formItemId(j, kColB));
    EXPECT_EQ(w->GetScrollInfo(), static_cast<ScrollInfo*>(s));
    // Adding box->y() shows that cells are placed in the coordinates of the box's parent, not
    // relative to the box.
    EXPECT_EQ(s->Cell(j, 1)->widget->y(), box->y() + s->RowsTop() + j * s->RowPitch());
  }
  // Cells in a row follow the header's columns left to right.
  EXPECT_LT(s->Cell(0, 0)->widget->x(), s->Cell(0, 1)->widget->x());
  // The construction's ScrollEvent reached the base form; a refresh reports again.
  f.RefreshItems();
  EXPECT_TRUE(f.has("ScrollEvent 3000 0"));
  // Forms fill cells through their row-carrying ids.
  f.SetText(formItemId(2, kColB), "two");
  EXPECT_EQ(static_cast<QLineEdit*>(s->Cell(2, 1)->widget)->text(), QStringLiteral("two"));
}

TEST_F(ScrollSections, RowCountNeverBelowVisibleRows) {
  SectionForm f(kSectTpl, kSectDefs);
  FrmScrlSectType* s = f.section();
  // Read before any SetRowCount, this is the number of rows that fit in the box.
  int v = s->GetRowCount();
  // Keeps v - 2 at 1 or more, so the call below asks for a plausible count that is merely too
  // small.
  ASSERT_GE(v, 3);
  size_t m = f.mark();
  EXPECT_FALSE(s->SetRowCount(v - 2));
  EXPECT_FALSE(s->SetRowCount(v));
  EXPECT_EQ(f.since(m), Log{});
  EXPECT_TRUE(s->SetRowCount(v + 12));
  EXPECT_EQ(s->GetLastRow(), v + 11);
  // The scroll range is the number of rows that do not fit: v + 12 rows less v visible ones leaves
  // 12, which is also the highest possible top row.
  EXPECT_EQ(s->Bar()->maximum(), 12);
  EXPECT_EQ(s->Bar()->pageStep(), v);
  EXPECT_EQ(s->GetTopRow(), 0);
  // Shrinking pulls the top row back into range.
  f.SetNum(kBox, 100, -1);
  EXPECT_EQ(s->GetTopRow(), 12);
  // Index -10 sets the row count. With v + 4 rows the highest top row is 4, so the old top of 12
  // must come down.
  f.SetNum(kBox, v + 4, -10);
  EXPECT_EQ(s->GetTopRow(), 4);
}

TEST_F(ScrollSections, ScrollRequestsClampAndReportOnlyChanges) {
  SectionForm f(kSectTpl, kSectDefs);
  FrmScrlSectType* s = f.section();
  int v = s->GetRowCount();
  s->SetRowCount(50);
  size_t m = f.mark();
  // None of these three moves the table: it is already at the top, EndScroll carries no movement,
  // and ThumbTrack is ignored until the thumb is released as ThumbPosition.
  s->Scroll(ScrollRequest::LineUp, 0);
  s->Scroll(ScrollRequest::EndScroll, 0);
  s->Scroll(ScrollRequest::ThumbTrack, 30);
  EXPECT_EQ(f.since(m), Log{});
  struct Case {
    ScrollRequest request;
    int position;
    int top;
  };
  // The cases run in order and each starts from the top row the one before it left, so they cannot
  // be shuffled. A page is v - 1 rows, keeping one row in common: with v = 10, PageDown goes from
  // 1 to 10 and PageUp back to 1. Bottom is then 50 - 10 = 40, where LineDown and position 999
  // also stop.
  const Case cases[] = {
      {ScrollRequest::LineDown, 0, 1},         {ScrollRequest::PageDown, 0, 1 + v - 1},
      {ScrollRequest::PageUp, 0, 1},           {ScrollRequest::ThumbPosition, 20, 20},
      {ScrollRequest::Bottom, 0, 50 - v},      {ScrollRequest::LineDown, 0, 50 - v},
      {ScrollRequest::Top, 0, 0},              {ScrollRequest::ThumbPosition, 999, 50 - v},
  };
  for (const Case& c : cases) {
    s->Scroll(c.request, c.position);
    EXPECT_EQ(s->GetTopRow(), c.top) << static_cast<int>(c.request);
    EXPECT_EQ(s->Bar()->value(), c.top);
    // The cell widgets stay in place and take new ids as the table scrolls. With v = 10 and top
    // row 20, the last visible cell stands for row 29.
    EXPECT_EQ(static_cast<FrmItemType*>(s->Cell(v - 1, 0)->user)->ItemId(), formItemId(c.top + v - 1, kColA));
  }
  // A row past the end scrolls to the last page; the same row again reports nothing.
  f.SetNum(kBox, 10, -1);
  m = f.mark();
  f.SetNum(kBox, 500, -1);
  EXPECT_EQ((Log{"ScrollEvent 3000 " + std::to_string(50 - v), "scrollselect 3000 -1"}), f.since(m));
  m = f.mark();
  f.SetNum(kBox, 500, -1);
  f.SetNum(kBox, 3, -7);  // other indexes do nothing
  EXPECT_EQ(f.since(m), Log{});
}

TEST_F(ScrollSections, SelectingARowBringsItIntoView) {
  SectionForm f(kSectTpl, kSectDefs);
  FrmScrlSectType* s = f.section();
  int v = s->GetRowCount();
  s->SetRowCount(40);
  size_t m = f.mark();
  // Index -11 selects a row and scrolls only as far as needed. With v = 10, row 30 becomes the
  // last visible row, so the top is 30 - 10 + 1 = 21.
  f.SetNum(kBox, 30, -11);
  EXPECT_EQ(s->GetTopRow(), 30 - v + 1);
  EXPECT_EQ(s->GetSelectedRow(), 30);
  Log got = f.since(m);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "scrollselect 3000 30");
  // A new selection first withdraws the old one; above the top it scrolls to the row.
  m = f.mark();
  f.SetNum(kBox, 2, -11);
  got = f.since(m);
  // front() and back() below need entries to exist, and the withdrawal and the new selection must
  // be separate ones.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.front(), "scrollselect 3000 -1");
  EXPECT_EQ(got.back(), "scrollselect 3000 2");
  EXPECT_EQ(s->GetTopRow(), 2);
  // Scrolling keeps the selection inside the rows shown.
  s->Scroll(ScrollRequest::ThumbPosition, 20);
  EXPECT_EQ(s->GetSelectedRow(), 20);
  // mark() - 1 picks out just the latest log entry.
  EXPECT_EQ(f.since(f.mark() - 1).back(), "scrollselect 3000 20");
  // Out of range: withdrawn and nothing selected.
  m = f.mark();
  // With 40 rows the valid ones are 0 to 39, so 40 is the first row out of range. The single log
  // entry also proves that the table did not scroll.
  f.SetNum(kBox, 40, -11);
  EXPECT_EQ(f.since(m), Log{"scrollselect 3000 -1"});
  EXPECT_EQ(s->GetSelectedRow(), -1);
}

TEST_F(ScrollSections, ArrowKeysMoveThroughRowsAndScroll) {
  SectionForm f(kSectTpl, kSectDefs);
  FrmScrlSectType* s = f.section();
  int v = s->GetRowCount();
  // One row more than fits, so the table can scroll by exactly one step.
  s->SetRowCount(v + 1);
  QWidget* lastVisible = s->Cell(v - 1, 1)->widget;
  // Keyboard focus belongs to the active window; without activation the focus checks below could
  // not hold.
  f.window()->activateWindow();
  QApplication::setActiveWindow(f.window());
  // Giving a cell the focus selects its data row.
  lastVisible->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(s->GetSelectedRow(), v - 1);
  // Down on the last visible row scrolls instead of moving to a lower widget. With v = 10 the
  // bottom cell changes from row 9 to row 10 and keeps the focus.
  QTest::keyClick(lastVisible, Qt::Key_Down);
  EXPECT_EQ(s->GetTopRow(), 1);
  // The focus is on the same column of the next data row, now the last visible cell.
  EXPECT_EQ(QApplication::focusWidget(), s->Cell(v - 1, 1)->widget);
  EXPECT_EQ(s->GetSelectedRow(), v);
  // On the last data row Down does nothing but is still swallowed.
  size_t m = f.mark();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(s->GetTopRow(), 1);
  EXPECT_EQ(f.since(m), Log{});
  // Up from the top visible row scrolls back.
  QWidget* top = s->Cell(0, 0)->widget;
  top->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(s->GetSelectedRow(), 1);
  QTest::keyClick(top, Qt::Key_Up);
  EXPECT_EQ(s->GetTopRow(), 0);
  EXPECT_EQ(QApplication::focusWidget(), s->Cell(0, 0)->widget);
  EXPECT_EQ(s->GetSelectedRow(), 0);
  // Other keys reach the cell.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
  EXPECT_EQ(static_cast<QLineEdit*>(s->Cell(0, 0)->widget)->text(), QStringLiteral("x"));
}

TEST_F(ScrollSections, FourThousandCellsOfAHundredColumns) {
  SectionForm f(kWideTpl, kWideDefs);
  FrmScrlSectType* s = f.section();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetColumnCount(), 100);
  // The box would fit 50 rows; the grid caps them at 4000 / 100.
  EXPECT_GE((f.widget(kBox)->height() - s->RowsTop()) / s->RowPitch(), 50);
  EXPECT_EQ(s->GetRowCount(), 40);
  EXPECT_EQ(s->CellCount(), 4000);
  EXPECT_EQ(s->Header()->count(), 100);
  s->SetRowCount(1000);
  for (int i = 0; i < 20; ++i) s->Scroll(ScrollRequest::PageDown, 0);
  // Each page moves 40 - 1 = 39 rows, so twenty reach 780, still short of the limit of 960 and
  // therefore not clamped.
  EXPECT_EQ(s->GetTopRow(), 20 * 39);
  f.SetNum(kBox, 999, -11);
  // Row 999 lands at the bottom of the 40 visible rows: 999 - 40 + 1 = 960.
  EXPECT_EQ(s->GetTopRow(), 960);
  EXPECT_EQ(static_cast<FrmItemType*>(s->Cell(39, 99)->user)->ItemId(), formItemId(999, 4099));
  // Tab order runs row by row.
  auto nextEdit = [](QWidget* w) {
    do {
      w = w->nextInFocusChain();
    } while (qobject_cast<QLineEdit*>(w) == nullptr);
    return w;
  };
  EXPECT_EQ(nextEdit(s->Cell(0, 99)->widget), s->Cell(1, 0)->widget);
  EXPECT_EQ(nextEdit(s->Cell(1, 0)->widget), s->Cell(1, 1)->widget);
  EXPECT_EQ(nextEdit(s->Cell(38, 99)->widget), s->Cell(39, 0)->widget);
}

TEST_F(ScrollSections, GrowingTheBoxAddsRowsAndShrinkingHidesThem) {
  SectionForm f(kSectTpl, kSectDefs);
  FrmScrlSectType* s = f.section();
  int v = s->GetRowCount();
  QWidget* box = f.widget(kBox);
  int events = f.scrollEvents;
  // Adding exactly three row pitches adds exactly three rows, whatever partial row was left over
  // before. Width and height change in one call, which must give a single ScrollEvent.
  box->resize(box->width() + 40, box->height() + 3 * s->RowPitch());
  EXPECT_EQ(s->GetRowCount(), v + 3);
  EXPECT_EQ(s->GetLastRow(), v + 2);
  EXPECT_EQ(f.scrollEvents, events + 1);
  EXPECT_EQ(s->CellCount(), 2 * (v + 3));
  // Fetched while its row is still visible. The checks after shrinking use this pointer, so they
  // depend on surplus cells being hidden and kept, not deleted.
  UiControl* extra = s->Cell(v + 2, 0);
  box->resize(box->width(), box->height() - 3 * s->RowPitch());
  EXPECT_EQ(s->GetRowCount(), v);
  EXPECT_FALSE(extra->widget->isVisible());
  EXPECT_FALSE(extra->widget->isEnabled());
  EXPECT_EQ(static_cast<FrmItemType*>(extra->user)->ItemId(), formItemId(FrmScrlSectType::kHiddenRow, kColA));
  // The header follows the box's width.
  EXPECT_EQ(s->Header()->geometry(), s->HeaderRect());
}

TEST_F(ScrollSections, SetDataRecolumnsFromColumnRecords) {
  SectionForm f(kSectTpl, kSectDefs);
  FrmScrlSectType* s = f.section();
  // Low and High clone the same edit, kColA, under separate ids. Both this array and the
  // definition are static, so they outlive the form that is given pointers to them.
  static const ScrlSectColumn kRecords[] = {
      {"Low", 50, kColA, 3101}, {"High", 50, kColA, 3102}, {"Unit", 40, kColB, 3103}, {nullptr, 0, 0, 0}};
  static const ScrlSectDef2 kDef2(kBox, kRecords, 0);
  f.SetData(kBox, const_cast<ScrlSectDef2*>(&kDef2));
  EXPECT_EQ(s->GetColumnCount(), 3);
  EXPECT_EQ(s->GetColumnId(1), 3102);
  EXPECT_EQ(s->GetColumnId(2), 3103);
  EXPECT_EQ(s->CellCount(), 3 * s->GetRowCount());
  EXPECT_EQ(s->Header()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Unit"));
  // The old cells are gone from the form's lookup; from here on cells are reached only through the
  // new column ids.
  EXPECT_EQ(f.Intl()->Wrapper(formItemId(0, kColB)), nullptr);
  EXPECT_NE(f.Intl()->Wrapper(formItemId(1, 3103)), nullptr);
  EXPECT_EQ(s->GetTopRow(), 0);
}

TEST_F(ScrollSections, MultiLineGroupGathersItsEditsAndScrollBar) {
  SectionForm f(kSectTpl, kSectDefs);
  auto* g = dynamic_cast<FrmMultiLineGroupType*>(f.Intl()->Wrapper(kGroup));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->EditCount(), 2);
  ASSERT_NE(g->ScrollBarControl(), nullptr);
  EXPECT_EQ(g->ScrollBarControl()->id, 3023);
}

TEST_F(ScrollSections, CustomProgressFillsByFraction) {
  SectionForm f(kSectTpl, kSectDefs);
  auto* p = dynamic_cast<FrmCustomProgressType*>(f.Intl()->Wrapper(kScrlProgress));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Fraction(), 0.0);
  struct Case {
    double value;
    double fraction;
  };
  // The fraction is value / 200 held between 0 and 1. NaN comes right after 150, so its 0 must be
  // a real reset from 0.75.
  const Case cases[] = {{50, 0.25}, {-10, 0}, {0, 0}, {200, 1}, {500, 1}, {150, 0.75}, {std::nan(""), 0}};
  for (const Case& c : cases) {
    f.SetReal(kScrlProgress, c.value);
    EXPECT_DOUBLE_EQ(p->Fraction(), c.fraction) << c.value;
  }
  // Half full, which the pixel checks rely on: a quarter of the way across is fill, three quarters
  // is not, and column 0 is frame even though the fill starts on the left.
  f.SetNum(kScrlProgress, 100);
  EXPECT_DOUBLE_EQ(p->Fraction(), 0.5);
  QWidget* w = f.widget(kScrlProgress);
  QImage img = w->grab().toImage();
  EXPECT_EQ(img.pixelColor(w->width() / 4, w->height() / 2), QColor(51, 153, 255));
  EXPECT_NE(img.pixelColor(w->width() * 3 / 4, w->height() / 2), QColor(51, 153, 255));
  EXPECT_EQ(img.pixelColor(0, w->height() / 2), QColor(150, 150, 150));
}

TEST_F(ScrollSections, LogEditKeepsItsLastHundredLines) {
  SectionForm f(kSectTpl, kSectDefs);
  auto* e = static_cast<QPlainTextEdit*>(f.widget(3021));
  // Index -1 replaces the whole text and -2 appends a line, so the loop ends with exactly 100
  // lines, 0 to 99.
  f.SetText(3021, "line 0", -1);
  for (int i = 1; i < 100; ++i) f.SetText(3021, ("line " + std::to_string(i)).c_str(), -2);
  EXPECT_EQ(e->document()->blockCount(), 100);
  EXPECT_TRUE(e->toPlainText().startsWith(QStringLiteral("line 0")));
  f.SetText(3021, "line 100", -2);
  EXPECT_EQ(e->document()->blockCount(), 100);
  EXPECT_TRUE(e->toPlainText().startsWith(QStringLiteral("line 1\n")));
  EXPECT_TRUE(e->toPlainText().endsWith(QStringLiteral("line 100")));
  f.Delete(3021, -1);
  EXPECT_TRUE(e->toPlainText().isEmpty());
}

// Checks only that the picture can be saved. It goes into the current working directory and
// replaces one from an earlier run.
TEST_F(ScrollSections, Screenshot) {
  SectionForm f(kSectTpl, kSectDefs);
  FrmScrlSectType* s = f.section();
  s->SetRowCount(30);
  for (int j = 0; j < s->GetRowCount(); ++j) {
    f.SetText(formItemId(j, kColA), ("Point " + std::to_string(j)).c_str());
    f.SetNum(formItemId(j, kColB), j * 10);
  }
  f.SetNum(kBox, 2, -11);
  f.SetReal(kScrlProgress, 130);
  f.SetText(3021, "first", -1);
  f.SetText(3021, "second", -2);
  QImage shot = f.window()->grab().toImage();
  std::filesystem::path png = std::filesystem::current_path() / "scroll_section_form.png";
  EXPECT_TRUE(shot.save(QString::fromStdString(png.string())));
}
