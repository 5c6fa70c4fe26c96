// The edit part of an editable combo box, a wrapper of its own that reports
// the edits under the combo's id and row, and a list box's horizontal extent
// kept through new entries.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include "forms_src/form_lists.h"
#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

constexpr int kComboEditTpl = 183;
constexpr int kEditable = 7100;
constexpr int kPickOnly = 7101;
constexpr int kExtentBox = 7102;

// The first two boxes differ in style: the drop-down one has an edit part, the drop-down list one
// can only be picked from. The tests compare the two.
platform::DialogTemplate comboEditTemplate() {
  platform::DialogTemplate t;
  t.cx = 220;
  t.cy = 120;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Combo edit";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls = {
      {"COMBOBOX", "", kEditable, kVis | kCbsDropDown, 0, 5, 5, 100, 60},
      {"COMBOBOX", "", kPickOnly, kVis | kCbsDropDownList, 0, 110, 5, 100, 60},
      {"LISTBOX", "", kExtentBox, kVis, 0, 5, 30, 80, 60},
  };
  return t;
}

const char* const kComboEditStrings[] = {"Alpha", "Beta", nullptr};
const ComboItemDef kEditableDef(kEditable, kComboEditStrings, 0);
const ListBoxItemDef kExtentBoxDef(kExtentBox, kComboEditStrings, 0);
// The pick-only box has no definition here, so it gets no fixed entries; it serves as the box
// without an edit part and as a place to park the focus.
const ItemDef* const kComboEditDefs[] = {&kEditableDef, &kExtentBoxDef, nullptr};

class ComboEditAndExtent : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerDialogTemplate(kComboEditTpl, comboEditTemplate());
  }
  void TearDown() override { closeAll(); }
};

}  // namespace

TEST_F(ComboEditAndExtent, TheEditPartReportsEachEditUnderTheCombosIdAndRow) {
  RecordingForm f(kComboEditTpl, kComboEditDefs);
  auto* combo = dynamic_cast<FrmComboType*>(f.Intl()->Wrapper(kEditable));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->Edit(), nullptr) << "an editable box has its edit part's wrapper";
  EXPECT_EQ(dynamic_cast<FrmComboType*>(f.Intl()->Wrapper(kPickOnly))->Edit(), nullptr);
  EXPECT_EQ(f.Intl()->Wrapper(kEditable), combo) << "the id still names the combo";

  QLineEdit* edit = static_cast<QComboBox*>(f.widget(kEditable))->lineEdit();
  // Typing continues after the selected entry "Alpha" and each key is reported by itself: first
  // "AlphaG", then "AlphaGa".
  QTest::keyClicks(edit, "Ga");
  EXPECT_TRUE(f.has("newvalue " + std::to_string(kEditable) + " 'AlphaG' -1")) << "entry 0 was selected";
  EXPECT_TRUE(f.has("newvalue " + std::to_string(kEditable) + " 'AlphaGa' -1"));
  f.SetText(kEditable, "Beta", -1);  // the program's own change reports nothing
  EXPECT_FALSE(f.has("newvalue " + std::to_string(kEditable) + " 'Beta' -1"));

  // The edit part takes its id from the combo, so giving the combo a row must change the id in
  // later reports as well.
  combo->SetRow(3);
  f.log.clear();
  QTest::keyClick(edit, Qt::Key_X);
  EXPECT_EQ(combo->Edit()->ItemId(), formItemId(3, kEditable));
  ASSERT_EQ(f.log.size(), 1u);
  // The text set by the program above is the base of this edit, so "Beta" and the key x give
  // "Betax".
  EXPECT_EQ(f.log[0], "newvalue " + std::to_string(formItemId(3, kEditable)) + " 'Betax' -1");
}

TEST_F(ComboEditAndExtent, FocusOfTheEditPartIsTheCombosOnce) {
  RecordingForm f(kComboEditTpl, kComboEditDefs);
  f.recordFocus = true;
  // The focus is parked on the other box first, so that the editable one really gains it; clearing
  // the log drops the entries of this step.
  focusControl(f, kPickOnly);
  f.log.clear();
  focusControl(f, kEditable);
  ASSERT_TRUE(waitFor([&] { return f.has("focus " + std::to_string(kEditable) + " 1"); }));
  int gained = 0;
  // The comparison yields 0 or 1, so the sum counts exact matches. A second report from the edit
  // part would make it 2.
  for (const std::string& e : f.log) gained += e == "focus " + std::to_string(kEditable) + " 1";
  EXPECT_EQ(gained, 1);
}

TEST_F(ComboEditAndExtent, AListBoxKeepsItsHorizontalExtent) {
  RecordingForm f(kComboEditTpl, kComboEditDefs);
  auto* list = static_cast<QListWidget*>(f.widget(kExtentBox));
  auto* box = dynamic_cast<FrmListBoxType*>(f.Intl()->Wrapper(kExtentBox));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "short entries need no scrolling";
  const int extent = 600;
  // The code -12 makes SetNum set the extent in pixels instead of selecting an entry.
  f.SetNum(kExtentBox, extent, -12);
  EXPECT_EQ(box->HorizontalExtent(), extent);
  const int width = list->viewport()->width();
  // The range is what does not fit: with a viewport 120 pixels wide, 600 would leave a maximum of
  // 480.
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), extent - width);
  EXPECT_TRUE(list->selectedItems().isEmpty()) << "setting the extent selects nothing";
  f.SetText(kExtentBox, "Gamma", -2);
  // Forces the pending layout, which recomputes the scroll range; the width is read again
  // afterwards since the layout may change it.
  list->doItemsLayout();
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), extent - list->viewport()->width()) << "kept after a new entry";
  list->horizontalScrollBar()->setValue(extent - list->viewport()->width());
  EXPECT_EQ(list->horizontalScrollBar()->value(), extent - list->viewport()->width());
}
