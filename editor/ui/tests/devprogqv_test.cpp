// The program canvas on a small device: zoom and fitting, caps, the stub,
// the pick map, channel labels by device type, markers, highlighting,
// the copy to the window with its strips and band, and the drawing set's
// absence where no image can be had.
#include <QColor>

#include "canvas_fixture.h"
#include "Graphics/grpointitems.h"
#include "platform/gdi/gdidc.h"
#include "testing/fakes/logcapture.h"

namespace {

// Nearly all tests put a small program on a TestCanvas, mostly through CanvasRig, give it a zoom
// and a window size, and read back geometry, recorded blocks, image pixels and pick keys. Setters
// such as SetMode, SetHit and Sized are followed by Render, Show, RedrawAll or ProcessRedraw
// before the drawn result is read, since the canvas gathers its work as pending redraw bits. A
// pick key is the index times 8 plus a kind: 1 for a block, 2 for a wire, 3 for a monitor. The
// layout table and the row marks are tested directly, without a canvas.
constexpr int kPage = 100000;

// Zoom is percent of 800 pixels per 100000 units, so 50 gives 400 pixels and 200 gives 1600. At
// zoom 200 the 600 pixel window leaves 1600 - 600 = 1000 pixels to scroll.
TEST(DevProgqv, ZoomHundredDrawsEightHundredPixelsPerPageAndFiftyHalf) {
  CanvasRig rig;
  rig.Show(100);
  ASSERT_TRUE(rig->HasDrawingSet());
  EXPECT_EQ(rig->Tools()->GetUnit(), 800);
  EXPECT_EQ(rig->Tools()->ToPixelsX(kPage), 800);
  EXPECT_EQ(rig->Tools()->GetWidth(), 800);
  EXPECT_EQ(rig->Tools()->GetHeight(), 700);  // never shorter than the window
  rig.Show(50);
  EXPECT_EQ(rig->Tools()->ToPixelsX(kPage), 400);
  EXPECT_EQ(rig->Tools()->GetWidth(), 400);
  rig.Show(200, 600, 300);
  EXPECT_EQ(rig->Tools()->GetWidth(), 1600);
  // The page is taller than the 300 pixel window here, so the height follows the page, at the same
  // scale as the width and rounded down.
  EXPECT_EQ(rig->Tools()->GetHeight(), 1600 * rig->LastLayout().pageHeight / kPage);
  EXPECT_EQ(rig->MaxScrollX(), 1000);
}

TEST(DevProgqv, ZoomZeroFitsTheWidthAndMinusOneThePage) {
  CanvasRig rig;
  rig.Show(0, 500, 900);
  EXPECT_EQ(rig->Tools()->GetWidth(), 500);
  EXPECT_NEAR(rig->Tools()->ToPixelsX(kPage), 500, 1);
  EXPECT_EQ(rig->Tools()->GetHeight(), 900);
  // Zoom -7 must act as -1 does. The image keeps the full 900 pixels of width although the page is
  // scaled by its height; the slack of a pixel or two is for rounding.
  for (int32_t zoom : {-1, -7}) {
    rig.Show(zoom, 900, 200);
    const CanvasLayout& L = rig->LastLayout();
    EXPECT_EQ(rig->Tools()->GetWidth(), 900) << zoom;
    EXPECT_LE(rig->Tools()->ToPixelsY(static_cast<int>(L.pageHeight)), 201) << zoom;
    EXPECT_NEAR(rig->Tools()->ToPixelsY(static_cast<int>(L.pageHeight)), 200, 2) << zoom;
    EXPECT_GE(rig->Tools()->GetHeight(), 200);
  }
}

// Empty extents still make a page 6400 + 4800 = 11200 units wide and 9600 high. Fitted to 1000
// pixels of width, its height is 9600 * 1000 / 11200 = 857 and its unit 1000 * 100000 / 11200 =
// 8928; fitted to 700 pixels of height, the unit is 700 * 100000 / 9600 = 7291.
TEST(CanvasLayout, FittedScalesAndLimits) {
  struct Case {
    CanvasExtents e;
    int32_t zoom, cw, ch;
    bool ok;
    int32_t width, height, unit;
  } cases[] = {
      // A page under 100000 units fits the window (integer scales gave 0).
      {{0, 0, 0, 0}, 0, 1000, 700, true, 1000, 857, 8928},
      {{0, 0, 0, 0}, -1, 1000, 700, true, 1000, 857, 7291},
      // Tall page: fit page follows the height; zoom below -1 alike.
      {{0, 400000, 0, 100000}, -1, 1000, 500, true, 1000, 4096, 122},
      {{0, 400000, 0, 100000}, -9, 1000, 500, true, 1000, 4096, 122},
      {{0, 400000, 0, 100000}, 0, 1000, 500, true, 1000, 4096, 1000},
      {{50000, 0, 5, 100000}, 100, 1000, 700, true, 800, 700, 800},
      {{50000, 0, 5, 100000}, 100, 0, 700, false, 0, 0, 0},
      {{50000, 0, 5, 100000}, 100, -4, 700, false, 0, 0, 0},
      // Zoom 1 of a small page: under a pixel wide, nothing to draw.
      {{0, 0, 0, 0}, 1, 1000, 700, false, 0, 0, 0},
  };
  // The tall page is 400000 + 9600 = 409600 units high. Fit page takes its unit from the height,
  // 500 * 100000 / 409600 = 122, while the image keeps the 4096 rows that fitting the width gives.
  // Zoom 1 leaves the small page 11200 * 8 / 100000 = 0.9 pixels wide, hence no layout.
  for (const Case& c : cases) {
    const CanvasLayout L = layoutCanvas(c.e, c.zoom, c.cw, c.ch);
    EXPECT_EQ(L.ok, c.ok) << c.zoom << " " << c.cw;
    if (!c.ok) continue;
    EXPECT_EQ(L.width, c.width) << c.zoom;
    EXPECT_EQ(L.height, c.height) << c.zoom;
    EXPECT_EQ(L.unit, c.unit) << c.zoom;
    EXPECT_FALSE(L.reduced);
  }
  // Huge zoom on a huge page: within the budget and the pick map's side.
  const CanvasLayout big = layoutCanvas({INT32_MAX, INT32_MAX, INT32_MAX, INT64_MAX}, INT32_MAX, 1920, 1080);
  // With extents at the limits of their types, adding margins or multiplying by the zoom must not
  // wrap round to a small or negative size.
  EXPECT_TRUE(big.reduced);
  EXPECT_LE(static_cast<int64_t>(big.width) * big.height, kCanvasPixelBudget);
  EXPECT_LE(big.height, kCanvasMaxSide);
}

// Sized does not lay out by itself: it leaves the request pending, and ProcessRedraw carries it
// out and clears the bits. The mask is compared with the constant because other bits may be
// pending as well.
TEST(DevProgqv, SizeEventAsksForALayoutAndTellsTheHost) {
  CanvasRig rig;
  rig->Sized(300, 200);
  EXPECT_EQ(rig->PendingRedraw() & kRedrawLayout, kRedrawLayout);
  EXPECT_EQ(rig.host.resized, 1);
  rig->ProcessRedraw();
  EXPECT_EQ(rig->PendingRedraw(), 0);
  EXPECT_TRUE(rig->HasDrawingSet());
}

TEST(DevProgqv, CapsAboveTheFirstRowOfEachRun) {
  CanvasRig rig;
  rig.Show(100);
  std::vector<int> capRows;
  for (const DrawnBlock& d : rig->drawn) {
    if (d.type != 46) continue;
    // A cap stands directly on its row, so its y plus its own height is the top of that row. The
    // inputs form two runs, starting in rows 0 and 5.
    capRows.push_back(rig->RowFromY(d.y + rig->BlockTools()->BlockHeight(46)));
    EXPECT_EQ(d.x, rig->InputColumnX());
  }
  EXPECT_EQ(capRows, (std::vector<int>{0, 5}));
  const int io = rig->BlockTools()->BlockWidth(2);
  EXPECT_EQ(rig->InputColumnX(), rig->Tools()->ToPixelsX(150));
  EXPECT_EQ(rig->OutputColumnX(), 800 - io);
  // The free area between the columns loses one I/O block width on each side and spans the full
  // 700 rows of the window.
  EXPECT_EQ(rig->DrawingRect(), (GdiRect{io, 0, 800 - io, 700}));
  for (int row : {0, 1, 5, 40}) {
    // Row 0 starts 4000 units down, 4000 * 800 / 100000 = 32 pixels, and rows follow at the height
    // of an I/O block. RowFromY has to undo this for a point a little inside the row.
    EXPECT_EQ(rig->RowY(row), 32 + row * rig->BlockTools()->BlockHeight(2));
    EXPECT_EQ(rig->RowFromY(rig->RowY(row) + 3), row);
  }
  // Outputs in rows 0 and 1: one cap.
  int outputCaps = 0;
  for (const DrawnBlock& d : rig->drawn) outputCaps += d.type == 47 ? 1 : 0;
  EXPECT_EQ(outputCaps, 1);
}

// The table holds rows 0 to 99. NeedsCap looks at the row above: row 100 needs none because 99 is
// marked, but 101 needs one because marking 100 was ignored. Row 2 needs none although it is not
// marked itself.
TEST(DevProgqv, RowMarksLeaveRowsOutsideTheTableUnmarked) {
  IoRowMarks rows;
  for (int64_t r : {-1, 0, 1, 99, 100, 1000}) rows.Mark(r);
  struct Case {
    int64_t row;
    bool cap;
  } cases[] = {{0, true}, {1, false}, {2, false}, {100, false}, {101, true}, {-1, true}, {INT32_MIN, true}, {50, true}};
  for (const Case& c : cases) EXPECT_EQ(rows.NeedsCap(c.row), c.cap) << c.row;
  EXPECT_FALSE(rows.IsMarked(100));
  EXPECT_FALSE(rows.IsMarked(-1));
}

TEST(DevProgqv, StubRunsThirtyTwoHundredUnitsFromTheRightSideAtHalfHeight) {
  CanvasRig rig;
  rig.Show(100);
  const int32_t i = rig.ConnectionOf("A2", nullptr);
  ASSERT_GE(i, 0);
  WireEnd a, b;
  rig->ConnectionEnds(*rig.contents->GetConnection(i), a, b);
  const GdiPoint p = rig->BlockPosition(rig.Block("A2"));
  EXPECT_EQ(a.side, kSideRight);
  EXPECT_EQ(a.x, p.x + rig->BlockTools()->BlockWidth(BT_AI));
  EXPECT_EQ(a.y, p.y + rig->BlockTools()->BlockHeight(BT_AI) / 2);
  EXPECT_EQ(b.side, kSideLeft);
  // 3200 * 800 / 100000 is 25.6, which rounds to the 26 pixels expected next.
  EXPECT_EQ(b.x - a.x, rig->Tools()->ToPixelsX(3200));
  EXPECT_EQ(b.x - a.x, 26);
  EXPECT_EQ(b.y, a.y);
}

TEST(DevProgqv, PickMapReadsBlockWireBackgroundAndOutside) {
  CanvasRig rig;
  rig.Show(100);
  const int32_t k = rig.IndexOf("P1");
  const GdiRect r = rig->BlockRect(k);
  const int bw = rig->BlockTools()->BlockWidth(BT_PID);
  // The block's width serves for its height too, as a PID block is square.
  EXPECT_EQ(r, (GdiRect{rig->Tools()->ToPixelsX(20000), rig->Tools()->ToPixelsY(12000),
                        rig->Tools()->ToPixelsX(20000) + bw, rig->Tools()->ToPixelsY(12000) + bw}));
  EXPECT_EQ(rig->PickKeyAt(r.left + bw / 2, r.top + 5), k * 8 + 1);
  const int32_t in = rig.IndexOf("A5");
  const GdiPoint q = rig->BlockPosition(rig.Block("A5"));
  // Inputs are placed by column and row, so the point is taken from BlockPosition and not from
  // canvas coordinates.
  EXPECT_EQ(rig->PickKeyAt(q.x + 3, q.y + 3), in * 8 + 1);
  const int32_t i = rig.ConnectionOf("A2", nullptr);
  WireEnd a, b;
  rig->ConnectionEnds(*rig.contents->GetConnection(i), a, b);
  EXPECT_EQ(rig->PickKeyAt((a.x + b.x) / 2, a.y), i * 8 + 2);
  EXPECT_EQ(rig->PickKeyAt(400, 650), 0);
  // Points beyond the image on each of its four sides must read as background and not reach
  // outside the pick map.
  for (GdiPoint out : {GdiPoint{-1, 10}, GdiPoint{10, -1}, GdiPoint{5000, 10}, GdiPoint{10, 5000}}) {
    EXPECT_EQ(rig->PickKeyAt(out.x, out.y), 0) << out.x << "," << out.y;
  }
  // Window points move with the scroll position.
  rig->SetScroll(10, 20);
  // PickKeyAt adds the scroll position to the window point, so the same spot of the block is now
  // found 10 pixels further left and 20 higher.
  EXPECT_EQ(rig->PickKeyAt(r.left + bw / 2 - 10, r.top + 5 - 20), k * 8 + 1);
}

TEST(DevProgqv, InputChannelsTakeTheDeviceTypesBase) {
  struct Case {
    int32_t type;
    int32_t base;
  } cases[] = {{19, 1000012}, {20, 100011}, {22, 100011}, {21, 0}, {5, 0}};
  // The device type has to be set before Show, because the channel is worked out while the block
  // is drawn. A1 has channel 4, so type 19 shows 4 + 1000012 = 1000016; types without a base show
  // the plain 4.
  for (const Case& c : cases) {
    CanvasRig rig;
    rig.host.deviceType = c.type;
    rig.Show(100);
    const DrawnBlock* in = rig->Find("A1", BT_AI);
    const DrawnBlock* out = rig->Find("O2", BT_AO);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(in->channel, 4 + c.base) << c.type;
    EXPECT_EQ(out->channel, 2 + c.base) << c.type;
    // Logic blocks keep their own.
    EXPECT_EQ(rig->Find("P1")->channel, rig.Block("P1")->GetChannel());
  }
}

// In edit mode the hovered part becomes the state, even for a manual block. In run mode a manual
// block shows state 4 whatever part is hovered, and also with no hover.
TEST(DevProgqv, BlockStateByHoverModeAndManual) {
  CanvasRig rig;
  rig.Show(100);
  const int32_t k = rig.IndexOf("P2");
  rig.Block("P2")->SetManual(true);
  struct Case {
    int32_t mode;
    int32_t part;
    int32_t state;
  } cases[] = {{kModeEdit, 0, 0}, {kModeEdit, 1, 1}, {kModeEdit, 2, 2}, {kModeRun, 1, 4}, {kModeRun, 3, 4}, {kModeRun, 0, 4}};
  for (const Case& c : cases) {
    rig->SetMode(c.mode);
    rig->SetHit(CanvasHit{kPickBlock, k, c.part});
    rig.Render();
    EXPECT_EQ(rig->Find("P2")->state, c.state) << c.mode << "/" << c.part;
  }
  // The loop above ends in run mode, which this step relies on: P1 is not manual and still shows
  // its hovered part, while P2 keeps state 4 without the hover.
  rig->SetHit(CanvasHit{kPickBlock, rig.IndexOf("P1"), 2});
  rig.Render();
  EXPECT_EQ(rig->Find("P1")->state, 2);
  EXPECT_EQ(rig->Find("P2")->state, 4);
}

TEST(DevProgqv, HoveredWireLightsItsWholeNet) {
  CanvasRig rig;
  rig.Show(100);
  const int32_t toP1 = rig.ConnectionOf("A0", "P1"), toO1 = rig.ConnectionOf("A0", "O1");
  ASSERT_GE(toP1, 0);
  ASSERT_GE(toO1, 0);
  WireEnd a, b;
  rig->ConnectionEnds(*rig.contents->GetConnection(toO1), a, b);
  // The last run into O1, short of its arrow head.
  const int px = b.x - 14, py = b.y;
  EXPECT_EQ(rig.ImagePixel(px, py), rig->Tools()->GetBlueGreyPen()->color);
  // The hover is set on the wire to P1, but the pixel watched lies on the wire to O1. They share
  // the source A0, so lighting one must light the other.
  rig->SetHit(CanvasHit{kPickConnection, toP1, 0});
  rig.Render();
  EXPECT_EQ(rig.ImagePixel(px, py), rig->Tools()->GetNavyPen()->color);
}

TEST(DevProgqv, ManualTargetPullsTheWireBackInRunModeOnly) {
  CanvasRig rig;
  rig.Block("P2")->SetManual(true);
  rig.Show(100);
  WireEnd a, b;
  rig->ConnectionEnds(*rig.contents->GetConnection(rig.ConnectionOf("A1", "P2")), a, b);
  // Two pixels before the target's side the wire is present in edit mode. In run mode it ends
  // earlier, so the same pixel must change colour.
  const ColorRef edit = rig.ImagePixel(b.x - 2, b.y);
  rig->SetMode(kModeRun);
  rig.Render();
  EXPECT_NE(rig.ImagePixel(b.x - 2, b.y), edit);
}

TEST(DevProgqv, PaintCopiesTheVisiblePartAndFillsStripsAndBand) {
  CanvasRig rig;
  rig.Show(50, 600, 400);  // image 400 wide: a strip on the right
  rig->SetScroll(0, 100);  // and 100 rows short at the bottom
  rig->SetSelectionRect(300, 250, 100, 50);
  rig->ShowSelectionRect(true);
  QImage win(600, 400, QImage::Format_RGB32);
  win.fill(Qt::black);
  {
    QPainter painter(&win);
    rig->Paint(painter);
  }
  // Brings Qt's pixel into ColorRef form, so that window and image colours can be compared
  // directly.
  auto ref = [&](int x, int y) {
    QRgb c = win.pixel(x, y);
    return rgbRef(qRed(c), qGreen(c), qBlue(c));
  };
  const ColorRef face = gdiButtonFaceColor();
  EXPECT_EQ(ref(500, 10), face);
  EXPECT_EQ(ref(599, 399), face);
  EXPECT_EQ(ref(10, 350), face);
  EXPECT_EQ(ref(10, 299), rig.ImagePixel(10, 399));
  EXPECT_EQ(ref(200, 150), rig.ImagePixel(200, 250));
  // The band: dashes of red on its edges.
  int red = 0, other = 0;
  // The band was given from (300, 250) to (100, 50), so its top edge runs from x 100 to 300 at y
  // 50. Both counts matter: a solid line would leave no other pixels, a missing one no red.
  for (int x = 100; x < 300; ++x) (ref(x, 50) == rgbRef(255, 0, 0) ? red : other)++;
  EXPECT_GT(red, 100);
  EXPECT_GT(other, 20);
  // The corners come back in order, left and top first, and moved by the scroll position: y 50 and
  // 250 become 150 and 350.
  EXPECT_EQ(rig->SelectionRectInImage(), (GdiRect{100, 150, 300, 350}));
}

// With no contents set, layout must still succeed and give an image to paint, with no blocks
// recorded and nothing to pick.
TEST(DevProgqv, EmptyContentsShowFrameOnly) {
  platform::ui::ensureApplication();
  TestCanvas* canvas = new TestCanvas;
  canvas->Sized(400, 300);
  canvas->ProcessRedraw();
  ASSERT_TRUE(canvas->HasDrawingSet());
  EXPECT_TRUE(canvas->drawn.empty());
  for (int y = 0; y < 300; y += 7) {
    for (int x = 0; x < 400; x += 7) EXPECT_EQ(canvas->PickKeyAt(x, y), 0);
  }
  canvas->OnDestroy();
}

TEST(DevProgqv, NoDrawingSetForANarrowWindowOrAFailedAllocation) {
  CanvasRig rig;
  rig.Show(100, 0, 500);
  EXPECT_FALSE(rig->HasDrawingSet());
  EXPECT_EQ(rig->PickKeyAt(10, 10), 0);
  // The failed layout must not stay pending, or each ProcessRedraw would try it again.
  EXPECT_EQ(rig->PendingRedraw(), 0);
  rig->failPick = true;
  rig.Show(100, 800, 600);
  EXPECT_FALSE(rig->HasDrawingSet());
  EXPECT_TRUE(rig->drawn.empty());
  QImage win(800, 600, QImage::Format_RGB32);
  win.fill(Qt::black);
  {
    QPainter painter(&win);
    rig->Paint(painter);
  }
  // Painting without a drawing set leaves the window as it was; the black fill makes a stray pixel
  // show.
  EXPECT_EQ(win.pixel(10, 10), QColor(Qt::black).rgb());
  // Once allocation works again, the next layout must recover without a new canvas.
  rig->failPick = false;
  rig.Show(100, 800, 600);
  EXPECT_TRUE(rig->HasDrawingSet());
}

// A wanting bitmap is an error to the log viewer, not a message of another type.
TEST(DevProgqv, FailedAllocationIsLoggedAsAnError) {
  // The capture is set up before the canvas so that it is in place when the allocation fails.
  LogCapture capture;
  CanvasRig rig;
  rig->failPick = true;
  rig.Show(100, 800, 600);
  ASSERT_TRUE(capture->WaitFor("no memory for a"));
  for (const LogRecord& r : capture->Records()) {
    if (std::strstr(r.text, "no memory for a") != nullptr) {
      EXPECT_EQ(r.type, kLogErr) << r.text;
    }
  }
}

TEST(DevProgqv, ZoomBeyondTheBudgetIsLoweredForDrawingOnly) {
  CanvasRig rig;
  rig.contents->SetPageWidth(2000000);
  // Unreduced, this would be 2000000 * 3200 / 100000 = 64000 pixels wide. The drawing scale is
  // lowered, but the zoom stored in the contents stays 400.
  rig.Show(400, 1200, 800);
  ASSERT_TRUE(rig->HasDrawingSet());
  const int64_t pixels = static_cast<int64_t>(rig->Tools()->GetWidth()) * rig->Tools()->GetHeight();
  EXPECT_LE(pixels, kCanvasPixelBudget);
  EXPECT_TRUE(rig->LastLayout().reduced);
  EXPECT_EQ(rig.contents->GetZoom(), 400);
  EXPECT_LE(rig->Tools()->ToPixelsX(2000000), rig->Tools()->GetWidth());
  // The pick map must cover the whole image, or points at its right edge could not be looked up.
  EXPECT_GE(rig->PickMap()->Width(), rig->Tools()->GetWidth());
}

TEST(DevProgqv, SetMagnificationStoresAndLaysOut) {
  CanvasRig rig;
  rig.Show(100);
  rig->SetScroll(5, 5);
  rig->SetMagnification(50, 120000);
  EXPECT_EQ(rig.contents->GetZoom(), 50);
  EXPECT_EQ(rig.contents->GetPageWidth(), 120000);
  EXPECT_EQ(rig->ScrollX(), 0);
  rig->ProcessRedraw();
  // Zoom 50 gives 400 pixels per 100000 units, which is one pixel per 250 units: 480 pixels for
  // this page.
  EXPECT_EQ(rig->Tools()->GetWidth(), 120000 / 250);
  rig->ReleaseDrawingTools();
  EXPECT_FALSE(rig->HasDrawingSet());
  EXPECT_EQ(rig->PendingRedraw() & kRedrawLayout, kRedrawLayout);
}

// A canvas in run mode with a monitor on the stub of A2 (digital source
// blocks have none in the fixture, so the analog one stands for both).
struct MonitorRig : CanvasRig {
  // The base class has already built the contents here, so the connection can be looked up and
  // copied into the record before the first Show.
  MonitorRig() {
    MonitorRecord rec;
    rec.connection = *contents->GetConnection(ConnectionOf("A2", nullptr));
    rec.kind = kPlaceStub;
    rec.fraction = 0.5;
    contents->AddMonitor(rec);
  }
  QVMonitor* First() { return canvas->Monitors().empty() ? nullptr : dynamic_cast<QVMonitor*>(canvas->Monitors()[0].get()); }
};

TEST(DevProgqv, MonitorsAreMadeInRunModeAndPicked) {
  MonitorRig rig;
  rig.Show(100);
  EXPECT_TRUE(rig->Monitors().empty());  // edit mode: none
  rig->SetMode(kModeRun);
  rig->RedrawAll();
  ASSERT_EQ(rig->Monitors().size(), 1u);
  QVMonitor* m = rig.First();
  ASSERT_NE(dynamic_cast<AnalogMonitor*>(m), nullptr);
  ASSERT_NE(m->Item(), nullptr);
  EXPECT_EQ(rig->AnalogMonitorSize(), rig->Tools()->ToPixelsX(1500));
  EXPECT_EQ(rig->DigitalMonitorSize(), rig->Tools()->ToPixelsX(1000));
  int32_t x = 0, y = 0;
  m->ItemOrigin(x, y);
  // The centre of the item carries index 0 and kind 3.
  EXPECT_EQ(rig->PickKeyAt(x + m->Item()->GetWidth() / 2, y + m->Item()->GetHeight() / 2), 0 * 8 + 3);
  // Its wire point lies on the stub, half way along.
  WireEnd a, b;
  rig->ConnectionEnds(m->Record().connection, a, b);
  m->WirePoint(x, y);
  EXPECT_EQ(y, a.y);
  EXPECT_GT(x, a.x);
  EXPECT_LT(x, b.x);
  // Closed: hover none, monitors made again (none, the record is gone).
  rig->SetHit(CanvasHit{kPickMonitor, 0, 0});
  EXPECT_TRUE(m->Notify(0, kGrEvClose));
  EXPECT_EQ(rig->Hit().kind, 0);
  EXPECT_EQ(rig->PendingRedraw() & kRedrawMonitors, kRedrawMonitors);
  // m points into the canvas's list and must not be used after this call, which empties it.
  rig->ProcessRedraw();
  EXPECT_TRUE(rig->Monitors().empty());
  rig->SetMode(kModeEdit);
}

TEST(DevProgqv, MonitorsTakeTheirSourceBlocksValue) {
  MonitorRig rig;
  rig->SetMode(kModeRun);
  rig.Show(100);
  QVMonitor* m = rig.First();
  ASSERT_NE(m, nullptr);
  const int32_t index = m->SourceBlockIndex();
  // One value for each index up to the source block, zero except the last, so a monitor reading
  // the wrong block would not show 42.5.
  std::vector<float> values(static_cast<size_t>(index) + 1, 0.0f);
  std::vector<int32_t> keys;
  for (int32_t i = 0; i <= index; ++i) keys.push_back(i);
  values.back() = 42.5f;
  rig.contents->SetValues(static_cast<int32_t>(values.size()), values.data(), keys);
  EXPECT_TRUE(rig->FeedMonitor(m));
  EXPECT_EQ(m->Item()->GetValue(), 42.5f);
  EXPECT_FALSE(rig->FeedMonitor(m));  // unchanged
  EXPECT_FALSE(rig->FeedMonitor(nullptr));
}

// A monitor's item reports from inside its own operation; new monitors
// asked for meanwhile are made only after that operation has returned.
TEST(DevProgqv, MonitorsAreNotRemadeUnderTheirOwnCall) {
  for (int32_t bits : {kRedrawMonitors, kRedrawLayout}) {
    SCOPED_TRACE(bits);
    MonitorRig rig;
    rig->SetMode(kModeRun);
    rig.Show(100);
    CountedPtr<CanvasMonitor> before = rig->Monitors()[0];
    CanvasMonitor* raw = before.get();
    // Gives up the test's own reference. While it is held, the monitor would outlive a premature
    // rebuild, and a call into a destroyed object would go unnoticed.
    before = CountedPtr<CanvasMonitor>();
    rig->AddRedraw(bits);
    EXPECT_TRUE(raw->Char('5'));  // event 1: RedrawMonitors inside the item
    EXPECT_EQ(rig->PendingRedraw() & bits, bits);
    // The same object is still in the list after its call returned; the replacement waits for
    // ProcessRedraw.
    EXPECT_EQ(rig.First(), raw);
    rig->ProcessRedraw();
    ASSERT_EQ(rig->Monitors().size(), 1u);
    EXPECT_EQ(rig->PendingRedraw(), 0);
  }
}

}  // namespace
