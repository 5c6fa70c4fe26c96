// Tab controls: texts, pages as child dialogs, activation and reports.
#include <gtest/gtest.h>

#include <QTabBar>

#include "forms_src/form_tab.h"
#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

// Builds a form with one tab control whose pages are child dialogs made from templates of their
// own. The tests change tabs through the form's calls and through the Qt tab bar itself, then
// compare which pages are visible with the newselect entries in the form's log. The page templates
// must be registered before the form is constructed, since its pages exist as soon as the
// constructor returns.
constexpr int kTabTpl = 178;
constexpr int kPageA = 179;
constexpr int kPageB = 180;
constexpr int kTab = 8000;

platform::DialogTemplate tabTemplate() {
  platform::DialogTemplate t;
  t.cx = 220;
  t.cy = 160;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Tabs";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls = {{"SysTabControl32", "", kTab, kVis, 0, 5, 5, 200, 140},
                {"EDIT", "", 8001, kVis, 0, 5, 147, 60, 12}};
  return t;
}

platform::DialogTemplate pageTemplate(const char* label) {
  platform::DialogTemplate t;
  t.cx = 100;
  t.cy = 60;
  t.style = kWsChild;
  t.fontName = "MS Shell Dlg";
  t.controls = {{"STATIC", label, 8100, kVis, 0, 5, 5, 80, 10}};
  return t;
}

// Zero ends the list. There are three tab texts but two pages, so the About tab has none.
const int kTabPages[] = {kPageA, kPageB, 0};
const TabItemDef kTabItemDef(kTab, "General\tAdvanced\tAbout", kTabPages, 0);
const ItemDef* const kTabDefs[] = {&kTabItemDef, nullptr};

class Tabs : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
    registerDialogTemplate(kTabTpl, tabTemplate());
    registerDialogTemplate(kPageA, pageTemplate("Page A"));
    registerDialogTemplate(kPageB, pageTemplate("Page B"));
  }
  void TearDown() override { closeAll(); }
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(Tabs, PagesFollowTheChosenTab) {
  RecordingForm f(kTabTpl, kTabDefs);
  auto* t = dynamic_cast<FrmTabType*>(f.Intl()->Wrapper(kTab));
  ASSERT_NE(t, nullptr);
  auto* bar = static_cast<QTabBar*>(f.widget(kTab));
  ASSERT_EQ(bar->count(), 3);
  EXPECT_EQ(bar->tabText(1), QStringLiteral("Advanced"));
  std::vector<QWidget*> pages = t->Pages();
  ASSERT_EQ(pages.size(), 2u);
  // The first page fills the display area and is shown from the start, without any newselect entry
  // in the log.
  EXPECT_EQ(pages[0]->geometry(), t->DisplayArea());
  EXPECT_TRUE(pages[0]->isVisible());
  EXPECT_FALSE(pages[1]->isVisible());
  f.Select(kTab, 0);  // already selected: nothing
  EXPECT_EQ(f.log, Log{});
  f.Select(kTab, 1);
  EXPECT_FALSE(pages[0]->isVisible());
  EXPECT_TRUE(pages[1]->isVisible());
  bar->setCurrentIndex(2);  // the user's choice: no page for it, still reported
  EXPECT_EQ((Log{"newselect 8000 1 1", "newselect 8000 2 1"}), f.log);
  EXPECT_EQ(t->CurrentPage(), 2);
  // An index of -1 reports nothing; the log still holds the two entries from before.
  f.Select(kTab, -1);
  EXPECT_EQ(f.log.size(), 2u);
}

TEST_F(Tabs, TextsAndDeletion) {
  RecordingForm f(kTabTpl, kTabDefs);
  auto* bar = static_cast<QTabBar*>(f.widget(kTab));
  // Index -2 appends a tab, -1 renames the last one, and 9 matches no tab. Three tabs therefore
  // become four, the last being Renamed.
  f.SetText(kTab, "Extra", -2);
  f.SetText(kTab, "Renamed", -1);
  f.SetText(kTab, "Ignored", 9);
  ASSERT_EQ(bar->count(), 4);
  EXPECT_EQ(bar->tabText(3), QStringLiteral("Renamed"));
  f.Delete(kTab, 2);  // not the selected one: no report
  EXPECT_EQ(f.log, Log{});
  // Deleting the selected tab is reported with a final 0, unlike the 1 that follows a choice.
  f.Delete(kTab, 0);
  EXPECT_EQ(f.log, Log{"newselect 8000 0 0"});
  f.log.clear();
  // Index -1 removes all the remaining tabs but gives one report, not one for each tab.
  f.Delete(kTab, -1);
  EXPECT_EQ(f.log.size(), 1u);
  EXPECT_EQ(bar->count(), 0);
}
