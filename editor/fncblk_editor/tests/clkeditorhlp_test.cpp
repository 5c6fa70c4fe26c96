// The clock editor on its own dialog (template 123 of the editor's resource
// script): weekdays between programs, the view scales and scrolling, the
// read-only editor, painting through the timeline.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTabBar>
#include <QToolBar>
#include <filesystem>

#include "editor/fncblk_editor/clkeditorhlp.h"
#include "editor/timeline/timelineimpl.h"
#include "editor_fixture.h"
#include "forms_src/form_item.h"
#include "model/blk_clock.h"

namespace {

// Drives a clock editor through the same entry points the user's actions reach and compares the
// controls, the helper's view state and the block itself. The fixture builds the editor from a
// common helper and the clock helper and keeps a plain pointer to the latter, so the tests can ask
// it for the selected program, the scale and the first slot. Selections go in through newselect,
// button presses through Action, and strokes on the bar through the timeline's own Mouse call. The
// block is read while the editor is still open, and the recording comm is read after CloseEditor,
// so a test that expects a notification has to close first.
constexpr int kClockTpl = 123;

class ClockEditor : public EditorFixture {
 protected:
  void registerTemplates() override { registerTimelineControls({kCtlClkTimeline}); }
  // The manager calls this when it needs an editor for a block type; null for other types means
  // there is none. The helper's address is taken before the move, because afterwards the editor
  // owns it. It is therefore valid only as long as that editor lives.
  FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* h) override {
    if (type != BT_CLK) return nullptr;
    EditorHelpers hs;
    hs.push_back(std::make_unique<FncBlkEditorHlp>());
    auto clock = std::make_unique<CLKFncBlkEditorHlp>();
    helper = clock.get();
    hs.push_back(std::move(clock));
    return new FncBlkEditor(kClockTpl, clockEditorItemDefs(), parent, h, std::move(hs));
  }
  CLKFncBlkDef* addClock(const char* name) { return static_cast<CLKFncBlkDef*>(add(BT_CLK, name)); }
  std::string tab(int i) {
    return static_cast<QTabBar*>(widget(mgr->CurrentEditor(), kCtlClkTabs))->tabText(i).toStdString();
  }
  TimelineImpl* timeline() {
    auto* w = static_cast<CctrlWindow*>(widget(mgr->CurrentEditor(), kCtlClkTimeline));
    return static_cast<TimelineImpl*>(w->Control());
  }
  bool select(int id, int ix = 0, int on = 1) { return mgr->CurrentEditor()->newselect(id, ix, on); }
  bool enabled(int id) { return widget(mgr->CurrentEditor(), id)->isEnabled(); }
  // Days count from 0 for Monday to 6 for Sunday, in the order of the toolbar's actions, the same
  // index the days array of a program uses.
  QAction* weekday(int day) {
    return static_cast<QToolBar*>(widget(mgr->CurrentEditor(), kCtlClkWeekdays))->actions().at(day);
  }
  bool weekdayChecked(int day) { return weekday(day)->isChecked(); }
  // Draws one stroke from slot to slot with the left button held, then releases it on the last
  // one. The moves go one slot at a time, as a slow drag would. The slot of the release is not
  // set: paint(32, 48) sets 32 to 47, which is 16 slots.
  void paint(int32_t from, int32_t to) {
    // The calls go straight to the timeline and not through Qt events, so a disabled widget does
    // not hold them back by itself.
    TimelineImpl* t = timeline();
    const TimelineGeometry& g = t->Geometry();
    t->Mouse(kMouseLeft, kMouseDown, g.slotX(from), g.barTop, kMkLButton);
    for (int32_t s = from + 1; s <= to; ++s) t->Mouse(kMouseMove, 1, g.slotX(s), g.barTop, kMkLButton);
    t->Mouse(kMouseLeft, kMouseUp, g.slotX(to), g.barTop, 0);
  }

  // Not owned. Null until makeEditor has run for a clock block.
  CLKFncBlkEditorHlp* helper = nullptr;
};

