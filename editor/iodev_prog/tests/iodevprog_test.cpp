// The program pane: tool-bar rows and buttons, the run flag, the mode
// buttons, live values through the reader, block commands, editors, Adjust
// View and destruction while the reader waits.
#include <cstring>

#include "pane_fixture.h"
#include "testing/fakes/fakeclock.h"

namespace {

// The width of the tool bar, by resizing the pane (the bar follows its width).
void setToolbarWidth(IODEVProg* pane, int width) {
  // The bar is narrower or wider than the pane by a fixed margin. Adding that difference to the
  // wanted width gives the pane width at which the bar itself comes out at exactly the wanted
  // width.
  pane->ResizeItem(0, width + pane->ItemWidth(0) - pane->ItemWidth(kIODEVProgToolbar), pane->ItemHeight(0));
  // The callers read geometry straight afterwards, so pending layout events have to run first.
  QCoreApplication::processEvents();
}

// The three values set_blk_selector_height changes when the rows change; the canvas keeps its left
// edge and width.
struct Geometry {
  int toolbarHeight, canvasTop, canvasHeight;
};

Geometry geometryOf(IODEVProg* p) {
  return {p->ItemHeight(kIODEVProgToolbar), p->ItemTop(kDevProgqvControlId), p->ItemHeight(kDevProgqvControlId)};
}

// Run without a device and then with one, because the limit moves with the number of visible
// buttons. With 5 buttons it is 195 pixels: 195 still gives one row, 194 gives two.
TEST_F(PaneFixture, ToolbarTakesTwoRowsBelow39PixelsAButton) {
  for (DeviceDef* d : {static_cast<DeviceDef*>(nullptr), dev1}) {
    showOn(d);
    const int n = pane->VisibleButtons();
    setToolbarWidth(pane.get(), 39 * n);
    ASSERT_EQ(pane->ItemWidth(kIODEVProgToolbar), 39 * n);
    EXPECT_FALSE(pane->TwoRows()) << n;
    ASSERT_NE(toolbarWidget(), nullptr);
    EXPECT_EQ(toolbarWidget()->rowCount(), 1) << n;  // the buttons wrap where the pane says
    const Geometry one = geometryOf(pane.get());
    setToolbarWidth(pane.get(), 39 * n - 1);
    EXPECT_TRUE(pane->TwoRows()) << n;
    EXPECT_EQ(toolbarWidget()->rowCount(), 2) << n;
    const Geometry two = geometryOf(pane.get());
    // The second row is taken from the canvas: it starts one bar height lower and is one bar
    // height shorter, so its bottom edge stays where it was.
    EXPECT_EQ(two.toolbarHeight, 2 * one.toolbarHeight);
    EXPECT_EQ(two.canvasTop, one.canvasTop + one.toolbarHeight);
    EXPECT_EQ(two.canvasHeight, one.canvasHeight - one.toolbarHeight);
    // Going back must undo the change exactly. The pane adds and subtracts a height on the current
    // canvas size, so any mismatch would build up with each switch.
    setToolbarWidth(pane.get(), 39 * n);
    EXPECT_FALSE(pane->TwoRows());
    const Geometry back = geometryOf(pane.get());
    EXPECT_EQ(back.toolbarHeight, one.toolbarHeight);
    EXPECT_EQ(back.canvasTop, one.canvasTop);
    EXPECT_EQ(back.canvasHeight, one.canvasHeight);
  }
}

// The block type is what a button's command carries on top of the Run Mode command, so type 27 is
// looked up as 9028.
struct ButtonCase {
  int devType;
  int blockType;
  bool visible;
};

TEST_F(PaneFixture, BlockButtonsFollowTheDeviceType) {
  showOn(nullptr);
  // With no device the pane skips the device check for the remaining block buttons, which leaves
  // the four fixed buttons and AV.
  EXPECT_EQ(pane->VisibleButtons(), 5);
  EXPECT_EQ(toolbarActions(), 5);
  // Weather, e-mail and the network PC's own blocks only where allowed; AV
  // (button 4) always.
  const ButtonCase cases[] = {{14, 27, true}, {20, 27, false}, {14, 38, true},  {20, 38, false}, {14, 30, false},
                              {20, 30, true}, {20, 33, true},  {14, 33, false}, {14, 5, true},   {20, 5, true}};
  for (const ButtonCase& c : cases) {
    showOn(c.devType == 20 ? dev1 : dev2);
    ASSERT_EQ(pane->Device()->getDevType(), c.devType);
    const int* rows = iodevProgButtons();
    int index = -1;
    // The button table has four numbers per row and the command is the third. AV sits in row 4, so
    // its command is rows[18] and holds 9001 + 5 = 9006.
    for (int i = 4; i < kIODEVProgButtons; ++i) {
      if (rows[i * 4 + 2] == 9001 + c.blockType) index = i;
    }
    ASSERT_GE(index, 4);
    // The mask is what the pane asks for and the action is what the tool bar made of it; a hidden
    // button has no action at all.
    EXPECT_EQ(pane->ButtonMask()[static_cast<size_t>(index)] != 0, c.visible) << c.devType << " " << c.blockType;
    EXPECT_EQ(button(index) != nullptr, c.visible);
  }
  // The pane counts visible buttons separately from filling the mask, and the row limit uses that
  // count, so both must agree with the actions in the bar.
  int shown = 0;
  for (char m : pane->ButtonMask()) shown += m != 0;
  EXPECT_EQ(shown, pane->VisibleButtons());
  EXPECT_EQ(toolbarActions(), shown);
}

struct StatusCase {
  bool offline;
  int32_t code;
  bool ready;
  bool run;
};

// Run Mode needs three things at once: a runtime that is online, an OK status and data that is
// ready. Each of the middle cases breaks one of them, and the last repeats the first to show that
// the pane recovers.
TEST_F(PaneFixture, RunFlagFromTheDeviceStatus) {
  const StatusCase cases[] = {{false, kRtOk, true, true},
                              {true, kRtOk, true, false},
                              {false, kRtOk, false, false},
                              {false, 101015, true, false},
                              {false, kRtOk, true, true}};
  for (const StatusCase& c : cases) {
    runtime->set([&] {
      runtime->offline = c.offline;
      runtime->statusCode = c.code;
      runtime->dataReady = c.ready;
    });
    showOn(dev1);
    EXPECT_EQ(pane->RunFlag(), c.run);
    // The canvas follows because selecting a different radio button from updateRunButton reaches
    // toolbarSelect, which sets the canvas mode.
    EXPECT_EQ(canvas()->Mode(), c.run ? kModeRun : kModeEdit);
    EXPECT_EQ(checkedButton(), c.run ? 1 : 2);
  }
  // Without a device nothing runs.
  select(nullptr);
  EXPECT_FALSE(pane->RunFlag());
}

TEST_F(PaneFixture, RunModeRefusedWhenTheProgramIsNotInSync) {
  // Without ready data the pane opens in Edit Mode with the run flag off, so the Run Mode button
  // has to ask the main window instead of switching at once.
  runtime->set([&] { runtime->dataReady = false; });
  showOn(dev1);
  ASSERT_FALSE(pane->RunFlag());
  mainForm.inSync = false;
  canvas()->calls.clear();
  button(1)->trigger();
  // After a refusal the pane posts its return to Edit Mode instead of doing it inside the button's
  // report, so the checks hold only once events have run.
  settle();
  EXPECT_EQ(mainForm.syncCalls, 1);
  EXPECT_FALSE(pane->RunFlag());
  EXPECT_EQ(checkedButton(), 2);
  EXPECT_EQ(canvas()->Mode(), kModeEdit);
  // The same click with a program in sync shows that the refusal left the pane able to enter Run
  // Mode later.
  mainForm.inSync = true;
  button(1)->trigger();
  settle();
  EXPECT_TRUE(pane->RunFlag());
  EXPECT_EQ(checkedButton(), 1);
  EXPECT_EQ(canvas()->Mode(), kModeRun);
}

// The program edited after the pane was opened (its stamp moved on, as
// every edit does): once the device runs it, Run Mode reads the values of
// that program, not of the one the pane was opened on.
TEST_F(PaneFixture, RunModeReadsTheProgramEditedSinceThePaneOpened) {
  FakeClock clock;
  runtime->set([&] { runtime->dataReady = false; });
  showOn(dev1);
  ASSERT_FALSE(pane->RunFlag());
  clock.AdvanceMs(60000);
  dev1->changed(CF_PROGRAM);
  // Taken after the edit, so it holds the new stamp. The reader still has the cord from when the
  // pane opened until Run Mode calls followDeviceProgram.
  uint8_t now[16];
  dev1->getStamp(now);
  button(1)->trigger();
  settle();
  ASSERT_TRUE(pane->RunFlag());
  pane->RequestLiveRefresh();
  // The read happens on the reader's thread; lastRead is meaningful once the round has been
  // reported.
  ASSERT_TRUE(waitReady(1));
  const DefCord read = runtime->get(runtime->lastRead);
  EXPECT_EQ(std::memcmp(read.deviceStamp, now, 16), 0) << "the reader asked for the program the pane was opened on";
}

TEST_F(PaneFixture, EditPageScrollAndAddBlockButtons) {
  showOn(dev1);
  ASSERT_TRUE(pane->RunFlag());
  // Compared as a difference, so that cancels made while the pane was opening do not matter.
  const int cancels = runtime->get(runtime->cancels);
  button(2)->trigger();
  EXPECT_FALSE(pane->RunFlag());
  EXPECT_EQ(runtime->get(runtime->cancels), cancels + 1);
  button(3)->trigger();
  EXPECT_EQ(canvas()->Mode(), kModePageScroll);
  button(4)->trigger();  // AV
  // The canvas receives the block type, not the command: 9006 - 9001 = 5.
  EXPECT_EQ(canvas()->calls.back(), "insert 5");
  // The canvas asks for Edit Mode after placing the block.
  pane->UpdateToolbar();
  EXPECT_EQ(checkedButton(), 2);
  EXPECT_EQ(canvas()->Mode(), kModeEdit);
}

TEST_F(PaneFixture, LiveValuesReachTheCanvasContents) {
  showOn(dev1);
  ASSERT_TRUE(pane->RunFlag());
  pane->RequestLiveRefresh();
  ASSERT_TRUE(waitReady(1));
  ProqvContents* c = canvas()->Contents();
  // Pane, canvas and reader work on one contents object, so values the reader stores are the ones
  // the canvas shows.
  ASSERT_EQ(c, static_cast<ProqvContents*>(pane->Contents()));
  const int32_t n = c->GetBlockCount();
  ASSERT_GE(n, 3);
  // The fake runtime answers 100 plus the block index, so block 2 must show 102. A value stored
  // under the wrong index would be noticed.
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(c->GetValue(i), 100.0f + static_cast<float>(i)) << i;
  EXPECT_EQ(c->GetAutoManual(0), 1);
  DefCord cord;
  dev1->getCord(cord);
  EXPECT_TRUE(runtime->get(runtime->lastRead).equals(cord));
  // Typed values and switches go to the runtime.
  c->SetValue(c->GetBlock(indexOf("AV1"))->BlockIndex(), 12.0f);
  c->SetAutoManual(c->GetBlock(indexOf("AV2"))->BlockIndex(), 1);
  EXPECT_EQ(runtime->get(runtime->writes), (std::vector<std::string>{"value AV1 12", "manual AV2 1"}));
}

// Both failures store missing values, but the reader reports a failed read to the pane for codes
// other than busy. A busy runtime therefore costs one round of values and not the mode.
TEST_F(PaneFixture, BusyReadKeepsRunModeOtherFailuresReturnToEdit) {
  showOn(dev1);
  runtime->set([&] { runtime->bulkCode = kRtBusy; });
  pane->RequestLiveRefresh();
  ASSERT_TRUE(waitReady(1));
  settle();
  EXPECT_TRUE(pane->RunFlag());
  // The reader fills its table with missing values before the call, and the failing call leaves
  // the table as it was.
  EXPECT_EQ(canvas()->Contents()->GetValue(0), kMissingValue);
  const int cancels = runtime->get(runtime->cancels);
  runtime->set([&] { runtime->bulkCode = 101013; });
  pane->RequestLiveRefresh();
  // The ready count runs on from the first round, so the second round is awaited as 2.
  ASSERT_TRUE(waitReady(2));
  settle();
  EXPECT_FALSE(pane->RunFlag());
  EXPECT_EQ(checkedButton(), 2);
  EXPECT_EQ(canvas()->Mode(), kModeEdit);
  EXPECT_EQ(runtime->get(runtime->cancels), cancels + 1);
}

// The reader copies the cord before the runtime call and compares it with the current one
// afterwards. Here the device changes between those two moments, so the values of dev1 must not
// land in the blocks of dev2.
TEST_F(PaneFixture, ADeviceSwitchDuringAReadGivesMissingValuesForOneRound) {
  showOn(dev1);
  // Closed before the request, so the read is certain to stop inside the runtime; waitInside then
  // makes sure it has got there before the switch.
  runtime->gate.close();
  pane->RequestLiveRefresh();
  runtime->gate.waitInside();
  select(dev2);  // under the pane's lock, while the reader is in the runtime
  runtime->gate.open();
  ASSERT_TRUE(waitReady(1));
  ProqvContents* c = canvas()->Contents();
  EXPECT_EQ(c->GetValue(0), kMissingValue);
  EXPECT_EQ(c->GetAutoManual(0), 0);
  pane->RequestLiveRefresh();
  ASSERT_TRUE(waitReady(2));
  // The next round uses the new cord, and the single block of dev2 has index 0, hence 100.
  EXPECT_EQ(c->GetValue(0), 100.0f);
  DefCord cord;
  dev2->getCord(cord);
  EXPECT_TRUE(runtime->get(runtime->lastRead).equals(cord));
}

TEST_F(PaneFixture, BlockCommandsDoNothingInRunMode) {
  showOn(dev1);
  ASSERT_TRUE(pane->RunFlag());
  ProqvContents* c = pane->Contents();
  const int32_t n = c->GetBlockCount();
  // A selected block gives Cut and Delete something to remove, so an unchanged count shows that
  // the mode held them back.
  c->Select(indexOf("AV1"));
  for (int id : {kCmdCutBlocks, kCmdCopyBlocks, kCmdPasteBlocks, kCmdDeleteBlocks}) {
    EXPECT_TRUE(pane->command(id));
    EXPECT_EQ(c->GetBlockCount(), n);
  }
  // Ids outside the range from Cut to Delete are reported as not handled, whereas block commands
  // held back by Run Mode still count as handled.
  EXPECT_FALSE(pane->command(2138));
  EXPECT_FALSE(pane->command(2143));
  // The same command on the same selection removes one block as soon as the pane is in Edit Mode.
  button(2)->trigger();
  EXPECT_TRUE(pane->command(kCmdDeleteBlocks));
  EXPECT_EQ(c->GetBlockCount(), n - 1);
}

// An editor without fields that closes on Cancel, as every block editor does.
struct PlainEditor : FncBlkEditor {
  using FncBlkEditor::FncBlkEditor;
  bool Action(int id) override {
    if (id != kCtlCancel) return FncBlkEditor::Action(id);
    closeEditor();
    return true;
  }
};

TEST_F(PaneFixture, EditorsOpenReadOnlyInRunMode) {
  platform::DialogTemplate t;
  t.cx = 120;
  t.cy = 60;
  t.style = platform::ui::kWsPopup | platform::ui::kWsCaption;
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  registerDialogTemplate(9565, t);
  std::vector<int32_t> made;
  // The old pane is destroyed first. A single reset with the new pane as its argument would build
  // the new one while the old one still existed on the same host.
  pane.reset();
  pane.reset(static_cast<IODEVProg*>(makeIODEVProg(host.get(), [&](int32_t type, Form* parent, BlkEditorMgrParent* h) {
    made.push_back(type);
    return new PlainEditor(9565, nullptr, parent, h, EditorHelpers());
  })));
  showOn(dev1);
  ASSERT_TRUE(pane->RunFlag());
  pane->OpenBlockEditor(100, 100, indexOf("AV2"));
  ASSERT_NE(pane->Editors()->CurrentEditor(), nullptr);
  EXPECT_TRUE(pane->Editors()->CurrentEditor()->isReadOnly());
  EXPECT_EQ(made, std::vector<int32_t>{BT_AV});
  // Leaving Run Mode affects editors opened from now on, so another block is opened to check that
  // it can be edited.
  button(2)->trigger();
  pane->OpenBlockEditor(100, 100, indexOf("AV3"));
  EXPECT_FALSE(pane->Editors()->CurrentEditor()->isReadOnly());
  pane.reset();  // before the maker's record goes
}

TEST_F(PaneFixture, BlockEditedRebuildsTheConnections) {
  PIDFncBlkDef* pid = addPid(dev1, "PID1", "");
  showOn(dev1);
  ProqvContentsMgr* c = pane->Contents();
  // Looks for a wire from AV1 to PID1. A connection may have no target block, so that is tested
  // before its name is read.
  auto wired = [&] {
    for (int32_t i = 0; i < c->GetConnectionCount(); ++i) {
      const Connection* w = c->GetConnection(i);
      if (w->target.block != nullptr && std::strcmp(w->source.block->GetName(), "AV1") == 0 &&
          std::strcmp(w->target.block->GetName(), "PID1") == 0)
        return true;
    }
    return false;
  };
  EXPECT_FALSE(wired());
  // This changes the model alone; the connections in the contents were built when the device was
  // shown and have to be rebuilt by BlockEdited.
  pid->pv = BlkParm::make("AV1", 0.0, true);  // what the PID editor does
  pane->BlockEdited();
  EXPECT_TRUE(wired());
}

// Record of the last dialog request. It is kept in a global because the hook that fills it
// captures nothing.
struct MagCall {
  int calls = 0;
  int32_t zoom = 0, width = 0;
  ViewMagParent* host = nullptr;
};
MagCall g_mag;

TEST_F(PaneFixture, AdjustViewOpensTheDialogOnTheDeviceSettings) {
  // The global outlives a test, so it is cleared before the calls are counted.
  g_mag = MagCall();
  setViewMagDlg([](Form*, ViewMagParent* h, int32_t zoom, int32_t width) {
    ++g_mag.calls;
    g_mag.zoom = zoom;
    g_mag.width = width;
    g_mag.host = h;
  });
  showOn(nullptr);
  button(0)->trigger();
  EXPECT_EQ(g_mag.calls, 0);  // no device: nothing
  dev1->setSettingC(50);
  dev1->setSettingB(60000);
  showOn(dev1);
  button(0)->trigger();
  EXPECT_EQ(g_mag.calls, 1);
  EXPECT_EQ(g_mag.zoom, 50);
  EXPECT_EQ(g_mag.width, 60000);
  // The dialog's changes come back to the canvas.
  g_mag.host->SetMagnification(100, 80000);
  EXPECT_EQ(pane->Contents()->GetZoom(), 100);
  EXPECT_EQ(pane->Contents()->GetPageWidth(), 80000);
  // The hook is global too and is removed so that it does not stay installed for later tests.
  setViewMagDlg(nullptr);
}

TEST_F(PaneFixture, TimerTicksTheCanvasOnlyWhileShown) {
  showOn(dev1);
  // Ticks are compared with this count, so any made while the pane was being shown do not matter.
  const int ticks = canvas()->ticks;
  pane->timer();
  EXPECT_EQ(canvas()->ticks, ticks + 1);
  pane->hide();
  pane->timer();
  EXPECT_EQ(canvas()->ticks, ticks + 1);
}

TEST_F(PaneFixture, DestroyingThePaneEndsTheWaitingReader) {
  showOn(dev1);
  pane->RequestLiveRefresh();
  ASSERT_TRUE(waitReady(1));
  // The reader now waits for the next request without a time-out.
  ASSERT_TRUE(pane->Reader().IsRunning());
  // The destructor must wake the thread: it sets the stop flag and then the refresh event, and the
  // thread leaves its loop without another read. The runtime belongs to the project, so its read
  // count can still be asked for.
  pane.reset();
  EXPECT_EQ(runtime->get(runtime->reads), 1);
}

}  // namespace
