/*
 * Checks text, tooltip and graph placeholders at two levels: the widgets, which measure and draw
 * themselves, and the items, which wrap them with a kind, mouse input and resizing. Tools of a
 * chosen unit come first, because fonts and minimum sizes follow from the unit; widgets and items
 * are then made from them and drawn into a picture whose single pixels are read back. Expected
 * pixel numbers therefore hold only for the unit each test asks for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Graphics/items/grgraph.h"
#include "Graphics/items/grtext.h"
#include "Graphics/items/grtext_impl.h"
#include "Graphics/grtextitems.h"
#include "item_fixture.h"
#include "picture.h"

namespace {

// A grey that differs from the white frame, the navy tooltip and the selection colour, so a pixel
// still showing it was not painted.
constexpr ColorRef kGround = 0xC0C0C0;

TEST(TextItems, KindIsSevenPlusTheStyle) {
  auto tools = toolsOfUnit(1000);
  for (int style : {0, 1, 2}) {
    std::unique_ptr<GrItem> item(createGrItemText(tools.get(), "Times New Roman", 0, "Hall", style, false));
    ASSERT_TRUE(item);
    // Kinds 12 to 14 are taken by the graph, the tooltip and the arrow below. A text style of 5
    // would give 7 + 5 = 12 by this formula and collide with the graph.
    EXPECT_EQ(item->GetKind(), 7 + style);
  }
  std::unique_ptr<GrItem> graph(createGrItemGraph(tools.get(), 10, 10));
  std::unique_ptr<GrItem> arrow(createGrItemArrow(tools.get(), "In", true, 1, 0, false));
  std::unique_ptr<GrItem> tip(createGrItemQVToolTip(tools.get(), "Supply 21.5"));
  EXPECT_EQ(graph->GetKind(), 12);
  EXPECT_EQ(arrow->GetKind(), 14);
  EXPECT_EQ(tip->GetKind(), 13);
  // None of them takes input.
  EXPECT_FALSE(arrow->OnMouseDown(1, 1, 0));
  EXPECT_FALSE(tip->OnChar('\r'));
}

TEST(TextItems, AnEmptyTextIsFiftyByFifteen) {
  auto tools = toolsOfUnit(1000);
  std::unique_ptr<GrItem> item(createGrItemText(tools.get(), "Times New Roman", 0, "", 0, false));
  EXPECT_EQ(item->GetWidth(), 50);
  EXPECT_EQ(item->GetHeight(), 15);
}

TEST(TextWidget, StyleFontsAtSmallFontTen) {
  auto tools = toolsOfUnit(333);
  // The expected heights depend on this 10: style 1 is half as large again, 15, and bold. If the
  // unit's small font changes, the table has to change with it.
  ASSERT_EQ(tools->GetSmallFontHeight(), 10);
  struct Want {
    int style, height, weight;
    // Style 9 expects the same font as style 2, so a number outside the known styles still gets a
    // usable font. For both, the requested face gives way to Small Fonts.
    const char* face;
  } wants[] = {{0, 10, 0, "Times New Roman"},
               {1, 15, 700, "Times New Roman"},
               {2, 6, 0, "Small Fonts"},
               {9, 6, 0, "Small Fonts"}};
  for (const Want& w : wants) {
    std::unique_ptr<GrText> text(createGrText("Times New Roman", 0, "Pump 1", tools.get(), w.style, true));
    const GdiFontSpec& spec = static_cast<GrTextImpl*>(text.get())->Font()->spec();
    EXPECT_EQ(spec.height, w.height) << w.style;
    EXPECT_EQ(spec.weight, w.weight) << w.style;
    EXPECT_EQ(spec.face, w.face) << w.style;
    EXPECT_EQ(spec.escapement, 0);
  }
}

TEST(TextWidget, MeasuredWithItsFont) {
  auto tools = toolsOfUnit(1000);
  std::unique_ptr<GrText> text(createGrText("Times New Roman", 0, "Boiler house", tools.get(), 1, false));
  GdiDC* mem = tools->GetMemDC();
  // The widget's font does not stay behind in the tools' context.
  EXPECT_NE(mem->CurrentFont(), static_cast<GrTextImpl*>(text.get())->Font());
  // The guard is declared after the text, so it is destroyed first, while the widget's font still
  // exists.
  DCStateGuard guard(mem);
  mem->Select(static_cast<GrTextImpl*>(text.get())->Font());
  const GdiPoint e = mem->TextExtent("Boiler house");
  EXPECT_EQ(text->GetWidth(), e.x);
  EXPECT_EQ(text->GetHeight(), e.y);
}

// What is left of the text box at (20, 20): the frame's colour two pixels out.
ColorRef frameColour(bool framed, bool selected) {
  auto tools = toolsOfUnit(1000);
  std::unique_ptr<GrText> text(createGrText("Times New Roman", 0, "Valve", tools.get(), 0, framed));
  Picture pic(200, 100, kGround);
  text->Draw(pic.get(), 20, 20, false, selected);
  // x 18 is two pixels left of the text's left edge at 20, and half the height keeps the sample
  // away from the frame's corners.
  return pic.at(18, 20 + text->GetHeight() / 2);
}

TEST(TextWidget, SelectionReplacesTheFrame) {
  EXPECT_EQ(frameColour(true, false), 0xFFFFFFu);
  EXPECT_EQ(frameColour(false, false), kGround);
  auto tools = toolsOfUnit(1000);
  const ColorRef selection = tools->GetSelectionPen()->color;
  // Selection wins whether or not there is a frame, so the two are never told apart while
  // selected. The tools made here only supply the pen's colour; frameColour() makes its own.
  EXPECT_EQ(frameColour(true, true), selection);
  EXPECT_EQ(frameColour(false, true), selection);
}

TEST(TextWidget, KeepsItsOwnCopyOfTheText) {
  auto tools = toolsOfUnit(1000);
  char buffer[32];
  std::strcpy(buffer, "Chiller");
  std::unique_ptr<GrText> text(createGrText("Times New Roman", 0, buffer, tools.get(), 0, false));
  Picture before(200, 60, kGround), after(200, 60, kGround);
  text->Draw(before.get(), 5, 5, false, false);
  // The new text fits the 32 bytes with its terminator and is longer than the old one, so a widget
  // that had kept the pointer would draw a visibly different second picture.
  std::strcpy(buffer, "XXXXXXXXXXXXXXXXXXXXXXXX");
  text->Draw(after.get(), 5, 5, false, false);
  EXPECT_TRUE(*before.get()->Pixels() == *after.get()->Pixels());
}

// The text of 100x16 grows by the margin of 10 on each side in width, 120, and by one margin plus
// the pointer's 15 in height, 16 + 10 + 15 = 41. Pointing down, the tip is 3 above the bottom, at
// 38, and its base 15 higher, at 23, reaching 15 to either side of x 15.
TEST(ToolTip, ShapeOfAOneLineText) {
  const GrToolTipShape down = grToolTipShape(100, 16, 10, 15, 15, true);
  EXPECT_EQ(down.width, 120);
  EXPECT_EQ(down.height, 41);
  EXPECT_EQ(down.pointer[0].x, 15);
  EXPECT_EQ(down.pointer[0].y, 38);
  EXPECT_EQ(down.pointer[1].x, 0);
  EXPECT_EQ(down.pointer[1].y, 23);
  EXPECT_EQ(down.pointer[2].x, 30);
  EXPECT_EQ(down.pointer[2].y, 23);
  EXPECT_EQ(down.textBox, (GdiRect{5, 5, 115, 21}));
  const GrToolTipShape up = grToolTipShape(100, 16, 10, 15, 15, false);
  EXPECT_EQ(up.width, 120);
  EXPECT_EQ(up.height, 41);
  EXPECT_EQ(up.pointer[0].y, 0);
  // Pointing up, the tip is at row 0 and the base corners swap, right before left. The text box
  // stays where it was, so the text does not move when the direction changes.
  EXPECT_EQ(up.pointer[1].x, 30);
  EXPECT_EQ(up.pointer[1].y, 15);
  EXPECT_EQ(up.pointer[2].x, 0);
  EXPECT_EQ(up.textBox, down.textBox);
}

TEST(ToolTip, WidgetAtUnitThousand) {
  auto tools = toolsOfUnit(1000);
  Picture measure(10, 10);
  std::unique_ptr<GrToolTip> tip(createGrToolTip("Supply 21.5 degC", true, tools.get(), measure.get()));
  auto* impl = static_cast<GrToolTipImpl*>(tip.get());
  EXPECT_EQ(impl->Font()->spec().height, 30);
  EXPECT_EQ(impl->Font()->spec().weight, 700);
  EXPECT_EQ(impl->Font()->spec().face, "Arial");
  GdiPoint e;
  {
    // The inner block ends the guard before the tooltip and its font are destroyed at the end of
    // the test.
    DCStateGuard guard(measure.get());
    measure->Select(impl->Font());
    e = measure->TextExtent("Supply 21.5 degC");
  }
  // The same sums as for the bare shape: twice the margin of 10 in width, and 10 + 15 in height.
  EXPECT_EQ(tip->GetWidth(), e.x + 20);
  EXPECT_EQ(tip->GetHeight(), e.y + 25);
  EXPECT_EQ(impl->Shape().pointer[0].x, 15);
  EXPECT_EQ(impl->Shape().pointer[0].y, tip->GetHeight() - 3);
  auto small = toolsOfUnit(200);
  std::unique_ptr<GrToolTip> tiny(createGrToolTip("x", false, small.get(), measure.get()));
  EXPECT_EQ(static_cast<GrToolTipImpl*>(tiny.get())->Font()->spec().face, "Small Fonts");
}

TEST(ToolTip, ItemDrawsUpForFocusAndDownOtherwise) {
  auto tools = toolsOfUnit(1000);
  std::unique_ptr<GrItem> item(createGrItemQVToolTip(tools.get(), "Return 35.0"));
  ASSERT_TRUE(item);
  const int w = item->GetWidth(), h = item->GetHeight();
  Picture up(w + 20, h + 20, kGround), down(w + 20, h + 20, kGround);
  item->Draw(up.get(), 10, 10, true, false);
  item->Draw(down.get(), 10, 10, false, false);
  const ColorRef navy = rgbRef(8, 8, 128);
  // The down pointer's tip is in the bottom band, 3 pixels above the bottom.
  EXPECT_EQ(down.at(10 + 15, 10 + h - 5), navy);
  EXPECT_EQ(up.at(10 + 15, 10 + h - 5), kGround);
  // The body spans the top band in both.
  EXPECT_EQ(up.at(10 + w / 2, 10 + 2), navy);
  EXPECT_EQ(down.at(10 + w / 2, 10 + 2), navy);
}

TEST(GraphPlaceholder, MinimumFollowsTheScale) {
  auto tools = toolsOfUnit(1000);
  const int s = grGraphStep(tools.get());
  EXPECT_EQ(s, 14);  // (P(8000) + 5) / 6 with P(8000) = 80
  // A wanted size below the minimum of 45 by 20 steps is raised to it, here 630x280. Zero and
  // negative sizes need no separate treatment by the caller.
  for (int wanted : {0, -5, 100}) {
    std::unique_ptr<GrGraph> g(createGrGraph(wanted, wanted, tools.get()));
    EXPECT_EQ(g->GetWidth(), 45 * s);
    EXPECT_EQ(g->GetHeight(), 20 * s);
  }
  std::unique_ptr<GrGraph> big(createGrGraph(700, 300, tools.get()));
  EXPECT_EQ(big->GetWidth(), 700);
  EXPECT_EQ(big->GetHeight(), 300);
  auto tiny = toolsOfUnit(5);
  // 8000 * 5 + 50000 is below 100000 and so gives 0 pixels, and (0 + 5) / 6 is 0 as well. The size
  // of 45x20 shows that the step is kept at 1 or more.
  ASSERT_EQ(tiny->ToPixelsX(8000), 0);
  std::unique_ptr<GrGraph> least(createGrGraph(0, 0, tiny.get()));
  EXPECT_EQ(least->GetWidth(), 45);
  EXPECT_EQ(least->GetHeight(), 20);
}

TEST(GraphPlaceholder, HandleReachesTwoPixelsPastTheCorner) {
  auto tools = toolsOfUnit(1000);
  const int s = grGraphStep(tools.get());
  std::unique_ptr<GrGraph> g(createGrGraph(700, 300, tools.get()));
  // The handle is two steps of 14 pixels: it starts at 672, 272 and ends with 701, 301. The
  // overhang lets a press just past the corner still take hold.
  EXPECT_TRUE(g->HitResize(700 - 2 * s, 300 - 2 * s));
  EXPECT_TRUE(g->HitResize(701, 301));
  EXPECT_FALSE(g->HitResize(702, 301));
  EXPECT_FALSE(g->HitResize(701, 302));
  EXPECT_FALSE(g->HitResize(700 - 2 * s - 1, 290));
}

TEST(GraphPlaceholder, PictureIsTheImageWithAxesAndCurve) {
  auto tools = toolsOfUnit(1000);
  std::unique_ptr<GrGraph> g(createGrGraph(700, 300, tools.get()));
  Picture pic(720, 320, kGround);
  g->Draw(pic.get(), 10, 10, 0, "", false, false);
  const ColorRef axis = rgbRef(128, 128, 192);
  EXPECT_EQ(pic.at(10 + 350, 10 + 100), 0xFFFFFFu);    // inside, away from the lines
  EXPECT_EQ(pic.at(10 + 2, 10 + 150), axis);           // the left axis, 14 pixels wide
  EXPECT_EQ(pic.at(10 + 350, 10 + 300 - 2), axis);     // the bottom axis
  EXPECT_EQ(pic.at(10 + 700 + 1, 10 + 150), kGround);  // nothing beyond when not selected
  g->Draw(pic.get(), 10, 10, 0, "", false, true);
  EXPECT_EQ(pic.at(10 + 700 + 1, 10 + 150), rgbRef(255, 8, 8));
}

TEST(GraphItem, DragResizesFromTheHandleOnly) {
  auto tools = toolsOfUnit(1000);
  std::unique_ptr<GrItem> item(createGrItemGraph(tools.get(), 700, 300));
  EXPECT_FALSE(item->OnMouseDown(10, 10, 0));
  EXPECT_FALSE(item->OnMouseDown(702, 302, 0));
  ASSERT_TRUE(item->OnMouseDown(699, 299, 0));
  // The pointer's position becomes the size directly, without the distance between the press at
  // 699 and the edge at 700.
  item->OnMouseMove(800, 450);
  item->OnMouseUp(800, 450);
  EXPECT_EQ(item->GetWidth(), 800);
  EXPECT_EQ(item->GetHeight(), 450);
  // This move comes after the release and still resizes. The item does not check for a held
  // button, so the caller decides which moves reach it.
  item->OnMouseMove(3, 3);  // below the minimum
  EXPECT_EQ(item->GetWidth(), 630);
  EXPECT_EQ(item->GetHeight(), 280);
  item->SetTools(tools.get());  // back to the size it was made with
  EXPECT_EQ(item->GetWidth(), 700);
  EXPECT_EQ(item->GetHeight(), 300);
}

}  // namespace