TEST_F(ClockEditor, OpensDialog123WithTheProgramsLabelled) {
  CLKFncBlkDef* clk = addClock("CLK1");
  // Days 0 to 4 make one run, which the tab shows by its first and last day.
  for (int d = 0; d < 5; ++d) clk->lines[0].days[d] = 1;
  clk->lines[1].days[5] = clk->lines[1].days[6] = 1;
  open(clk);
  ASSERT_NE(mgr->CurrentEditor(), nullptr);
  EXPECT_EQ(mgr->CurrentEditor()->Intl()->Window()->windowTitle().toStdString(), "Clock Editor");
  EXPECT_EQ(tab(0), "Mon:Fri");
  EXPECT_EQ(tab(1), "Sat:Sun");
  EXPECT_EQ(tab(2), "");  // a program without a weekday
  // Program 0 is selected at the opening, so the toolbar shows Monday checked and Saturday, which
  // belongs to program 1, unchecked.
  EXPECT_TRUE(weekdayChecked(0));
  EXPECT_FALSE(weekdayChecked(5));
}

// A weekday checked by the user belongs to one program: checking it in program 1 takes it away
// from program 0. Unchecking it gives it back to nobody.
TEST_F(ClockEditor, SaturdayMovesBetweenPrograms) {
  CLKFncBlkDef* clk = addClock("CLK1");
  for (int d = 0; d < 6; ++d) clk->lines[0].days[d] = 1;
  open(clk);
  EXPECT_EQ(tab(0), "Mon:Sat");
  EXPECT_TRUE(select(kCtlClkTabs, 1));
  EXPECT_EQ(helper->selectedProgram(), 1);
  EXPECT_FALSE(weekdayChecked(5));
  // The index is the day and the last argument its new state, so this is the user checking
  // Saturday while program 1 is shown.
  EXPECT_TRUE(select(kCtlClkWeekdays, 5, 1));
  EXPECT_EQ(clk->lines[1].days[5], 1);
  EXPECT_EQ(clk->lines[0].days[5], 0);
  EXPECT_EQ(tab(0), "Mon:Fri");
  EXPECT_EQ(tab(1), "Sat");
  EXPECT_TRUE(select(kCtlClkWeekdays, 5, 0));
  EXPECT_EQ(clk->lines[1].days[5], 0);
  EXPECT_EQ(tab(1), "");
  mgr->CloseEditor();
  // Two edits, but one entry. The block still differs from what was opened, since program 0 has
  // lost its Saturday.
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{8});
}

// Selecting a program sets the toolbar buttons from code. If that were taken for a click, the
// Saturday of one of the two programs would be cleared and the close would report a change nobody
// made.
TEST_F(ClockEditor, ShowingAProgramChangesNothing) {
  // A stored block with Saturday in two programs: shown as it is.
  CLKFncBlkDef* clk = addClock("CLK1");
  clk->lines[0].days[5] = 1;
  clk->lines[1].days[5] = 1;
  open(clk);
  select(kCtlClkTabs, 2);  // unchecks Saturday on the toolbar
  select(kCtlClkTabs, 1);  // and checks it again
  EXPECT_TRUE(weekdayChecked(5));
  select(kCtlClkTabs, 0);
  EXPECT_EQ(clk->lines[0].days[5], 1);
  EXPECT_EQ(clk->lines[1].days[5], 1);
  EXPECT_EQ(tab(1), "Sat");
  mgr->CloseEditor();
  EXPECT_TRUE(comm.changes.empty());
}

