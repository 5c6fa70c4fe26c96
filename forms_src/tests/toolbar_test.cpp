// Tool bars: command ids, push/check/radio reports, set switching and masks.
#include <gtest/gtest.h>

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include "forms_src/form_toolbar.h"
#include "forms_src/form_wrapbar.h"
#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

// Puts a single tool bar on a form, in a plain and a wrapping variant, and checks how its buttons
// turn into reports. Number tables define sets of buttons, and the bar shows one set at a time.
// Presses come from triggering actions or clicking buttons, state changes from the form's SetNum,
// Enable, Select and SetText; both end up as entries in the form's log, whose order the tests
// compare exactly.
constexpr int kBarTpl = 176;
constexpr int kBar = 6000;

platform::DialogTemplate barTemplate() {
  platform::DialogTemplate t;
  t.cx = 200;
  t.cy = 60;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Bar";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls = {{"ToolbarWindow32", "", kBar, kVis, 0, 0, 0, 200, 16}};
  return t;
}

constexpr int kWrapBarTpl = 177;

// The same bar with wrapping buttons.
platform::DialogTemplate wrapBarTemplate() {
  // Only the style differs. The control keeps the id kBar, so kBarDefs serves both templates.
  platform::DialogTemplate t = barTemplate();
  t.controls[0].style |= kTbstyleWrapable;
  return t;
}

// Four numbers describe a button and a group of zeros ends the set, so this one has five buttons.
// As the presses below show, the first number makes it push (1), check (2) or radio (3), and the
// third is the id it reports.
const int kSet0[] = {1, 0, 700, 0, 1, 1, -1, 1, 2, 2, 701, -1, 3, 3, 702, -1, 3, 4, 703, -1, 0, 0, 0, 0};
const int kSet1[] = {1, 5, 710, 0, 0, 0, 0, 0};
const int* const kBarSets[] = {kSet0, kSet1, nullptr};
// Each text ends with a zero byte, and the literal adds one more, so an empty text closes the
// list.
const char kTexts[] = "Open\0Close\0";
const ToolBarItemDef kToolBarDef(kBar, 1, 15, kTexts, kBarSets, 0);
const ItemDef* const kBarDefs[] = {&kToolBarDef, nullptr};

class ToolBars : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
    registerDialogTemplate(kBarTpl, barTemplate());
    registerDialogTemplate(kWrapBarTpl, wrapBarTemplate());
  }
  void TearDown() override { closeAll(); }
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(ToolBars, CommandIdsAreControlIdPlusIndex) {
  RecordingForm f(kBarTpl, kBarDefs);
  auto* t = dynamic_cast<FrmToolBarType*>(f.Intl()->Wrapper(kBar));
  ASSERT_NE(t, nullptr);
  auto* bar = static_cast<QToolBar*>(f.widget(kBar));
  ASSERT_EQ(bar->actions().size(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bar->actions()[i]->data().toInt(), kBar + i);
  EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("Open"));
  EXPECT_EQ(bar->actions()[1]->text(), QStringLiteral("Close"));
  EXPECT_EQ(t->ImageCount(), 15);  // our own standard pictures
  // Presses: push reports its select id (or the bar's id for -1), check its state, radio the switch.
  for (int i = 0; i < 5; ++i) bar->actions()[i]->trigger();
  bar->actions()[4]->trigger();
  bar->actions()[3]->trigger();
  EXPECT_EQ((Log{"Action 700", "Action 6000", "newselect 6000 701 1", "newselect 6000 702 1",
                 "newselect 6000 702 0", "newselect 6000 703 1", "newselect 6000 703 1",
                 "newselect 6000 703 0", "newselect 6000 702 1"}),
            f.log);
  EXPECT_EQ(t->RememberedRadio(), 3);
}

