// The program canvas's modes, pointer, keys, tick and live-value cycle
// over the fixture's device, with a host that writes down what it is asked
// and monitors that write down their input.
#include <QTest>
#include <algorithm>
#include <set>
#include <string>
#include <thread>

#include "canvas_fixture.h"
#include "editor/blkpastebuffer.h"
#include "editor/ui/canvascursors.h"
#include "editor/ui/canvasdrags.h"
#include "editor/ui/canvashover.h"
#include "model/fncblkdef.h"

namespace {

// Drives the program canvas as its window would: pointer, key and tick calls go in, and the tests
// read back mode, scroll, selection, hit and hover state. InputRig swaps the fixture's host for a
// recording one and lays the page out at zoom 100, so a test starts in edit mode with valid block
// positions. Its pointer helpers work in window pixels, which are page pixels less the scroll.
// Tests with monitors install the recording maker before the canvas makes any. Time passes only
// through explicit ticks, which keeps tick counts exact.
struct Opened {
  int32_t x, y, index;
};

// The pane as the canvas sees it; like the pane, it puts the canvas into
// edit mode when asked to select its Edit Mode tool.
struct RecordingHost : DevProgqvParent {
  DevProgqv* canvas = nullptr;
  int refreshes = 0, toolbar = 0;
  std::vector<Opened> opened;
  void RequestLiveRefresh() override { ++refreshes; }
  void CanvasResized() override {}
  void UpdateToolbar() override {
    ++toolbar;
    // Called from inside the canvas's own request, so a press in insert mode is already back in
    // edit mode when Mouse returns.
    if (canvas != nullptr) canvas->SetEditMode();
  }
  void OpenBlockEditor(int32_t x, int32_t y, int32_t index) override { opened.push_back({x, y, index}); }
  int32_t GetDeviceType() override { return 21; }
};

// A monitor drawn as a square above its wire's start that keeps its input.
struct InputMonitor : CanvasMonitor {
  MonitorRecord record;
  MonitorCanvas* canvas;
  std::string chars;
  std::vector<int> keys;
  std::vector<std::string> pointer;
  float value = 0.0f;
  int fed = 0, moved = 0;
  static inline int made = 0;
  InputMonitor(const MonitorRecord& r, MonitorCanvas* c) : record(r), canvas(c) { ++made; }
  const MonitorRecord& Record() const override { return record; }
  // A 20 by 20 square in page pixels, worked out again from the record at each call, so it follows
  // a changed record or layout. A wire starting at (100, 80) gives x 100 to 120 and y 50 to 70.
  GdiRect Area() {
    WireEnd a, b;
    canvas->ConnectionEnds(record.connection, a, b);
    return GdiRect{a.x, a.y - 30, a.x + 20, a.y - 10};
  }
  void Draw(GdiDC* dc, bool) override {
    GdiBrush brush(false, 0x00FF00);
    dc->FillRect(Area(), &brush);
  }
  // Same rectangle as Draw, so the pointer finds the monitor exactly where it is seen.
  void FillArea(GdiDC* dc, GdiBrush* brush) override { dc->FillRect(Area(), brush); }
  bool MouseDown(int32_t x, int32_t y, unsigned) override {
    pointer.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    return true;
  }
  void MouseMove(int32_t x, int32_t y) override { pointer.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
  void MouseUp(int32_t x, int32_t y) override { pointer.push_back("up " + std::to_string(x) + "," + std::to_string(y)); }
  bool Char(char c) override {
    chars.push_back(c);
    return true;
  }
  bool Key(int k) override {
    keys.push_back(k);
    return true;
  }
  // Reports whether the value differs from the last one. It starts at zero, so a first reading of
  // 0 counts as fed but not as changed.
  bool SetValue(float v) override {
    ++fed;
    const bool changed = v != value;
    value = v;
    return changed;
  }
  // Counts how often the canvas reuses this monitor for another placement instead of making a new
  // one.
  void SetRecord(const MonitorRecord& r) override {
    record = r;
    ++moved;
  }
  static CanvasMonitor* Make(const MonitorRecord& r, MonitorCanvas* c, bool) { return new InputMonitor(r, c); }
};

// Installs the recording monitors for one test.
struct WithMonitors {
  CanvasMonitorMaker old = setCanvasMonitorMaker(&InputMonitor::Make);
  ~WithMonitors() { setCanvasMonitorMaker(old); }
};

struct InputRig : CanvasRig {
  RecordingHost rec;
  InputRig() {
    rec.canvas = canvas;
    // A second Query replaces the fixture's TestHost, so requests from here on reach rec.
    canvas->Query(&rec);
    Show(100);
  }
  FncBlkDef* Def(const char* name) {
    // Gives the block definition behind the canvas block, so a test can change a register or
    // description that the canvas then reads.
    return dynamic_cast<ProqvContentsMgr*>(contents.get())->GetBlockDef(IndexOf(name));
  }
  int32_t Width(const char* name) { return canvas->BlockTools()->BlockWidth(Block(name)->TypeId()); }
  // The block's top-left corner in window pixels.
  GdiPoint Corner(const char* name) {
    // BlockPosition is in page pixels. A block at page (160, 96) with the view scrolled by (20,
    // 10) has its window corner at (140, 86).
    const GdiPoint p = canvas->BlockPosition(Block(name));
    return GdiPoint{p.x - canvas->ScrollX(), p.y - canvas->ScrollY()};
  }
  // A window point of the block at (fx, fy) quarters of its width.
  GdiPoint At(const char* name, int fx, int fy) {
    const GdiPoint c = Corner(name);
    const int32_t w = Width(name);
    // Both offsets are quarters of the width, the vertical one too, since the quadrants lie on a
    // square. On a block 40 wide, (3, 1) is 30 right and 10 down, the register quadrant; (1, 1) is
    // the description and (3, 3) the auto/manual one.
    return GdiPoint{c.x + w * fx / 4, c.y + w * fy / 4};
  }
  // Left and low on the glyph: on the block, in no quadrant.
  GdiPoint Plain(const char* name) {
    const GdiPoint c = Corner(name);
    const int32_t w = Width(name), h = canvas->BlockTools()->BlockHeight(Block(name)->TypeId());
    // The smaller side keeps the point on a glyph that is lower than it is wide: a 40 by 30 glyph
    // gives 10 right and 22 down.
    return GdiPoint{c.x + w / 4, c.y + std::min(w, h) * 3 / 4};
  }
  void Press(GdiPoint p, int flags = 0) { canvas->Mouse(kMouseLeft, kMouseDown, p.x, p.y, flags | kMkLButton); }
  // Moves carry no button flag even in mid-drag: the press starts a drag and the release ends it,
  // whatever the flags between them say.
  void MoveTo(GdiPoint p, int flags = 0) { canvas->Mouse(kMouseMove, 0, p.x, p.y, flags); }
  void Release(GdiPoint p) { canvas->Mouse(kMouseLeft, kMouseUp, p.x, p.y, 0); }
  void Click(GdiPoint p, int flags = 0) {
    Press(p, flags);
    Release(p);
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) canvas->AnimateTick();
  }
  // Monitors on the stubs of the named sources, shown in run mode.
  void RunWithMonitors(std::initializer_list<const char*> stubs) {
    // Each source must have a stub, as the result of ConnectionOf is used unchecked. The records
    // go into the contents first; after the redraw the canvas holds one monitor for each.
    for (const char* s : stubs) {
      MonitorRecord r;
      r.connection = *contents->GetConnection(ConnectionOf(s, nullptr));
      r.kind = kPlaceStub;
      contents->AddMonitor(r);
    }
    canvas->SetRunMode();
    canvas->RedrawAll();
  }
  // The cast is valid only while WithMonitors is in force, as another maker would give another
  // type.
  InputMonitor* MonitorNo(size_t i) { return static_cast<InputMonitor*>(canvas->Monitors()[i].get()); }
};

TEST(DevProgqvInput, ModesSetTheirCursors) {
  InputRig rig;
  EXPECT_EQ(rig->Mode(), kModeEdit);
  rig->SetPageScrollMode();
  EXPECT_EQ(rig->Mode(), kModePageScroll);
  EXPECT_EQ(rig->Cursor().shape(), Qt::PointingHandCursor);
  rig->BeginInsertBlock(BT_PID);
  EXPECT_EQ(rig->Mode(), kModeInsert);
  EXPECT_EQ(rig->InsertType(), BT_PID);
  EXPECT_EQ(rig->Cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(rig->Cursor().pixmap().width(), 48);
  rig->BeginInsertBlock(BT_AI);  // no cursor of its own
  EXPECT_EQ(rig->Cursor().shape(), Qt::ArrowCursor);
  rig->SetRunMode();
  EXPECT_EQ(rig->Mode(), kModeRun);
  EXPECT_EQ(rig->Cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(rig->PendingRedraw() & kRedrawMonitors, kRedrawMonitors);
  // Clears the pending flags, so the check below sees only what leaving run mode adds.
  rig->ProcessRedraw();
  rig->BeginInsertBlock(BT_FX);  // leaving run mode draws again
  EXPECT_EQ(rig->PendingRedraw() & kRedrawRender, kRedrawRender);
  rig->SetEditMode();
  EXPECT_EQ(rig->Mode(), kModeEdit);
}

TEST(DevProgqvInput, InsertionCursorIds) {
  std::set<int32_t> ids;
  for (int32_t t = 0; t <= 40; ++t) {
    // Zero means no cursor. The set counts a shared cursor once, as with 199 for both BT_TBL and
    // BT_DSP, so 29 is the number of different cursors and not of types.
    if (insertionCursorId(t) != 0) ids.insert(insertionCursorId(t));
  }
  EXPECT_EQ(ids.size(), 29u);
  EXPECT_EQ(insertionCursorId(BT_TBL), 199);
  EXPECT_EQ(insertionCursorId(BT_DSP), 199);
  EXPECT_EQ(insertionCursorId(BT_AV), 1014);
  EXPECT_EQ(insertionCursorId(BT_WDV), 1187);
  for (int32_t none : {1, 2, 3, 4, 16, 34, 35, 38, 39, 40}) EXPECT_EQ(insertionCursorId(none), 0) << none;
}

TEST(DevProgqvInput, InsertModeAddsTheBlockAtThePointerDragsItAndAsksForEditMode) {
  InputRig rig;
  const int32_t before = rig.contents->GetBlockCount();
  rig.Click(rig.Plain("P1"));  // something selected beforehand
  rig->BeginInsertBlock(BT_PID);
  rig.Press(GdiPoint{300, 400});
  ASSERT_EQ(rig.contents->GetBlockCount(), before + 1);
  SizedDrawingTools* t = rig->Tools();
  const int32_t added = rig->Hit().index;
  CountedPtr<ProqvBlock> b = rig.contents->GetBlock(added);
  EXPECT_EQ(b->TypeId(), BT_PID);
  EXPECT_EQ(b->GetX(), t->ToUnitsX(300));
  EXPECT_EQ(b->GetY(), t->ToUnitsY(400));
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(rig.Block("P1")->IsSelected());
  // Contents order is drawing order, so the last index is the block in front.
  EXPECT_EQ(added, rig.contents->GetBlockCount() - 1);  // in front
  EXPECT_TRUE(rig->Dragging());
  EXPECT_EQ(rig.rec.toolbar, 1);
  EXPECT_EQ(rig->Mode(), kModeEdit);
  EXPECT_EQ(rig->Cursor().shape(), Qt::ArrowCursor);
  rig.MoveTo(GdiPoint{320, 430});
  rig.Release(GdiPoint{320, 430});
  EXPECT_FALSE(rig->Dragging());
  EXPECT_FALSE(b->IsDragging());
  // The drag starts from the block's rounded pixel position, and units to pixels and back need not
  // return the same number, so the expected value makes the same trip. The pointer went from 300
  // to 320, hence the 20.
  EXPECT_EQ(b->GetX(), t->ToUnitsX(t->ToScreenX(t->ToUnitsX(300)) + 20));
  EXPECT_EQ(b->GetY(), t->ToUnitsX(t->ToScreenY(t->ToUnitsY(400)) + 30));
}

// Control toggles at the press. On an unselected block it adds the block and drags the whole
// selection; on a selected one it takes the block out, leaves the others selected and starts no
// drag.
TEST(DevProgqvInput, ControlClickOnASelectedBlockDeselectsItWithoutADrag) {
  InputRig rig;
  rig.Click(rig.Plain("P1"));
  EXPECT_TRUE(rig.Block("P1")->IsSelected());
  // Control on an unselected block adds it and drags the selection.
  rig.Press(rig.Plain("P2"), kMkControl);
  EXPECT_TRUE(rig->Dragging());
  EXPECT_TRUE(rig.Block("P1")->IsDragging());
  EXPECT_TRUE(rig.Block("P2")->IsDragging());
  rig.Release(rig.Plain("P2"));
  EXPECT_TRUE(rig.Block("P1")->IsSelected());
  EXPECT_TRUE(rig.Block("P2")->IsSelected());
  rig.Press(rig.Plain("P1"), kMkControl);
  EXPECT_FALSE(rig->Dragging());
  EXPECT_FALSE(rig.Block("P1")->IsSelected());
  EXPECT_TRUE(rig.Block("P2")->IsSelected());
  rig.Release(rig.Plain("P1"));
  // A plain press on an unselected block selects it alone.
  rig.Click(rig.Plain("P1"));
  EXPECT_TRUE(rig.Block("P1")->IsSelected());
  EXPECT_FALSE(rig.Block("P2")->IsSelected());
}

TEST(DevProgqvInput, ShiftPressDragsTheViewInRunAndEditMode) {
  for (int32_t mode : {kModeEdit, kModeRun}) {
    InputRig rig;
    // Zoomed in and in a small window, the page can scroll over 100 pixels both ways, so the moves
    // of 50 and 40 below are not cut short.
    rig.Show(200, 600, 300);
    if (mode == kModeRun) rig->SetRunMode();
    ASSERT_GT(rig->MaxScrollX(), 100);
    ASSERT_GT(rig->MaxScrollY(), 100);
    // The press lands on a block on purpose: Shift has to win over selecting it.
    const GdiPoint on = rig.Plain("P1");
    rig.Press(on, kMkShift);
    EXPECT_TRUE(rig->Dragging());
    EXPECT_FALSE(rig.Block("P1")->IsSelected()) << mode;
    rig.MoveTo(GdiPoint{on.x - 50, on.y - 40});
    // The page follows the pointer, so moving 50 pixels left raises the horizontal scroll by 50.
    EXPECT_EQ(rig->ScrollX(), 50) << mode;
    EXPECT_EQ(rig->ScrollY(), 40) << mode;
    rig.Release(GdiPoint{on.x - 50, on.y - 40});
    EXPECT_FALSE(rig.Block("P1")->IsSelected()) << mode;
  }
}

TEST(DevProgqvInput, PageScrollStopsAtZeroAndAtTheMaximum) {
  InputRig rig;
  rig.Show(200, 600, 300);
  rig->SetPageScrollMode();
  rig.Press(GdiPoint{300, 150});  // a press anywhere drags the view
  rig.MoveTo(GdiPoint{250, 100});
  EXPECT_EQ(rig->ScrollX(), 50);
  EXPECT_EQ(rig->ScrollY(), 50);
  // Going right from 300 to 5000 asks for a negative scroll, which is held at zero. The later move
  // to -30000 asks for far more than the page has and stops at the maximum.
  rig.MoveTo(GdiPoint{5000, 5000});
  EXPECT_EQ(rig->ScrollX(), 0);
  EXPECT_EQ(rig->ScrollY(), 0);
  rig.MoveTo(GdiPoint{-30000, -30000});
  EXPECT_EQ(rig->ScrollX(), rig->MaxScrollX());
  EXPECT_EQ(rig->ScrollY(), rig->MaxScrollY());
  rig.Release(GdiPoint{-30000, -30000});
  // A page no larger than the window does not move at all.
  InputRig small;
  small.Show(50, 1000, 700);
  ASSERT_EQ(small->MaxScrollX(), 0);
  MoveOriginDragProcessor d(small.canvas, 100, 100);
  d.Move(0, 0);
  EXPECT_EQ(small->ScrollX(), 0);
  // A move that leaves the scroll as it was must not queue a repaint either.
  EXPECT_EQ(small->PendingRedraw() & kRedrawRepaint, 0);
}

// A band from above-left of P1 to the middle of P2.
struct BandRig : InputRig {
  GdiPoint from, to;
  BandRig() {
    // Worked out once, before any scrolling. A test that scrolls or zooms has to compute the band
    // again.
    const GdiPoint p1 = Corner("P1"), p2 = Corner("P2");
    from = GdiPoint{p1.x - 10, p1.y - 10};
    const int32_t w = Width("P2");
    to = GdiPoint{p2.x + w / 2, p2.y + w / 2};
  }
};

TEST(DevProgqvInput, TheBandSelectsWhollyInsideBlocksOnly) {
  BandRig rig;
  rig.Click(rig.Plain("A0"));
  // The band has to start on empty page: key 0 means that nothing is under the pointer, and a
  // press on a block would drag that block instead.
  ASSERT_EQ(rig->PickKeyAt(rig.from.x, rig.from.y), 0);
  rig.Press(rig.from);
  EXPECT_FALSE(rig.Block("A0")->IsSelected());  // cleared at the press
  rig.MoveTo(rig.to);
  EXPECT_TRUE(rig->SelectionRectShown());
  EXPECT_EQ(rig->GetSelectionRect().left, rig.from.x);
  EXPECT_EQ(rig->GetSelectionRect().bottom, rig.to.y);
  rig.Release(rig.to);
  EXPECT_FALSE(rig->SelectionRectShown());
  EXPECT_TRUE(rig.Block("P1")->IsSelected());
  EXPECT_FALSE(rig.Block("P2")->IsSelected());  // half inside
  // Blocks selected by the band are brought to the front at the drop, so P1 now has the last
  // index.
  EXPECT_EQ(rig.IndexOf("P1"), rig.contents->GetBlockCount() - 1);
  EXPECT_EQ(rig->Hit().kind, 0);
}

TEST(DevProgqvInput, ControlKeepsTheSelectionUnderTheBand) {
  BandRig rig;
  rig.Click(rig.Plain("A0"));
  rig.Press(rig.from, kMkControl);
  EXPECT_TRUE(rig.Block("A0")->IsSelected());
  rig.MoveTo(rig.to, kMkControl);
  // The release carries no Control, and A0 still stays selected.
  rig.Release(rig.to);
  EXPECT_TRUE(rig.Block("A0")->IsSelected());
  EXPECT_TRUE(rig.Block("P1")->IsSelected());
  EXPECT_FALSE(rig.Block("P2")->IsSelected());
}

TEST(DevProgqvInput, TheBandAutoScrollsNearAnEdgeAndKeepsItsAnchorOnThePage) {
  InputRig rig;
  rig.Show(200, 600, 300);
  // The processor is driven directly, without a press, so the anchor is exactly (100, 100) in
  // window pixels.
  SelectionDragProcessor band(rig.canvas, 100, 100, 0);
  // The directions are bits: 1 up, 2 down, 4 left, 8 right. A corner adds two of them, so the
  // lower right gives 8 + 2 = 10 and the upper left 4 + 1 = 5. A point 5 pixels from an edge
  // already scrolls.
  struct Case {
    int x, y, dirs;
  } cases[] = {{300, 150, 0}, {595, 150, 8}, {5, 150, 4}, {300, 295, 2}, {300, 3, 1}, {599, 299, 10}, {0, 0, 5}};
  for (const Case& c : cases) {
    band.Move(c.x, c.y);
    EXPECT_EQ(rig->AutoScrollDirections(), c.dirs) << c.x << "," << c.y;
  }
  // The last case left the directions at up and left, so the pointer returns to the lower right
  // corner before the tick.
  band.Move(599, 299);
  const int32_t step = rig->Tools()->ToPixelsX(2500);
  rig.Ticks(1);
  EXPECT_EQ(rig->ScrollX(), step);
  EXPECT_EQ(rig->ScrollY(), step);
  // The tick scrolls the page; the rectangle is read after another move at the same window point,
  // which places it anew.
  band.Move(599, 299);
  EXPECT_EQ(rig->GetSelectionRect().left, 100 - step);  // the anchor moved with the page
  // Enough ticks to cross the page from any position. A step of 40 pixels would make 260 ticks, or
  // 10400 pixels; the ten extra make up for the division's remainder.
  rig.Ticks(10000 / step + 10);
  EXPECT_EQ(rig->ScrollX(), rig->MaxScrollX());
  EXPECT_EQ(rig->ScrollY(), rig->MaxScrollY());
  band.Move(0, 0);
  rig.Ticks(10000 / step + 10);
  EXPECT_EQ(rig->ScrollX(), 0);
  EXPECT_EQ(rig->ScrollY(), 0);
  band.Drop(0, 0);
  EXPECT_EQ(rig->AutoScrollDirections(), 0);
}

TEST(DevProgqvInput, TwoInputsDroppedOnOneRowCascadeInDragOrder) {
  InputRig rig;
  // A0 (row 0) and A1 (row 1) dragged three rows up both land on row 0.
  rig.Click(rig.Plain("A0"));
  rig.Press(rig.Plain("A1"), kMkControl);
  const int32_t h = rig->BlockTools()->BlockHeight(2);
  // With h as one row, three rows up would put A1 at row -2 and A0 at row -3, and both are held at
  // row 0.
  const GdiPoint to{rig.Plain("A1").x, rig.Plain("A1").y - 3 * h};
  rig.MoveTo(to);
  rig.Release(to);
  // A0, higher up, was placed first; A1 then took row 0 and pushed it down.
  EXPECT_EQ(rig.Block("A1")->GetY(), 0);
  EXPECT_EQ(rig.Block("A0")->GetY(), 1);
  // The cascade stops at the first free row. A0 takes row 1, which A1 has left, so A2 need not
  // move.
  EXPECT_EQ(rig.Block("A2")->GetY(), 2);
}

TEST(DevProgqvInput, ADropBeyondThePageLaysOutAgainElseRenders) {
  InputRig rig;
  rig.contents->Select(rig.IndexOf("P2"));
  const GdiPoint p = rig.Plain("P2");
  {
    BlockMoverDragProcessor d(rig.canvas, p.x, p.y);
    d.Move(p.x + 5, p.y + 5);
    // Clears what the move queued. The check after the drop compares the whole value, so a
    // leftover flag would fail it.
    rig->ProcessRedraw();
    d.Drop(p.x + 5, p.y + 5);
    EXPECT_EQ(rig->PendingRedraw(), kRedrawRender);
  }
  rig->ProcessRedraw();
  {
    BlockMoverDragProcessor d(rig.canvas, p.x, p.y);
    d.Drop(p.x, p.y + 2000);
    EXPECT_EQ(rig->PendingRedraw() & kRedrawLayout, kRedrawLayout);
  }
  // Read before the pending layout runs, since that layout is what makes the page taller.
  const int32_t height = rig->Tools()->GetHeight();
  rig->ProcessRedraw();
  EXPECT_GT(rig->Tools()->GetHeight(), height);
}

TEST(DevProgqvInput, EditingKeysDoNothingInRunModeOrWithoutControl) {
  WithApplication app;
  // The static initializer registers the control once per process, even if the test is repeated.
  static const bool registered = [] {
    registerDevProgqvControl(kDevProgqvControlId);
    return true;
  }();
  ASSERT_TRUE(registered);
  InputRig rig;
  // A real control window instead of the rig's canvas, so the keys arrive as Qt events with their
  // modifiers. It shows the rig's contents, so IndexOf still applies.
  auto* window = new CctrlWindow(kDevProgqvControlId, nullptr);
  auto* canvas = dynamic_cast<DevProgqvImpl*>(window->Control());
  ASSERT_NE(canvas, nullptr);
  RecordingHost host;
  auto* view = static_cast<DevProgqv*>(canvas->Query(&host));
  view->SetContents(rig.contents.get());
  canvas->Sized(1000, 700);
  view->Redraw();
  // Copy, cut and paste go through the global buffer, which has to exist before the first of those
  // keys.
  makeBlkPasteBuffer();
  ProqvContents* c = rig.contents.get();
  const int32_t n = c->GetBlockCount();
  c->Select(rig.IndexOf("P1"));
  view->SetRunMode();
  // P1 is selected here, so a key that did act in run mode would change the block count.
  for (Qt::Key k : {Qt::Key_Delete, Qt::Key_X, Qt::Key_C}) QTest::keyClick(window, k, Qt::ControlModifier);
  QTest::keyClick(window, Qt::Key_Delete);
  EXPECT_EQ(c->GetBlockCount(), n);
  view->SetEditMode();
  for (Qt::Key k : {Qt::Key_X, Qt::Key_C, Qt::Key_V}) QTest::keyClick(window, k);
  EXPECT_EQ(c->GetBlockCount(), n);
  QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(c->GetBlockCount(), n + 1);
  QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(c->GetBlockCount(), n);
  c->Select(rig.IndexOf("P2"));
  QTest::keyClick(window, Qt::Key_Delete);
  EXPECT_EQ(c->GetBlockCount(), n - 1);
  EXPECT_EQ(rig.IndexOf("P2"), -1);
  // Deleted here, while the contents and the host it was given still exist.
  delete window;
  // Drops the global buffer, so that no copied block is carried into a later test.
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>();
}

TEST(DevProgqvInput, AStillClickShowsTheBubbleOnTheNextTick) {
  InputRig rig;
  rig.Def("P1")->reg = 17;
  rig.Def("P1")->description.assign("Boiler loop");
  const GdiPoint reg = rig.At("P1", 3, 1), desc = rig.At("P1", 1, 1);
  rig.MoveTo(reg);
  ASSERT_EQ(rig->Hit().part, 1);
  // Three ticks are far short of the 26 that resting needs, so the bubble below can only come from
  // the click.
  rig.Ticks(3);
  rig.Press(reg);
  // One pixel of movement still counts as a still click.
  rig.MoveTo(GdiPoint{reg.x + 1, reg.y - 1});
  rig.Release(GdiPoint{reg.x + 1, reg.y - 1});
  EXPECT_FALSE(rig->Bubble());
  rig.Ticks(1);
  EXPECT_TRUE(rig->Bubble());
  EXPECT_EQ(rig->HoverTicks(), 0);
  // Moving 2 pixels makes it a drag, not a click.
  rig.MoveTo(desc);
  ASSERT_EQ(rig->Hit().part, 2);
  EXPECT_FALSE(rig->Bubble());
  rig.Press(desc);
  rig.MoveTo(GdiPoint{desc.x + 2, desc.y});
  rig.Release(GdiPoint{desc.x + 2, desc.y});
  rig.Ticks(1);
  EXPECT_FALSE(rig->Bubble());
  EXPECT_EQ(hoverBubbleText(rig.Block("P1"), 1), "Reg #: 17");
  EXPECT_EQ(hoverBubbleText(rig.Block("P1"), 2), "Boiler loop");
  EXPECT_EQ(hoverBubbleColour(rig.Block("P1")), 5);
}

TEST(DevProgqvInput, Resting26TicksOnAQuadrantShowsTheBubble) {
  InputRig rig;
  rig.Def("P1")->reg = 4;
  rig.Def("P1")->description.assign(std::string(2000, 'd').c_str());
  // Long descriptions are cut: 2000 characters go in and 1023 come out.
  EXPECT_EQ(hoverBubbleText(rig.Block("P1"), 2).size(), 1023u);
  rig.MoveTo(rig.At("P1", 1, 1));
  // One tick short of the limit, so the next tick pins the threshold at exactly 26.
  rig.Ticks(25);
  EXPECT_FALSE(rig->Bubble());
  rig.Ticks(1);
  EXPECT_TRUE(rig->Bubble());
  // Off the quadrant the bubble goes.
  rig.MoveTo(rig.Plain("P1"));
  EXPECT_FALSE(rig->Bubble());
  // A blank description and no register give no quadrant.
  rig.Def("P1")->reg = 0;
  rig.Def("P1")->description.assign("  ");
  rig.MoveTo(rig.At("P1", 3, 1));
  EXPECT_EQ(rig->Hit().part, 0);
  rig.MoveTo(rig.At("P1", 1, 1));
  EXPECT_EQ(rig->Hit().part, 0);
}

TEST(DevProgqvInput, AStillClickOnTheAutoManualQuadrantTogglesInRunModeOnly) {
  InputRig rig;
  rig.Def("P1")->manualOverride = true;
  const GdiPoint am = rig.At("P1", 3, 3);
  rig.MoveTo(am);
  EXPECT_EQ(rig->Hit().part, 0);  // edit mode: no such quadrant
  rig->SetRunMode();
  // Drawn before the next move, so that the hit is looked up against the run-mode picture.
  rig->ProcessRedraw();
  rig.MoveTo(GdiPoint{am.x + 1, am.y});
  ASSERT_EQ(rig->Hit().part, 3);
  // Auto/manual states are kept by the block's own index, which is not its position in the
  // contents that IndexOf gives.
  const int32_t device = rig.Block("P1")->BlockIndex();
  rig.Click(am);
  EXPECT_EQ(rig.contents->GetAutoManual(device), 1);
  EXPECT_TRUE(rig.Block("P1")->IsManual());
  EXPECT_EQ(rig->Hit().part, 0);
  // The toggle cleared the hit part, so the pointer leaves the quadrant and comes back before the
  // second click.
  rig.MoveTo(rig.Plain("P1"));
  rig.MoveTo(am);
  rig.Click(am);
  EXPECT_EQ(rig.contents->GetAutoManual(device), 0);
  EXPECT_FALSE(rig.Block("P1")->IsManual());
}

TEST(DevProgqvInput, DoubleClickOpensTheBlocksEditorThroughTheHost) {
  InputRig rig;
  rig.Show(200, 600, 300);
  // With a scroll set, window and page positions differ by 20 and 10, so the checks below prove
  // that the host is given window pixels.
  rig->SetScroll(20, 10);
  const GdiPoint p = rig.Plain("P1");
  rig->Mouse(kMouseLeft, kMouseDblClick, p.x, p.y, kMkLButton);
  ASSERT_EQ(rig.rec.opened.size(), 1u);
  const GdiPoint corner = rig.Corner("P1");
  EXPECT_EQ(rig.rec.opened[0].x, corner.x);
  EXPECT_EQ(rig.rec.opened[0].y, corner.y);
  EXPECT_EQ(rig.rec.opened[0].index, rig.IndexOf("P1"));
  EXPECT_TRUE(rig.Block("P1")->IsSelected());
  rig->Mouse(kMouseLeft, kMouseDblClick, 590, 5, kMkLButton);  // on nothing
  EXPECT_EQ(rig.rec.opened.size(), 1u);
}

TEST(DevProgqvInput, TypingToAMonitorThenLeavingItSendsZero) {
  WithMonitors with;
  InputRig rig;
  rig.RunWithMonitors({"A2"});
  ASSERT_EQ(rig->Monitors().size(), 1u);
  InputMonitor* m = rig.MonitorNo(0);
  const GdiRect a = m->Area();
  rig.MoveTo(GdiPoint{a.left + 5, a.top + 5});
  ASSERT_EQ(rig->Hit().kind, kPickMonitor);
  rig->Char('4');
  rig->Char('2');
  rig->KeyDown(0x0D, 0);
  EXPECT_TRUE(rig->MonitorTyped());
  rig.MoveTo(GdiPoint{a.left + 6, a.top + 5});  // still on it
  EXPECT_EQ(m->chars, std::string("42"));
  rig.MoveTo(GdiPoint{a.left - 200, a.top + 5});
  // The length of 3 takes in the terminating zero, which is the character sent when the pointer
  // leaves a monitor that was typed to.
  EXPECT_EQ(m->chars, std::string("42", 3));
  EXPECT_EQ(m->keys, std::vector<int>{0x0D});
  EXPECT_FALSE(rig->MonitorTyped());
  // Leaving without typing sends nothing.
  rig.MoveTo(GdiPoint{a.left + 5, a.top + 5});
  rig.MoveTo(GdiPoint{a.left - 200, a.top + 5});
  EXPECT_EQ(m->chars.size(), 3u);
  // Characters off a monitor go nowhere.
  rig->Char('7');
  EXPECT_EQ(m->chars.size(), 3u);
}

TEST(DevProgqvInput, APressOnAMonitorHandsTheDragToIt) {
  WithMonitors with;
  InputRig rig;
  rig.Show(200, 600, 300);
  // A scroll of 7 shows which coordinates the monitor receives: it expects page pixels, so the 7
  // is taken off for the window point and added again in the expected text.
  rig->SetScroll(0, 7);
  rig.RunWithMonitors({"A2"});
  const GdiRect a = rig.MonitorNo(0)->Area();
  const GdiPoint on{a.left + 5, a.top + 5 - 7};
  rig.MoveTo(on);
  ASSERT_EQ(rig->Hit().kind, kPickMonitor);
  rig.Press(on);
  rig.MoveTo(GdiPoint{on.x + 3, on.y});
  rig.Release(GdiPoint{on.x + 3, on.y});
  const std::string x = std::to_string(on.x), y = std::to_string(on.y + 7), x3 = std::to_string(on.x + 3);
  // The hover move before the press is not in the list: the monitor hears of the pointer only from
  // the press to the release.
  EXPECT_EQ(rig.MonitorNo(0)->pointer,
            (std::vector<std::string>{"down " + x + "," + y, "move " + x3 + "," + y, "up " + x3 + "," + y}));
}

TEST(DevProgqvInput, ThePendingMonitorFollowsAWireAndAPressCommitsIt) {
  WithMonitors with;
  InputRig rig;
  rig.RunWithMonitors({});
  const Connection* stub = rig.contents->GetConnection(rig.ConnectionOf("A2", nullptr));
  WireEnd a, b;
  rig->ConnectionEnds(*stub, a, b);
  const int32_t d = rig->Wires()->RouteOffset(a, b, kPlaceStub);
  // The stub must be longer than the 4, 6, 8 and 9 pixel offsets used below, or the pointer would
  // run off it.
  ASSERT_GT(d, 10);
  // Wire ends are in page pixels; nothing has scrolled here, so they serve as window points too.
  rig.MoveTo(GdiPoint{a.x + 4, a.y});
  ASSERT_EQ(rig->Hit().kind, kPickConnection);
  ASSERT_TRUE(rig->PendingMonitor());
  auto* pending = static_cast<InputMonitor*>(rig->PendingMonitor().get());
  EXPECT_EQ(pending->record.kind, 1u);
  // The fraction is the distance from the wire's start over the stub's length: 4 pixels along a
  // stub of 16 would be 0.25.
  EXPECT_DOUBLE_EQ(pending->record.fraction, 4.0 / d);
  rig.MoveTo(GdiPoint{a.x + 8, a.y});
  EXPECT_EQ(rig->PendingMonitor().get(), pending);  // the same monitor, moved
  EXPECT_EQ(pending->moved, 1);
  EXPECT_DOUBLE_EQ(pending->record.fraction, 8.0 / d);
  // Off the wire it goes; back on it a new one comes.
  rig.MoveTo(GdiPoint{a.x + 8, a.y + 40});
  EXPECT_FALSE(rig->PendingMonitor());
  rig.MoveTo(GdiPoint{a.x + 6, a.y});
  ASSERT_TRUE(rig->PendingMonitor());
  rig.Click(GdiPoint{a.x + 6, a.y});
  EXPECT_FALSE(rig->PendingMonitor());
  // The press that commits a monitor starts no drag, neither of the monitor nor a selection band.
  EXPECT_FALSE(rig->Dragging());
  ASSERT_EQ(rig.contents->GetMonitors().size(), 1u);
  EXPECT_DOUBLE_EQ(rig.contents->GetMonitors()[0].fraction, 6.0 / d);
  ASSERT_EQ(rig->Monitors().size(), 1u);
  // A placement already taken gets no pending monitor.
  rig.MoveTo(GdiPoint{a.x + 9, a.y});
  EXPECT_FALSE(rig->PendingMonitor());
  // On a wire with a target the run under the pointer decides the kind.
  const Connection* wire = rig.contents->GetConnection(rig.ConnectionOf("A1", "P2"));
  rig->ConnectionEnds(*wire, a, b);
  rig.MoveTo(GdiPoint{a.x + 3, a.y});
  ASSERT_EQ(rig->Hit().kind, kPickConnection);
  ASSERT_TRUE(rig->PendingMonitor());
  // HitTest names the run that was hit: on a straight wire of 100 pixels it gives 2 at 10 and 3 at
  // 90.
  EXPECT_EQ(rig->PendingMonitor()->Record().kind,
            static_cast<uint32_t>(rig->Wires()->HitTest(a, b, a.x + 3, a.y)));
}

TEST(DevProgqvInput, ALiveRoundTakesNPlusFiveTicks) {
  for (int n : {0, 1, 2}) {
    WithMonitors with;
    InputRig rig;
    const char* stubs[] = {"A2", "A5"};
    if (n == 0) rig.RunWithMonitors({});
    if (n == 1) rig.RunWithMonitors({stubs[0]});
    if (n == 2) rig.RunWithMonitors({stubs[0], stubs[1]});
    ASSERT_EQ(rig->Monitors().size(), static_cast<size_t>(n));
    rig.Ticks(1);
    EXPECT_EQ(rig.rec.refreshes, 1);
    EXPECT_EQ(rig->LiveState(), 1);
    // The canvas asks once and then waits: without LiveValuesReady no number of ticks here brings
    // a second request.
    rig.Ticks(5);  // waiting for the reader
    EXPECT_EQ(rig.rec.refreshes, 1);
    const int32_t a2 = rig.Block("A2")->BlockIndex(), a5 = rig.Block("A5")->BlockIndex();
    const int32_t p1 = rig.Block("P1")->BlockIndex();
    const float values[] = {21.5f, 7.0f};
    rig.contents->SetValues(2, values, {a2, a5});
    // States are indexed by block index, so the array has to reach P1's entry; only that one is
    // set to manual.
    std::vector<uint8_t> states(static_cast<size_t>(p1) + 1, 0);
    states[static_cast<size_t>(p1)] = 1;
    rig.contents->SetAutoManualStates(static_cast<int32_t>(states.size()), states.data());
    // The signal comes from another thread, as from a real reader. Joining it before the first
    // tick keeps the count below exact.
    std::thread reader([&] { rig->LiveValuesReady(); });
    reader.join();
    int ticks = 0;
    // The round is over when the canvas asks the host again. The cap of 50 ends the loop if it
    // never does.
    while (rig.rec.refreshes == 1 && ticks < 50) {
      rig.Ticks(1);
      ++ticks;
    }
    // One tick for each monitor and five more: 5, 6 and 7 ticks for none, one and two monitors.
    EXPECT_EQ(ticks, n + 5) << n;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(rig.MonitorNo(static_cast<size_t>(i))->fed, 1);
      EXPECT_EQ(rig.MonitorNo(static_cast<size_t>(i))->value, values[i]);
    }
    EXPECT_TRUE(rig.Block("P1")->IsManual());
    EXPECT_FALSE(rig.Block("P2")->IsManual());
  }
}

TEST(DevProgqvInput, TheLiveCycleRunsInRunModeOnAShownProgramOnly) {
  InputRig rig;
  // Still in edit mode, where ticks start no request.
  rig.Ticks(3);
  EXPECT_EQ(rig.rec.refreshes, 0);
  rig->SetRunMode();
  rig->SetContents(nullptr);
  rig.Ticks(3);
  EXPECT_EQ(rig.rec.refreshes, 0);
  rig->SetContents(rig.contents.get());
  rig.Ticks(1);
  EXPECT_EQ(rig.rec.refreshes, 1);
  rig->SetContents(rig.contents.get());  // a new program starts over
  EXPECT_EQ(rig->LiveState(), 0);
}

TEST(DevProgqvInput, AHoverChangeRendersOnce) {
  InputRig rig;
  // P2 is never the hovered block, so the number of times it is drawn is the number of renders.
  auto drawsOfP2 = [&] {
    int n = 0;
    for (const DrawnBlock& d : rig->drawn) n += d.name == "P2" ? 1 : 0;
    return n;
  };
  rig->drawn.clear();
  rig.MoveTo(rig.Plain("P1"));
  EXPECT_EQ(drawsOfP2(), 1);
  rig->drawn.clear();
  rig.MoveTo(GdiPoint{rig.Plain("P1").x + 1, rig.Plain("P1").y});
  // One pixel further is still the same block, so the hover state is unchanged and nothing is
  // drawn.
  EXPECT_EQ(drawsOfP2(), 0);
  rig.MoveTo(GdiPoint{590, 5});
  // The list was last cleared before the one-pixel move, so this single entry comes from leaving
  // P1.
  EXPECT_EQ(drawsOfP2(), 1);
}

TEST(DevProgqvInput, AnEmptyProgramTakesNoInput) {
  InputRig rig;
  rig->SetContents(nullptr);
  rig->ProcessRedraw();
  rig.Click(GdiPoint{100, 100});
  rig->KeyDown(46, 0);
  EXPECT_EQ(rig->Hit().kind, kPickNone);
  rig->BeginInsertBlock(BT_PID);
  rig.Click(GdiPoint{100, 100});
  rig->SetRunMode();
  // Thirty ticks go past the 26 of a resting pointer and past the first tick, at which a shown
  // program would ask the host for values.
  rig.Ticks(30);
  EXPECT_EQ(rig.rec.refreshes, 0);
  EXPECT_FALSE(rig->Dragging());
}

TEST(DevProgqvInput, ARubberBandPicture) {
  BandRig rig;
  rig.Click(rig.Plain("A0"));
  rig.Press(rig.from, kMkControl);
  rig.MoveTo(rig.to, kMkControl);
  QImage img(1000, 700, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    // The inner scope ends the painter before the image is read and saved.
    QPainter painter(&img);
    rig->Paint(painter);
  }
  // The band's dashes are red on the page.
  EXPECT_EQ(img.pixelColor(rig.from.x + 2, rig.from.y), QColor(255, 0, 0));
  const std::string path = picturePath("editor_canvas_rubber_band");
  ASSERT_TRUE(img.save(QString::fromStdString(path)));
  std::printf("picture: %s\n", path.c_str());
  // Released only after the picture is taken, because the drop removes the band.
  rig.Release(rig.to);
}

}  // namespace