// Changing the scale shifts the first slot by a fixed amount for each pair of scales. From 24
// hours at 0, going to 8 hours gives 32 and going to 12 hours gives 24. Between 12 and 8 hours the
// step is 8 either way, so 32 becomes 24 and then 32 again.
TEST_F(ClockEditor, ViewScalesMoveTheFirstSlot) {
  open(addClock("CLK1"));
  EXPECT_EQ(helper->viewScale(), CLKFncBlkEditorHlp::k12Hrs);
  EXPECT_TRUE(select(kCtlClk24Hrs));
  EXPECT_EQ(helper->firstSlot(), 0);
  // With the whole day in view there is nowhere to scroll, so the four scroll buttons are
  // disabled.
  for (int id : {kCtlClkBack, kCtlClkForward, kCtlClkFirst, kCtlClkLast}) EXPECT_FALSE(enabled(id)) << id;
  // The width is cut to a whole number of pixels, so the expected value needs the same cast. The 8
  // hour scale uses 1.8, three times this factor for a third of the hours.
  EXPECT_EQ(timeline()->Geometry().slotWidth, static_cast<int>(timeline()->Geometry().charWidth * 0.6));
  EXPECT_TRUE(select(kCtlClk8Hrs));
  EXPECT_EQ(helper->firstSlot(), 32);
  // The helper and the timeline each hold a first slot; a scale change has to leave them equal.
  EXPECT_EQ(timeline()->Geometry().firstSlot, 32);
  EXPECT_TRUE(enabled(kCtlClkForward));
  EXPECT_TRUE(enabled(kCtlClkBack));
  EXPECT_TRUE(select(kCtlClk12Hrs));
  EXPECT_EQ(helper->firstSlot(), 24);
  EXPECT_TRUE(select(kCtlClk8Hrs));
  EXPECT_EQ(helper->firstSlot(), 32);
  EXPECT_TRUE(select(kCtlClk8Hrs));  // the checked one again: nothing
  EXPECT_EQ(helper->firstSlot(), 32);
  // Passing through 24 hours drops the old position: the way back starts from 0 again and ends at
  // 24 for 12 hours.
  EXPECT_TRUE(select(kCtlClk24Hrs));
  EXPECT_TRUE(select(kCtlClk12Hrs));
  EXPECT_EQ(helper->firstSlot(), 24);
}

// Forward moves by 4 slots and is cut at the timeline's limit, so 67 goes to 71 and then to 72
// instead of 75. Back at 0 stays at 0. The buttons follow the position and are disabled at the end
// they lead to.
TEST_F(ClockEditor, ScrollButtons) {
  open(addClock("CLK1"));
  select(kCtlClk8Hrs);  // from 12Hrs at 0: 8
  EXPECT_EQ(helper->firstSlot(), 8);
  EXPECT_FALSE(mgr->CurrentEditor()->Action(kCtlClkForward));
  EXPECT_EQ(helper->firstSlot(), 12);
  mgr->CurrentEditor()->Action(kCtlClkLast);
  EXPECT_EQ(helper->firstSlot(), 67);
  EXPECT_FALSE(enabled(kCtlClkForward));
  EXPECT_TRUE(enabled(kCtlClkBack));
  // Action reaches the helper without the button, so the step is made although the button is
  // disabled after kCtlClkLast.
  mgr->CurrentEditor()->Action(kCtlClkForward);
  EXPECT_EQ(helper->firstSlot(), 71);
  mgr->CurrentEditor()->Action(kCtlClkForward);
  EXPECT_EQ(helper->firstSlot(), 72);  // the timeline stops at 72
  mgr->CurrentEditor()->Action(kCtlClkFirst);
  EXPECT_EQ(helper->firstSlot(), 0);
  EXPECT_FALSE(enabled(kCtlClkBack));
  EXPECT_TRUE(enabled(kCtlClkForward));
  mgr->CurrentEditor()->Action(kCtlClkBack);
  EXPECT_EQ(helper->firstSlot(), 0);
}