TEST_F(ToolBars, WrapableBarWrapsItsButtonsAndReportsPresses) {
  RecordingForm f(kWrapBarTpl, kBarDefs);
  auto* bar = dynamic_cast<WrapToolBar*>(f.widget(kBar));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 5);
  QToolButton* third = bar->buttonFor(bar->actions()[2]);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->size(), QSize(23, 23));  // 16-pixel pictures
  // Five buttons of 23 pixels fit exactly in one row, with the third at x = 2 * 23 = 46.
  bar->resize(5 * 23, 30);
  EXPECT_EQ(bar->rowCount(), 1);
  EXPECT_EQ(third->pos(), QPoint(46, 0));
  // Five buttons in pairs need three rows, and the third starts the second row at y = 23. With one
  // hidden, four buttons need only two.
  bar->resize(50, 80);  // two buttons a row
  EXPECT_EQ(bar->rowCount(), 3);
  EXPECT_EQ(third->pos(), QPoint(0, 23));
  bar->actions()[3]->setVisible(false);  // hidden buttons take no place
  EXPECT_EQ(bar->rowCount(), 2);
  bar->buttonFor(bar->actions()[0])->click();
  third->click();
  EXPECT_EQ((Log{"Action 700", "newselect 6000 701 1"}), f.log);
  QAction* first = bar->actions()[0];
  // The button must go at once with its action: the child count is checked without running the
  // event loop. The action object itself survives removal, so it can still be used for the lookup.
  bar->removeAction(first);
  EXPECT_EQ(bar->buttonFor(first), nullptr);
  EXPECT_EQ(bar->findChildren<QToolButton*>().size(), 4);
}

TEST_F(ToolBars, SetNumEnableSelectAndMask) {
  RecordingForm f(kBarTpl, kBarDefs);
  auto* t = dynamic_cast<FrmToolBarType*>(f.Intl()->Wrapper(kBar));
  // The second argument is the state and the third the button's index in the set.
  f.SetNum(kBar, 1, 2);
  f.SetNum(kBar, 1, 2);  // unchanged: nothing
  EXPECT_TRUE(t->ActionOf(kBar + 2)->isChecked());
  f.SetNum(kBar, 1, 3);
  f.SetNum(kBar, 1, 4);
  f.SetNum(kBar, 0, 3);  // not the remembered one: nothing
  // Button 4 is the remembered radio button, so switching it off is reported, while the same call
  // for button 3 was silent.
  f.SetNum(kBar, 0, 4);
  EXPECT_EQ((Log{"newselect 6000 701 1", "newselect 6000 702 1", "newselect 6000 702 0", "newselect 6000 703 1",
                 "newselect 6000 703 0"}),
            f.log);
  f.Enable(kBar, false, 1);
  EXPECT_FALSE(t->ActionOf(kBar + 1)->isEnabled());
  // Leaves a radio button on, so that changing the set has something to release: the 702 off entry
  // below.
  f.SetNum(kBar, 1, 3);
  f.log.clear();
  f.Select(kBar, 1);
  EXPECT_EQ(f.log, Log{"newselect 6000 702 0"});
  EXPECT_EQ(t->CurrentSet(), 1);
  EXPECT_EQ(static_cast<QToolBar*>(f.widget(kBar))->actions().size(), 1);
  f.Select(kBar, 5);  // no such set
  EXPECT_EQ(t->CurrentSet(), 1);
  f.Select(kBar, 0);
  const char mask[] = {1, 0, 1, 1, 1};
  // The mask contains zero bytes, so its length is passed along. Only the first three entries
  // count: 1, 0, 1 keep buttons 0 and 2, and buttons 3 and 4 go despite their ones.
  f.SetText(kBar, mask, 3);
  EXPECT_EQ(static_cast<QToolBar*>(f.widget(kBar))->actions().size(), 2);
  EXPECT_EQ(t->ActionOf(kBar + 1), nullptr);
  ASSERT_NE(t->ActionOf(kBar + 2), nullptr);
  // Command ids follow the position in the full set, so button 2 keeps its id although it is now
  // second on the bar.
  EXPECT_EQ(t->ActionOf(kBar + 2)->data().toInt(), kBar + 2);
}
