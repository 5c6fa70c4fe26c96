// Pictures of the page items for a person to look at, written into the
// build folder: every item kind at 0, 25 and 100 %, with an entry in
// progress, focused and selected; texts; tool tips; the chart placeholder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "Graphics/grpointitems.h"
#include "Graphics/grtextitems.h"
#include "item_fixture.h"
#include "picture.h"

namespace {

// Not white, so the area that Erase fills with the white brush stands out from the page.
constexpr ColorRef kPage = rgbRef(224, 232, 240);
constexpr int kGap = 16;

using Maker = std::function<GrPointItem*()>;

TEST(ItemPictures, EveryPointItemKind) {
  auto tools = toolsOfUnit(700);
  std::unique_ptr<GrItemFmt> fmt(createItemFmt("kPa", 1, 0, 100, nullptr));
  SizedDrawingTools* t = tools.get();
  GrItemFmt* f = fmt.get();
  // Each maker returns a raw pointer that items takes over. The owner is null, so the events of
  // these items have no receiver.
  const std::vector<Maker> makers = {
      [&] { return createGrItemBarGraph(t, "Pressure", f, 0, nullptr); },
      [&] { return createGrItemQVBarGraph(t, f, 0, nullptr); },
      [&] { return createGrItemQVBarGraphSmall(t, f, 0, nullptr); },
      [&] { return createGrItemLed(t, "Pump", f, 0, nullptr); },
      [&] { return createGrItemLedSmall(t, "Fan", f, 0, nullptr); },
      [&] { return createGrItemLink(t, "Boiler room", 0, nullptr); },
      [&] { return createGrItemNumeric(t, "Supply", f, 0, nullptr); },
  };
  // Columns: 0, 25 and 100 %, an entry in progress, focused, selected.
  const int columns = 6;
  // Declared after tools and fmt, so the items are destroyed first; they were built with pointers
  // to both.
  std::vector<std::unique_ptr<GrPointItem>> items;
  int cellW = 0, height = kGap;
  for (const Maker& m : makers) {
    items.emplace_back(m());
    ASSERT_TRUE(items.back());
    cellW = std::max(cellW, items.back()->GetWidth() + kGap);
    height += items.back()->GetHeight() + kGap;
  }
  // cellW and height already hold the gap after each item, so one more kGap makes the left and top
  // margins: the width is 16 + 6 * cellW.
  Picture pic(kGap + columns * cellW, height, kPage);
  int y = kGap;
  for (auto& item : items) {
    // Kinds 4 and 5 are the LEDs, which get states instead of a percentage: column 0 gets 0,
    // column 1 the missing value and the others 1.
    const bool led = item->GetKind() == 4 || item->GetKind() == 5;
    for (int c = 0; c < columns; ++c) {
      const float values[] = {0, 25, 100, 50, 50, 50};
      item->SetValue(led ? (c == 0 ? 0.0f : (c == 1 ? -1e37f : 1.0f)) : values[c]);
      if (c == 3) {
        // Typed after SetValue, so an item that takes typed numbers has the entry 42 open while
        // its value is 50.
        item->OnChar('4');
        item->OnChar('2');
      }
      const int x = kGap + c * cellW;
      item->Erase(pic.get(), x, y, static_cast<GdiBrush*>(gdiStockObject(GdiStock::WhiteBrush)));
      item->Draw(pic.get(), x, y, c == 4, c == 5);
      if (c == 3) item->OnChar('\0');  // cancels the entry
    }
    y += item->GetHeight() + kGap;
  }
  pic.save("graphics_point_items");
}

TEST(ItemPictures, TextsToolTipsAndPlaceholder) {
  auto tools = toolsOfUnit(700);
  SizedDrawingTools* t = tools.get();
  {
    // The block frees this picture's context and bitmap before the next one is made.
    Picture pic(720, 200, kPage);
    int x = kGap;
    for (int style : {0, 1, 2}) {
      int y = kGap;
      for (int mode = 0; mode < 3; ++mode) {  // page editor, viewer, selected in the editor
        std::unique_ptr<GrItem> item(createGrItemText(t, "Times New Roman", 0, "Heating circuit 2", style, mode == 1));
        ASSERT_TRUE(item);
        item->Draw(pic.get(), x, y, false, mode == 2);
        y += item->GetHeight() + kGap;
      }
      // The columns start at 16, 246 and 476, inside the 720 pixels of the picture.
      x += 230;
    }
    pic.save("graphics_text_items");
  }
  {
    Picture pic(640, 240, kPage);
    std::unique_ptr<GrItem> tip(createGrItemQVToolTip(t, "Supply temperature 21.5 degC"));
    std::unique_ptr<GrItem> arrow(createGrItemArrow(t, "Flow", true, 1, 0, false));
    ASSERT_TRUE(tip && arrow);
    // Draw takes the focus as an argument, so one item can be drawn with it and without it.
    tip->Draw(pic.get(), kGap, kGap, true, false);
    tip->Draw(pic.get(), kGap, 100, false, false);
    arrow->Draw(pic.get(), 200, 200, false, false);
    pic.save("graphics_tool_tips");
  }
  {
    Picture pic(1000, 280, kPage);
    std::unique_ptr<GrItem> plain(createGrItemGraph(t, 400, 200));
    // Zero for both sizes must still yield an item, as the check below demands.
    std::unique_ptr<GrItem> selected(createGrItemGraph(t, 0, 0));
    ASSERT_TRUE(plain && selected);
    plain->Draw(pic.get(), kGap, kGap, false, false);
    selected->Draw(pic.get(), 480, kGap, false, true);
    pic.save("graphics_graph_placeholder");
  }
}

}  // namespace
