// The pre-rendered widgets: masks, bars, hit tests, lamps, hover, sizes,
// bubble placement, arrow placement and looks, and the shared parts caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "Graphics/grbubble.h"
#include "Graphics/items/grpanel.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "forms_src/grcolor.h"
#include "item_fixture.h"
#include "picture.h"

namespace {

// Magenta and green differ in all three channels, so ground showing through changes a pixel in
// each of them.
constexpr ColorRef kMagenta = rgbRef(255, 0, 255);
constexpr ColorRef kGreen = rgbRef(0, 255, 0);
const ColorRef kNavy = g_stdPalette[5].toColorRef();

using DrawFn = std::function<void(GdiDC*, int, int)>;

// The widget drawn at (x, y) on the two backgrounds; a pixel shows the
// background when it differs between them.
struct TwoGrounds {
  TwoGrounds(int w, int h, const DrawFn& draw) : a(w, h, kMagenta), b(w, h, kGreen) {
    // The function runs once per ground and must paint the same both times, or pixels that merely
    // changed between the calls would pass for clear ones.
    draw(a.get(), 0, 0);
    draw(b.get(), 0, 0);
  }
  // A pixel that is only partly blended with the ground also differs, so this means "not fully
  // opaque" and not "untouched".
  bool Transparent(int x, int y) { return a.at(x, y) != b.at(x, y); }
  Picture a, b;
};

// Only the corners outside the rounded outline let the background through.
void expectOnlyCornersClear(GrObject& w, const DrawFn& draw, int corner) {
  // The corner size comes in pixels. The tests convert it from units: at unit 1000, 4248 gives
  // (4248000 + 50000) / 100000 = 42.
  TwoGrounds g(w.GetWidth(), w.GetHeight(), draw);
  EXPECT_TRUE(g.Transparent(0, 0));
  EXPECT_TRUE(g.Transparent(w.GetWidth() - 1, w.GetHeight() - 1));
  // Transparent() would also accept a blended pixel; this line shows that the outermost one is not
  // painted at all.
  EXPECT_EQ(g.a.at(0, 0), kMagenta);
  EXPECT_FALSE(g.Transparent(w.GetWidth() / 2, w.GetHeight() / 2));
  EXPECT_FALSE(g.Transparent(w.GetWidth() / 2, 0)) << "the outline's top edge";
  for (int y = 0; y < w.GetHeight(); ++y)
    for (int x = 0; x < w.GetWidth(); ++x) {
      if (!g.Transparent(x, y)) continue;
      // Both coordinates have to lie in a corner band. With a width of 159 and a corner of 42, a
      // clear pixel at x 80 fails at any height, so a gap in the outline or a hole in the face is
      // caught.
      const bool inCorner = (x < corner || x >= w.GetWidth() - corner) && (y < corner || y >= w.GetHeight() - corner);
      // ASSERT leaves this helper at the first bad pixel, which keeps a broken widget from
      // reporting thousands; the calling test goes on.
      ASSERT_TRUE(inCorner) << "clear pixel at " << x << "," << y;
    }
}

// Each test gets fresh tools at unit 1000, where 1000 lengths are 10 pixels. The pixel positions
// written in the tests below hold for that unit only. t() lends the pointer and the fixture keeps
// ownership, so widgets local to a test are gone before the tools are.
class Widgets : public testing::Test {
 protected:
  void SetUp() override { tools_ = toolsOfUnit(1000); }
  SizedDrawingTools* t() { return tools_.get(); }
  std::unique_ptr<SizedDrawingTools> tools_;
};

TEST_F(Widgets, FacesAreClearOnlyOutsideTheirCorners) {
  std::unique_ptr<GrBarGraph> bar(createGrBarGraph("Flow", "kPa", "0", "100", t()));
  expectOnlyCornersClear(*bar, [&](GdiDC* dc, int x, int y) { bar->Draw(dc, x, y, 0, "", false, false); },
                         t()->ToPixelsX(4248));
  std::unique_ptr<GrQVBarGraph> qv(createGrQVBarGraph("kPa", "0", "100", t()));
  expectOnlyCornersClear(*qv, [&](GdiDC* dc, int x, int y) { qv->Draw(dc, x, y, 0, "", false, false); },
                         t()->ToPixelsX(2087));
  std::unique_ptr<GrQVSmallBarGraph> small(createGrQVSmallBarGraph("kPa", t()));
  expectOnlyCornersClear(*small, [&](GdiDC* dc, int x, int y) { small->Draw(dc, x, y, 0, "", false, false); },
                         t()->ToPixelsX(2124));
  std::unique_ptr<GrNumeric> num(createGrNumeric("kPa", "Supply", t()));
  expectOnlyCornersClear(*num, [&](GdiDC* dc, int x, int y) { num->Draw(dc, x, y, 0, "", false, false); },
                         t()->ToPixelsX(4248));
  std::unique_ptr<GrLink> link(createGrLink("", 5, "Boiler", t()));
  expectOnlyCornersClear(*link, [&](GdiDC* dc, int x, int y) { link->Draw(dc, x, y, false, false); },
                         t()->ToPixelsX(2100));
}

TEST_F(Widgets, BarGraphBarByFraction) {
  std::unique_ptr<GrBarGraph> bar(createGrBarGraph("Flow", "kPa", "0", "100", t()));
  std::unique_ptr<GrQVBarGraph> qv(createGrQVBarGraph("kPa", "0", "100", t()));
  struct Case {
    GdiRect r;
    std::function<void(GdiDC*, float)> draw;
  };
  // The rectangles are the bars inside the widgets in pixels, with right and bottom exclusive: the
  // first is 20 wide and 105 high.
  const Case cases[] = {
      {{30, 75, 50, 180}, [&](GdiDC* dc, float f) { bar->Draw(dc, 0, 0, f, "", false, false); }},
      {{13, 37, 23, 88}, [&](GdiDC* dc, float f) { qv->Draw(dc, 0, 0, f, "", false, false); }},
  };
  for (const Case& c : cases) {
    Picture full(200, 260, kMagenta), none(200, 260, kMagenta);
    c.draw(full.get(), 1.0f);
    c.draw(none.get(), 0.0f);
    const GdiRect& r = c.r;
    // Three corner pixels inside the bar must be navy when full and not when empty, which fixes
    // all four edges together with the samples just outside below.
    for (GdiPoint p : {GdiPoint{r.left, r.top}, GdiPoint{r.right - 1, r.bottom - 1}, GdiPoint{r.left, r.bottom - 1}}) {
      EXPECT_EQ(full.at(p.x, p.y), kNavy) << p.x << "," << p.y;
      EXPECT_NE(none.at(p.x, p.y), kNavy) << p.x << "," << p.y;
    }
    // One pixel beyond each side must not be navy, so a bar that is one too large fails even
    // though its inside is right.
    EXPECT_NE(full.at(r.left - 1, r.top + 5), kNavy);
    EXPECT_NE(full.at(r.right, r.top + 5), kNavy);
    EXPECT_NE(full.at(r.left + 2, r.top - 1), kNavy);
    EXPECT_NE(full.at(r.left + 2, r.bottom), kNavy);
  }
}

TEST_F(Widgets, BarFillOfAnOddFraction) {
  const GdiRect r{30, 75, 50, 180};
  // Not-a-number counts as 0, giving a rectangle of no height at the bottom edge. The offsets 10
  // and 20 move it from (30, 180) to (40, 200).
  EXPECT_EQ(grBarFill(r, 10, 20, std::numeric_limits<float>::quiet_NaN()), (GdiRect{40, 200, 60, 200}));
  // Fractions outside 0 to 1 are limited: -3 gives the empty bar and 7 the whole one.
  EXPECT_EQ(grBarFill(r, 0, 0, -3), (GdiRect{30, 180, 50, 180}));
  EXPECT_EQ(grBarFill(r, 0, 0, 7), r);
  // Half of the 105 rows is 52.5, so the exact top would be 127.5 and becomes 128. The bottom
  // stays at 180, since the bar grows upwards.
  EXPECT_EQ(grBarFill(r, 0, 0, 0.5f), (GdiRect{30, 128, 50, 180}));
}

TEST_F(Widgets, BarGraphHitTests) {
  std::unique_ptr<GrBarGraph> bar(createGrBarGraph("Flow", "kPa", "0", "100", t()));
  std::unique_ptr<GrQVBarGraph> qv(createGrQVBarGraph("kPa", "0", "100", t()));
  // x has no effect and y is limited to the bar's ends, so a drag that leaves the widget still
  // yields a fraction from 0 to 1.
  for (int x : {-50, 0, 40, 500}) {
    EXPECT_EQ(bar->FractionAt(x, 10), 1.0f);
    EXPECT_EQ(bar->FractionAt(x, 400), 0.0f);
    EXPECT_EQ(qv->FractionAt(x, 0), 1.0f);
    EXPECT_EQ(qv->FractionAt(x, 400), 0.0f);
  }
  // The ends are exact: the bar's top row 75 gives 1 and its exclusive bottom 180 gives 0.
  EXPECT_EQ(bar->FractionAt(0, 75), 1.0f);
  EXPECT_EQ(bar->FractionAt(0, 180), 0.0f);
  EXPECT_EQ(qv->FractionAt(0, 37), 1.0f);
  EXPECT_EQ(qv->FractionAt(0, 88), 0.0f);
  // The press area covers the scale beside the bar (at x = 64).
  EXPECT_TRUE(bar->HitBar(64, 100));
  EXPECT_TRUE(bar->HitBar(30, 75));
  EXPECT_FALSE(bar->HitBar(70, 100));
  // Row 180 is already outside for a press, although FractionAt() accepts it and answers 0.
  EXPECT_FALSE(bar->HitBar(40, 180));
  EXPECT_TRUE(bar->HitTitle(0, 0));
  // The title takes the full width and the rows 0 to 34.
  EXPECT_TRUE(bar->HitTitle(bar->GetWidth() - 1, 34));
  EXPECT_FALSE(bar->HitTitle(0, 35));
  EXPECT_EQ(bar->GetWidth(), 159);
  EXPECT_EQ(bar->GetHeight(), 244);
  EXPECT_EQ(qv->GetWidth(), 78);
  EXPECT_EQ(qv->GetHeight(), 120);
  EXPECT_TRUE(qv->HitCloseBox(57, 5));
  EXPECT_FALSE(qv->HitCloseBox(68, 5));
  EXPECT_TRUE(qv->HitSizeBox(42, 5));
  EXPECT_TRUE(qv->HitBar(0, 35));
  // The press area begins at row 35, two above the small bar's top at 37, so a press slightly too
  // high still counts as full.
  EXPECT_FALSE(qv->HitBar(0, 34));
  EXPECT_FALSE(qv->HitBar(45, 50));
}

// The leftmost column of navy ink in rows top..bottom, or -1.
int leftmostInk(Picture& p, int top, int bottom, int width) {
  // Columns are the outer loop, so the first hit is the leftmost one whatever its row.
  for (int x = 0; x < width; ++x)
    for (int y = top; y < bottom; ++y) {
      const ColorRef c = p.at(x, y);
      // Ink is judged by blue standing well above red, with little green, so smoothed edges of the
      // letters count as well. White and magenta both fail, as their red equals their blue.
      if (refBlue(c) > refRed(c) + 60 && refGreen(c) < 100) return x;
    }
  return -1;
}

TEST_F(Widgets, WideValueTextStartsAtTheLeftEdge) {
  // Empty labels and scale texts leave the value as the only text, so the ink found belongs to it.
  std::unique_ptr<GrBarGraph> bar(createGrBarGraph("", "", "", "", t()));
  std::unique_ptr<GrQVBarGraph> qv(createGrQVBarGraph("", "", "", t()));
  const std::string wide(40, '8');
  {
    Picture p(400, 260, rgbRef(255, 255, 255));
    bar->Draw(p.get(), 10, 0, 0, wide.c_str(), false, false);
    // The widget is at x 10, so 14 allows four pixels for the left edge and the letter's own
    // margin. Text too wide for the widget must not begin left of where it can be read.
    EXPECT_LE(leftmostInk(p, 190, 225, 400), 14);
    Picture q(400, 260, rgbRef(255, 255, 255));
    bar->Draw(q.get(), 10, 0, 0, "8", false, false);
    // A single digit stands well inside the widget, which shows that the left edge is used for
    // wide text only.
    EXPECT_GT(leftmostInk(q, 190, 225, 400), 60);
  }
  {
    Picture p(400, 160, rgbRef(255, 255, 255));
    qv->Draw(p.get(), 10, 0, 0, wide.c_str(), false, false);
    EXPECT_LE(leftmostInk(p, 93, 112, 400), 14);
    Picture q(400, 160, rgbRef(255, 255, 255));
    qv->Draw(q.get(), 10, 0, 0, "8", false, false);
    EXPECT_GT(leftmostInk(q, 93, 112, 400), 30);
  }
}

// 0 grey, 1 off (dark red), 2 on (bright red), -1 none of them.
int lampLook(ColorRef c) {
  // The ranges leave gaps on purpose for the callers: blended edge colours give -1. So does the
  // magenta ground, whose red is high but whose green is 0, and an undrawn lamp is not taken for a
  // lit one.
  const int r = refRed(c), g = refGreen(c), b = refBlue(c);
  if (r == g && g == b) return 0;
  if (r >= 110 && r <= 160 && g <= 20) return 1;
  if (r >= 200 && g >= 30) return 2;
  return -1;
}

TEST_F(Widgets, LampStatesByValue) {
  struct Case {
    float value;
    int state;
  };
  // Only the exact value -1e37f is grey; -2e37f already counts as on. Zero of either sign is off,
  // because -0.0f compares equal to 0, and anything else here, negative or fractional, is on.
  const Case cases[] = {{-1e37f, 0}, {-2e37f, 2}, {0.5f, 2}, {-1.0f, 2}, {0.0f, 1}, {-0.0f, 1}, {1.0f, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(grLampState(c.value), c.state) << c.value;
    std::unique_ptr<GrLED> led(createGrLED("Pump", t()));
    std::unique_ptr<GrQVLED> small(createGrQVLED("", t()));
    Picture p(300, 60, kMagenta);
    led->Draw(p.get(), 0, 0, c.value, false, false);
    small->Draw(p.get(), 0, 45, c.value, false, false);
    // (185, 21) is in the middle of the large lamp, which covers x 150 to 219. The small one is
    // drawn 45 rows lower so that it does not cover the first.
    EXPECT_EQ(lampLook(p.at(185, 21)), c.state) << c.value;
    EXPECT_EQ(lampLook(p.at(10, 45 + 9)), c.state) << c.value;
  }
}

TEST_F(Widgets, LampRendersOnlyOnAChangeOfValue) {
  std::unique_ptr<GrLED> led(createGrLED("Pump", t()));
  std::unique_ptr<GrQVLED> small(createGrQVLED("", t()));
  for (GrObject* w : {static_cast<GrObject*>(led.get()), static_cast<GrObject*>(small.get())}) {
    // Built off: drawing 0 renders nothing new.
    EXPECT_EQ(grLampRenders(w), 1);
  }
  Picture first(300, 60, kMagenta), again(300, 60, kMagenta);
  led->Draw(first.get(), 0, 0, 0, false, false);
  small->Draw(first.get(), 0, 45, 0, false, false);
  EXPECT_EQ(lampLook(first.at(185, 21)), 1);
  EXPECT_EQ(lampLook(first.at(10, 54)), 1);
  EXPECT_EQ(grLampRenders(led.get()), 1);
  EXPECT_EQ(grLampRenders(small.get()), 1);
  led->Draw(first.get(), 0, 0, 1, false, false);
  // Drawing the same value again must not render, so the count stays at 2.
  led->Draw(first.get(), 0, 0, 1, false, false);
  EXPECT_EQ(grLampRenders(led.get()), 2);
  // 1 and 2 are both "on", yet the count rises: the comparison is made on the value and not on the
  // lamp's state.
  led->Draw(again.get(), 0, 0, 2, false, false);
  EXPECT_EQ(grLampRenders(led.get()), 3);
  // The same picture, except on the ring of the smoothed lamp outline
  // (2 pixels either side of the lamp's edge, and the corners outside the
  // cushion's rounded ends), which is drawn over itself
  // once more and so darkens a shade where it blends with the body.
  for (int x = 0; x < led->GetWidth(); ++x)
    for (int y = 0; y < led->GetHeight(); ++y) {
      // The lamp spans x 150 to 219 and y 9 to 33. The inner test keeps 2 rows inside it and 11
      // columns away from the rounded ends; the outer test starts 2 pixels beyond its edges.
      const bool inner = x >= 150 + 11 && x < 220 - 11 && y >= 11 && y < 32;  // clear of the corners
      const bool outer = x < 148 || x >= 222 || y < 7 || y >= 36;
      if (inner || outer) {
        ASSERT_EQ(first.at(x, y), again.at(x, y)) << x << "," << y;
      }
    }
}

TEST_F(Widgets, SmallLedReportsTheLampWithoutItsCloseBox) {
  std::unique_ptr<GrQVLED> led(createGrQVLED("", t()));
  // The reported size is the lamp alone. The close box lies to the right of it, so x 25 hits
  // although the width is 20, and a caller that first tests against GetWidth() would never reach
  // it.
  EXPECT_EQ(led->GetWidth(), 20);
  EXPECT_EQ(led->GetHeight(), 14);
  EXPECT_TRUE(led->HitCloseBox(25, 3));
  EXPECT_FALSE(led->HitCloseBox(29, 3));
  EXPECT_TRUE(led->HitLamp(0, 4));
  // The lamp's hit area leaves out the top four rows, and x 20 is the first column past it.
  EXPECT_FALSE(led->HitLamp(0, 3));
  EXPECT_FALSE(led->HitLamp(20, 10));
  Picture p(60, 40, kMagenta);
  led->Erase(p.get(), 10, 10, static_cast<GdiBrush*>(gdiStockObject(GdiStock::WhiteBrush)));
  // Erase() has to cover the close box too, beyond the reported width, or it would stay on the
  // page.
  EXPECT_EQ(p.at(10 + 25, 10 + 7), rgbRef(255, 255, 255));
  Picture s(60, 40, kMagenta);
  led->Draw(s.get(), 10, 10, 0, false, true);
  // The selection frame goes round lamp and close box together, 30 pixels wide. It paints the
  // column at 31 and leaves the one at 32 alone.
  EXPECT_EQ(s.at(10 + 30 + 1, 10 + 5), g_stdPalette[9].toColorRef());
  EXPECT_EQ(s.at(10 + 30 + 2, 10 + 5), kMagenta);
}

TEST_F(Widgets, LedLabelAndLampNeverBothHold) {
  std::unique_ptr<GrLED> led(createGrLED("Pump", t()));
  int lamp = 0, label = 0;
  // The scan goes two pixels past the widget on each side, so a hit area that spills over its
  // border also changes the counts.
  for (int y = -2; y < led->GetHeight() + 2; ++y)
    for (int x = -2; x < led->GetWidth() + 2; ++x) {
      ASSERT_FALSE(led->HitLamp(x, y) && led->HitLabel(x, y)) << x << "," << y;
      lamp += led->HitLamp(x, y);
      label += led->HitLabel(x, y);
    }
  // The bools add up to areas: 1750 pixels for the lamp and 5246 for the label. Right totals
  // without overlap mean that neither area shrank to avoid the other.
  EXPECT_EQ(lamp, 70 * 25);
  EXPECT_EQ(label, 122 * 43);
}

TEST_F(Widgets, LinkHoverChangesOnceEachWay) {
  std::unique_ptr<GrLink> link(createGrLink("Times New Roman", 5, "Boiler room", t()));
  const int cx = link->GetWidth() / 2, cy = link->GetHeight() / 2;
  // The return value says whether the hover state changed, not whether the point is on the text.
  EXPECT_FALSE(link->UpdateHover(cx, cy)) << "nothing is on the text before the first draw";
  Picture p(300, 60, kMagenta);
  link->Draw(p.get(), 0, 0, false, false);
  // Entering the text reports a change, moving one pixel within it does not, leaving for (0, 0)
  // does, and moving on outside does not. A caller can redraw exactly when it gets true.
  EXPECT_TRUE(link->UpdateHover(cx, cy));
  EXPECT_FALSE(link->UpdateHover(cx + 1, cy));
  EXPECT_TRUE(link->UpdateHover(0, 0));
  EXPECT_FALSE(link->UpdateHover(1, 0));
}

TEST_F(Widgets, LinkKeepsItsOwnCopyOfTheText) {
  std::string text = "Boiler room";
  std::unique_ptr<GrLink> link(createGrLink("", 5, text.c_str(), t()));
  Picture before(300, 60, kMagenta), after(300, 60, kMagenta);
  link->Draw(before.get(), 0, 0, false, false);
  std::unique_ptr<GrLink> same(createGrLink("", 5, text.c_str(), t()));
  // The long assign overwrites the string and outgrows its old storage, and the next two lines ask
  // for the memory back. A link that had kept the pointer would read changed or released
  // characters.
  text.assign(200, 'x');
  text.clear();
  text.shrink_to_fit();
  same->Draw(after.get(), 0, 0, false, false);
  for (int y = 0; y < 43; ++y)
    for (int x = 0; x < 245; ++x) ASSERT_EQ(before.at(x, y), after.at(x, y)) << x << "," << y;
}

TEST_F(Widgets, LinkMeasuringLeavesThePageContextReadyForText) {
  GdiDC* mem = t()->GetMemDC();
  // Both settings start at values the link is not supposed to leave, so finding the others
  // afterwards shows that creating the link set them.
  mem->SetTextAlign(kTaBaseline);
  mem->SetBkMode(kBkOpaque);
  GdiFont* before = mem->CurrentFont();
  {
    std::unique_ptr<GrLink> link(createGrLink("", 5, "Boiler room", t()));
    // The setters return the previous value, which makes them the way to read the state here. Each
    // setting can be read like this only once, since the call also replaces it.
    EXPECT_EQ(mem->SetTextAlign(kTaLeft), kTaLeft | kTaTop);
    EXPECT_EQ(mem->SetBkMode(kBkTransparent), kBkTransparent);
  }
  // The link font goes with its parts, so it is not left selected there.
  EXPECT_EQ(mem->CurrentFont(), before);
}

TEST_F(Widgets, BubbleEraseCoversTheTextBoxAtThePoint) {
  Picture p(300, 100, kMagenta);
  std::unique_ptr<GrInfoBubble> b(createGrToolInfoBubble("Reg 12", 8, t(), p.get()));
  ASSERT_TRUE(b);
  // Erase() takes the top left corner of the text box itself. Draw() takes an anchor and places
  // the bubble above it, so the same point means different things to the two.
  b->Erase(p.get(), 40, 50, static_cast<GdiBrush*>(gdiStockObject(GdiStock::WhiteBrush)));
  EXPECT_EQ(p.at(40, 50), rgbRef(255, 255, 255));
  // A rectangle without a pen leaves its last column and row, as on the screen.
  EXPECT_EQ(p.at(40 + b->GetWidth() - 2, 50 + b->GetHeight() - 2), rgbRef(255, 255, 255));
  EXPECT_EQ(p.at(40 + b->GetWidth() - 1, 50), kMagenta);
  EXPECT_EQ(p.at(40, 50 + b->GetHeight() - 1), kMagenta);
}

TEST_F(Widgets, NumericFieldGeometry) {
  std::unique_ptr<GrNumeric> n(createGrNumeric("", "Supply", t()));
  EXPECT_EQ(n->GetWidth(), 159);
  EXPECT_EQ(n->GetHeight(), 80);
  EXPECT_TRUE(n->HitLabel(0, 0));
  // The label covers the full width of 159 and rows 0 to 34, like the bar graph's title.
  EXPECT_TRUE(n->HitLabel(158, 34));
  EXPECT_FALSE(n->HitLabel(0, 35));
  EXPECT_FALSE(n->HitLabel(159, 0));
  // The value at (21, 32): its ink starts there, not before.
  Picture p(200, 100, kMagenta);
  n->Draw(p.get(), 0, 0, 0, "88", false, false);
  const int left = leftmostInk(p, 32, 60, 200);
  // A glyph may begin a few pixels after its origin, hence the range from 21 to 25. Ink left of 21
  // would mean the value had moved.
  EXPECT_GE(left, 21);
  EXPECT_LE(left, 25);
  for (int x = 0; x < 159; ++x) EXPECT_NE(p.at(x, 31), kNavy) << x;
}

TEST_F(Widgets, BubblePlacement) {
  // 5 - 20 - 15 would be -30, so the bubble is held at row 0. From 100 there is room and y becomes
  // 65.
  const GdiPoint top = grBubbleCorner(50, 5, 20, 15, 300);
  EXPECT_EQ(top.y, 0);
  EXPECT_EQ(top.x, 50);
  const GdiPoint above = grBubbleCorner(50, 100, 20, 15, 300);
  EXPECT_EQ(above.y, 65);
  // The last argument is the largest left edge allowed: 310 comes back to 300, while 299 is kept.
  EXPECT_EQ(grBubbleCorner(310, 100, 20, 15, 300).x, 300);
  EXPECT_EQ(grBubbleCorner(299, 100, 20, 15, 300).x, 299);
  // Drawn near the top, the text stands at the top edge and the panel above it.
  Picture p(200, 100, kMagenta);
  std::unique_ptr<GrInfoBubble> b(createGrToolInfoBubble("Reg 12", 5, t(), p.get()));
  ASSERT_TRUE(b);
  EXPECT_EQ(p->CurrentFont(), nullptr) << "the bubble's font does not stay behind";
  b->Draw(p.get(), 20, 3);
  EXPECT_NE(p.at(20, 0), kMagenta);
  EXPECT_NE(p.at(20 + b->GetWidth() - 1, b->GetHeight() - 1), kMagenta);
  // With the anchor at row 3 the bubble is pushed down to the top edge, and this row a little
  // below it must stay untouched.
  EXPECT_EQ(p.at(20, b->GetHeight() + 10 + 1), kMagenta);
  // Beyond the largest left edge the text ends at the drawing area's right.
  Picture q(300, 100, kMagenta);
  b->Draw(q.get(), 150, 80);
  // The limit is the tools' drawing area plus 10 and not the picture's width, so the anchor at 150
  // is moved left although the 300 pixels would have room.
  const int right = t()->GetWidth() + 10;
  EXPECT_NE(q.at(right - 3, 50), kMagenta);
  EXPECT_EQ(q.at(right + 1, 50), kMagenta);
}

// The box of the pixels that are not magenta, or an empty box.
GdiRect inkBox(Picture& p, int w, int h) {
  // The box starts inside out, so the first ink pixel sets all four sides. Without ink it keeps
  // right and bottom at -1, which callers can test.
  GdiRect r{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (p.at(x, y) != kMagenta) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        // The + 1 makes right and bottom exclusive: a single pixel at (5, 7) gives {5, 7, 6, 8},
        // and right minus left is the width.
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  return r;
}

TEST_F(Widgets, ArrowPlacementBySide) {
  const GrArrowDims d = grArrowDims(t(), 1500);
  for (int dir = 0; dir < 4; ++dir)
    for (int side : {0, 1}) {
      std::unique_ptr<GrArrow> a(createGrArrow("", true, dir, 1, false, t(), 1500));
      const int w = a->GetWidth(), h = a->GetHeight();
      // Directions 0 and 1 lie flat, 2 and 3 stand, which swaps the length and the breadth. The
      // empty label adds no size of its own but still leaves its gap in the length.
      if (dir < 2) {
        EXPECT_EQ(w, d.gap + d.fl);
        EXPECT_EQ(h, d.aw);
      } else {
        EXPECT_EQ(w, d.aw);
        EXPECT_EQ(h, d.gap + d.fl);
      }
      Picture p(200, 200, kMagenta);
      a->Draw(p.get(), 100, 100, side);
      const GdiRect box = inkBox(p, 200, 200);
      GdiRect want;
      if (dir < 2)
        want = {side == 0 ? 100 - w : 100, 100 - h / 2, 0, 0};
      else
        want = {100 - w / 2, side == 0 ? 100 - h : 100, 0, 0};
      // Side 0 puts the arrow left of the anchor or above it, side 1 right of it or below it,
      // centred across its direction. Right and bottom follow from the size in either case.
      want.right = want.left + w;
      want.bottom = want.top + h;
      // The ink may be smaller than the expected box but may not leave it, since the label's gap
      // stays empty.
      EXPECT_GE(box.left, want.left) << dir << " " << side;
      EXPECT_GE(box.top, want.top) << dir << " " << side;
      EXPECT_LE(box.right, want.right) << dir << " " << side;
      EXPECT_LE(box.bottom, want.bottom) << dir << " " << side;
      // The empty label leaves the gap on its side at the tip.
      // (The very tip may be a pixel short.)
      const int tipEdge[4] = {box.left - want.left, want.right - box.right, box.top - want.top,
                              want.bottom - box.bottom};
      // The direction picks the side where the tip points: 0 left, 1 right, 2 top, 3 bottom. With
      // the label at the tip, the ink stops short of the box by the gap there.
      EXPECT_NEAR(tipEdge[dir], d.gap, 1) << dir << " " << side;
    }
}

TEST_F(Widgets, ArrowStyles) {
  // The arrow points up, its label is at the tail, and side 0 places it above the anchor at (100,
  // 150). The checks below measure upwards from that point.
  auto picture = [&](int style, bool headOnly, const char* label) {
    auto p = std::make_unique<Picture>(200, 200, kMagenta);
    std::unique_ptr<GrArrow> a(createGrArrow(label, false, 2, style, headOnly, t(), 1500));
    a->Draw(p->get(), 100, 150, 0);
    return p;
  };
  auto same = [](Picture& a, Picture& b) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (a.at(x, y) != b.at(x, y)) return false;
    return true;
  };
  const GrArrowDims d = grArrowDims(t(), 1500);
  // Style 7 is the grey arrow of style 2; the label is bold for 7, plain for 2.
  auto s7 = picture(7, false, ""), s2 = picture(2, false, "");
  // With an empty label only the arrow is drawn, so the differing label fonts of the two styles
  // cannot affect the comparison.
  EXPECT_TRUE(same(*s7, *s2));
  std::unique_ptr<GrArrow> l7(createGrArrow("Flow", false, 0, 7, false, t(), 1500));
  std::unique_ptr<GrArrow> l2(createGrArrow("Flow", false, 0, 2, false, t(), 1500));
  std::unique_ptr<GrArrow> l0(createGrArrow("Flow", false, 0, 0, false, t(), 1500));
  EXPECT_EQ(l7->GetWidth(), l0->GetWidth());
  EXPECT_LE(l2->GetWidth(), l7->GetWidth());
  // Up arrow anchored at (100, 150) on side 0, label below: the shaft ends gap above the anchor.
  const int shaftY = 150 - d.gap - d.sl / 2;
  EXPECT_EQ(s2->at(100, shaftY), g_stdPalette[2].toColorRef());
  // headOnly keeps the banded arrows whole.
  for (int style : {5, 6}) {
    auto whole = picture(style, false, ""), head = picture(style, true, "");
    EXPECT_TRUE(same(*whole, *head)) << style;
    EXPECT_EQ(whole->at(100, 150 - d.gap - d.sl), g_stdPalette[1].toColorRef()) << "white band first";
  }
  auto redHead = picture(0, true, "");
  // For a plain style headOnly leaves just the head, so the ink is as high as hl, give or take a
  // smoothed pixel.
  EXPECT_NEAR(inkBox(*redHead, 200, 200).bottom - inkBox(*redHead, 200, 200).top, d.hl, 1);
}

TEST_F(Widgets, PartsAreSharedPerUnit) {
  auto other = toolsOfUnit(700);
  std::unique_ptr<GrLED> a(createGrLED("a", t())), b(createGrLED("b", t()));
  EXPECT_EQ(grSharedParts(a.get()), grSharedParts(b.get()));
  std::unique_ptr<GrLED> c(createGrLED("c", other.get()));
  EXPECT_NE(grSharedParts(c.get()), grSharedParts(a.get()));
  std::unique_ptr<GrLED> d(createGrLED("d", t()));
  // The cache keeps one unit at a time: c at 700 took the place of the parts for 1000, so d gets a
  // new set although a and b still use the old one. Those two must stay alive for the comparison,
  // or the new set could land at the old address.
  EXPECT_NE(grSharedParts(d.get()), grSharedParts(a.get())) << "the first unit's parts were replaced";
  EXPECT_EQ(grSharedParts(a.get()), grSharedParts(b.get()));
  Picture p(300, 60, kMagenta);
  // Replacing the cached parts must not free what living widgets hold, so a widget from before the
  // change still has to draw.
  a->Draw(p.get(), 0, 0, 1, true, true);  // the first widgets keep theirs
  EXPECT_NE(p.at(185, 21), kMagenta);

  std::unique_ptr<GrNumeric> n1(createGrNumeric("", "x", t())), n2(createGrNumeric("", "y", t()));
  EXPECT_EQ(grSharedParts(n1.get()), grSharedParts(n2.get()));
  std::unique_ptr<GrNumeric> n3(createGrNumeric("", "z", other.get()));
  // Another unit gives other parts here too; the pairs that follow check sharing within one unit
  // for the remaining widgets.
  EXPECT_NE(grSharedParts(n3.get()), grSharedParts(n1.get()));
  std::unique_ptr<GrBarGraph> g1(createGrBarGraph("", "", "", "", t())), g2(createGrBarGraph("", "", "", "", t()));
  EXPECT_EQ(grSharedParts(g1.get()), grSharedParts(g2.get()));
  std::unique_ptr<GrQVBarGraph> q1(createGrQVBarGraph("", "", "", t())), q2(createGrQVBarGraph("", "", "", t()));
  EXPECT_EQ(grSharedParts(q1.get()), grSharedParts(q2.get()));
  std::unique_ptr<GrQVSmallBarGraph> s1(createGrQVSmallBarGraph("", t())), s2(createGrQVSmallBarGraph("", t()));
  EXPECT_EQ(grSharedParts(s1.get()), grSharedParts(s2.get()));
  std::unique_ptr<GrQVLED> v1(createGrQVLED("", t())), v2(createGrQVLED("", t()));
  EXPECT_EQ(grSharedParts(v1.get()), grSharedParts(v2.get()));
  std::unique_ptr<GrLink> k1(createGrLink("", 5, "a", t())), k2(createGrLink("", 5, "b", t()));
  EXPECT_EQ(grSharedParts(k1.get()), grSharedParts(k2.get()));
}

TEST_F(Widgets, ArrowSetsByUnitAndSize) {
  auto other = toolsOfUnit(700);
  std::unique_ptr<GrArrow> a(createGrArrow("a", true, 0, 0, false, t(), 1500));
  // Label, label position, direction, style and headOnly all differ from the first arrow, yet the
  // set is the same: it depends on the unit and the size alone.
  std::unique_ptr<GrArrow> b(createGrArrow("b", false, 3, 1, true, t(), 1500));
  EXPECT_EQ(grSharedParts(a.get()), grSharedParts(b.get()));
  std::unique_ptr<GrArrow> c(createGrArrow("c", true, 0, 0, false, t(), 2000));
  EXPECT_NE(grSharedParts(c.get()), grSharedParts(a.get()));
  std::unique_ptr<GrArrow> d(createGrArrow("d", true, 0, 0, false, other.get(), 2000));
  // The comparison is with c, which has the same size of 2000, so the unit is the only difference.
  EXPECT_NE(grSharedParts(d.get()), grSharedParts(c.get()));
  Picture p(200, 200, kMagenta);
  a->Draw(p.get(), 150, 100, 0);
  // The first arrow still draws after two other sets were made. A right edge of -1 would mean that
  // there was no ink at all.
  EXPECT_NE(inkBox(p, 200, 200).right, -1);
}

}  // namespace
