// Pictures of the pre-rendered widgets for a person to look at, written
// into the build folder: every widget plain, focused and selected at two
// units; the lamps in their three states; a hovered link with a long
// wrapped text; the arrows; the information bubbles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/grbubble.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "item_fixture.h"
#include "picture.h"

namespace {

// A light page colour, distinct from the grey, red and navy of the widgets, so their outlines
// stand out.
constexpr ColorRef kWidgetPage = rgbRef(224, 232, 240);
constexpr int kWidgetGap = 12;

// One widget and how to draw it focused and selected.
struct Shown {
  // The vector's element owns the widget while the draw function holds a plain pointer to the same
  // object. Growing the vector moves the owner but not the object, so the pointer stays good as
  // long as the widget lives.
  std::unique_ptr<GrObject> widget;
  std::function<void(GdiDC*, int, int, bool, bool)> draw;
};

// The base class has no common Draw(): the widgets take different values and texts. Each lambda
// fixes those, leaving position, focus and selection to the caller.
std::vector<Shown> everyWidget(SizedDrawingTools* t) {
  std::vector<Shown> v;
  auto* bar = createGrBarGraph("Pressure", "kPa", "0.0", "100.0", t);
  v.push_back({std::unique_ptr<GrObject>(bar), [bar](GdiDC* d, int x, int y, bool f, bool s) {
                 // The bar's fraction and the printed value are separate arguments, so the caller
                 // has to keep them in agreement, here 0.4 and "40.0".
                 bar->Draw(d, x, y, 0.4f, "40.0", f, s);
               }});
  auto* qv = createGrQVBarGraph("kPa", "0.0", "100.0", t);
  v.push_back({std::unique_ptr<GrObject>(qv), [qv](GdiDC* d, int x, int y, bool f, bool s) {
                 qv->Draw(d, x, y, 0.7f, "70.0", f, s);
               }});
  auto* small = createGrQVSmallBarGraph("kPa", t);
  v.push_back({std::unique_ptr<GrObject>(small), [small](GdiDC* d, int x, int y, bool f, bool s) {
                 small->Draw(d, x, y, 0.7f, "70.0", f, s);
               }});
  auto* led = createGrLED("Pump", t);
  v.push_back({std::unique_ptr<GrObject>(led),
               [led](GdiDC* d, int x, int y, bool f, bool s) { led->Draw(d, x, y, 1, f, s); }});
  auto* qled = createGrQVLED("Fan", t);
  v.push_back({std::unique_ptr<GrObject>(qled),
               [qled](GdiDC* d, int x, int y, bool f, bool s) { qled->Draw(d, x, y, 1, f, s); }});
  auto* link = createGrLink("", 5, "Boiler room", t);
  v.push_back({std::unique_ptr<GrObject>(link),
               [link](GdiDC* d, int x, int y, bool f, bool s) { link->Draw(d, x, y, f, s); }});
  auto* num = createGrNumeric("degC", "Supply", t);
  v.push_back({std::unique_ptr<GrObject>(num), [num](GdiDC* d, int x, int y, bool f, bool s) {
                 num->Draw(d, x, y, 0, "21.5", f, s);
               }});
  return v;
}

TEST(WidgetPictures, GalleryAtTwoUnits) {
  for (int unit : {700, 1000}) {
    auto tools = toolsOfUnit(unit);
    std::vector<Shown> all = everyWidget(tools.get());
    int cellW = 0, height = kWidgetGap;
    // A first pass finds the widest widget and the total height, because the picture's size has to
    // be known before anything is drawn.
    for (Shown& s : all) {
      ASSERT_TRUE(s.widget);
      cellW = std::max(cellW, s.widget->GetWidth() + 2 * kWidgetGap);
      height += s.widget->GetHeight() + kWidgetGap;
    }
    Picture pic(kWidgetGap + 3 * cellW, height, kWidgetPage);
    int y = kWidgetGap;
    for (Shown& s : all) {
      // Column 0 is plain, 1 focused and 2 selected. Cells are two gaps wider than the widest
      // widget, which leaves room for the selection frame outside a widget's own size.
      for (int c = 0; c < 3; ++c) s.draw(pic.get(), kWidgetGap + c * cellW, y, c == 1, c == 2);
      y += s.widget->GetHeight() + kWidgetGap;
    }
    pic.save("graphics_widgets_" + std::to_string(unit));
  }
}

TEST(WidgetPictures, LampsInTheirThreeStates) {
  auto tools = toolsOfUnit(1000);
  std::unique_ptr<GrLED> led(createGrLED("Pump", tools.get()));
  std::unique_ptr<GrQVLED> small(createGrQVLED("", tools.get()));
  Picture pic(3 * (led->GetWidth() + kWidgetGap) + kWidgetGap, led->GetHeight() + small->GetHeight() + 3 * kWidgetGap, kWidgetPage);
  // The grey state belongs to the exact value -1e37f; 0 is off and 1 is on.
  const float values[] = {-1e37f, 0, 1};
  for (int i = 0; i < 3; ++i) {
    const int x = kWidgetGap + i * (led->GetWidth() + kWidgetGap);
    led->Draw(pic.get(), x, kWidgetGap, values[i], false, false);
    small->Draw(pic.get(), x, 2 * kWidgetGap + led->GetHeight(), values[i], false, false);
  }
  pic.save("graphics_lamps");
}

TEST(WidgetPictures, HoveredLinkWithALongText) {
  auto tools = toolsOfUnit(700);
  std::unique_ptr<GrLink> link(
      createGrLink("", 8, "Boiler room and the heating circuits of the east wing", tools.get()));
  Picture pic(link->GetWidth() + 2 * kWidgetGap, link->GetHeight() + 2 * kWidgetGap, kWidgetPage);
  // The link has to be drawn once before UpdateHover(), since until then no point counts as being
  // on its text. The second draw then paints the hovered look over the first.
  link->Draw(pic.get(), kWidgetGap, kWidgetGap, false, false);
  link->UpdateHover(link->GetWidth() / 2, link->GetHeight() / 2);
  link->Draw(pic.get(), kWidgetGap, kWidgetGap, false, false);
  pic.save("graphics_link_hovered");
}

TEST(WidgetPictures, Arrows) {
  auto tools = toolsOfUnit(2500);
  // Rows: styles 0..6; columns: 4 directions x atTip x headOnly; each drawn
  // after its anchor in a cell as large as the largest arrow.
  std::vector<std::unique_ptr<GrArrow>> arrows;
  int cell = 0;
  for (int style = 0; style < 7; ++style)
    for (int c = 0; c < 16; ++c) {
      // The low bits of c choose headOnly and atTip and the rest the direction. For c = 13 that is
      // direction 3, label not at the tip, head only.
      arrows.emplace_back(createGrArrow("Flow", c & 2, c / 4, style, c & 1, tools.get(), 1500));
      ASSERT_TRUE(arrows.back());
      // Cells are square and take the larger of width and height, since vertical arrows swap the
      // two.
      cell = std::max({cell, arrows.back()->GetWidth() + kWidgetGap, arrows.back()->GetHeight() + kWidgetGap});
    }
  Picture pic(16 * cell, 7 * cell, kWidgetPage);
  for (size_t i = 0; i < arrows.size(); ++i) {
    // Arrows were added 16 to a style, so index 37 is row 2, column 5: style 2, direction 1, head
    // only.
    const int row = static_cast<int>(i / 16), col = static_cast<int>(i % 16);
    const bool vertical = col / 4 >= 2;
    // Side 1 draws to the right of the anchor, or below it for directions 2 and 3. The anchor is
    // therefore the middle of the cell's left edge or of its top edge.
    const int x = col * cell + (vertical ? cell / 2 : 0), y = row * cell + (vertical ? 0 : cell / 2);
    arrows[i]->Draw(pic.get(), x, y, 1);
  }
  pic.save("graphics_arrows");
}

TEST(WidgetPictures, Bubbles) {
  // A drawing area as wide as the picture, so the bubbles stay where anchored.
  toolsOfUnit(700);
  // The aspect equals the window's, so nothing is cut off at the sides, and the unit is 140 * 7.0
  // = 980.
  std::unique_ptr<SizedDrawingTools> tools(createSizedDrawingTools(nullptr, 1400, 140, 1400, 140, 7.0));
  ASSERT_TRUE(tools);
  Picture pic(1400, 140, kWidgetPage);
  int x = 30;
  for (int colour : {5, 8, 12}) {
    std::unique_ptr<GrInfoBubble> b(
        createGrToolInfoBubble("Register 4012: supply temperature of the east wing", colour, tools.get(), pic.get()));
    ASSERT_TRUE(b);
    // The bubble rises from its anchor, so y 120 near the bottom of the 140 rows leaves it room.
    b->Draw(pic.get(), x, 120);
    x += b->GetWidth() + 40;
  }
  pic.save("graphics_bubbles");
}

}  // namespace