// Read-only blocks edits but not looking around: tabs, scales and scrolling go on working, while
// weekdays and timeline are disabled.
TEST_F(ClockEditor, ReadOnlyStillScrolls) {
  CLKFncBlkDef* clk = addClock("CLK1");
  clk->lines[0].days[0] = 1;
  open(clk, true);
  for (int d = 0; d < 7; ++d) EXPECT_FALSE(weekday(d)->isEnabled()) << d;
  EXPECT_FALSE(enabled(kCtlClkTimeline));
  EXPECT_TRUE(enabled(kCtlClkTabs));
  EXPECT_TRUE(enabled(kCtlClk24Hrs));
  EXPECT_TRUE(select(kCtlClk8Hrs));
  EXPECT_EQ(helper->viewScale(), CLKFncBlkEditorHlp::k8Hrs);
  // The position is taken here instead of being written as a number, so the test depends on the
  // step of 4 alone.
  int32_t before = helper->firstSlot();
  mgr->CurrentEditor()->Action(kCtlClkForward);
  EXPECT_EQ(helper->firstSlot(), before + 4);
  // False means the selection was not taken. The block is checked as well, because the call does
  // not pass through the disabled toolbar.
  EXPECT_FALSE(select(kCtlClkWeekdays, 1, 1));
  EXPECT_EQ(clk->lines[0].days[1], 0);
  // The stroke reaches the timeline object directly, so it is the editor's read-only state and not
  // the disabled widget that must keep the slots empty.
  paint(40, 44);
  EXPECT_EQ(clk->lines[0].slots.countSet(), 0);
  mgr->CloseEditor();
  EXPECT_TRUE(comm.changes.empty());
}

TEST_F(ClockEditor, PaintingChangesTheBlockAtOnce) {
  CLKFncBlkDef* clk = addClock("CLK1");
  open(clk);
  select(kCtlClkTabs, 2);
  paint(32, 48);
  // The slots are in the block before the editor closes, and in the selected program, 2, not in
  // program 0.
  EXPECT_EQ(clk->lines[2].slots.countSet(), 16);
  EXPECT_EQ(clk->lines[2].slots.at(32), 1);
  EXPECT_EQ(clk->lines[2].slots.at(48), 0);
  EXPECT_EQ(clk->lines[0].slots.countSet(), 0);
  select(kCtlClkTabs, 0);
  // Selecting another program loads its own slots into the timeline. If the painted ones stayed,
  // the next stroke would copy them into program 0.
  EXPECT_EQ(timeline()->Schedule().countSet(), 0);
  mgr->CloseEditor();
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{8});
}

TEST_F(ClockEditor, ViewCarriesOverToTheNextClock) {
  CLKFncBlkDef* a = addClock("CLK1");
  CLKFncBlkDef* b = addClock("CLK2");
  open(a);
  select(kCtlClk24Hrs);
  select(kCtlClk8Hrs);
  select(kCtlClkTabs, 3);
  // The second clock is opened while the first is still shown. The manager reuses the editor, as
  // the count of 1 proves, and so scale and selected program stay as the user left them.
  open(b);
  EXPECT_EQ(made[BT_CLK], 1);
  EXPECT_EQ(helper->viewScale(), CLKFncBlkEditorHlp::k8Hrs);
  EXPECT_EQ(helper->selectedProgram(), 3);
  EXPECT_EQ(timeline()->Geometry().slotWidth, static_cast<int>(timeline()->Geometry().charWidth * 1.8));
}

TEST_F(ClockEditor, PictureOfTheDialog) {
  CLKFncBlkDef* clk = addClock("CLK1");
  for (int d = 0; d < 5; ++d) clk->lines[0].days[d] = 1;
  clk->lines[1].days[5] = clk->lines[1].days[6] = 1;
  clk->lines[0].slots.setRange(28, 47);
  clk->lines[0].slots.setRange(52, 53);
  clk->lines[0].slots.setRange(64, 75);
  open(clk);
  TimelineImpl* t = timeline();
  // A move with no button pressed puts the pointer over slot 44 of the bar, inside the first range
  // set above, before the picture is taken. It paints nothing.
  t->Mouse(kMouseMove, 0, t->Geometry().slotX(44), t->Geometry().barTop, 0);
  QWidget* window = mgr->CurrentEditor()->Intl()->Window();
  const QImage shot = window->grab().toImage();
  const std::filesystem::path path = std::filesystem::current_path() / "clock_editor_dialog.png";
  // Success in saving is the one check on the picture; its pixels are not compared. It lands in
  // the directory the test runs from.
  ASSERT_TRUE(shot.save(QString::fromStdString(path.string())));
  std::printf("picture: %s\n", path.string().c_str());
}

}  // namespace
