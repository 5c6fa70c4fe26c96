// Connections drawn on a bitmap: the route in the pen of its kind, the
// arrow head at the input, the manual pull-back without a head, and the
// pick-map wire in its own colour.
#include <gtest/gtest.h>

#include <memory>

#include "Graphics/sizedtools.h"
#include "editor/ui/connectiongraphics.h"
#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdiobjects.h"
#include "platform/ui/uiwindow.h"

namespace {

// The canvas at zoom 100: 800 pixels per 100000 design units.
SizedDrawingTools* canvasTools() {
  platform::ui::ensureApplication();
  return createSizedDrawingToolsScaled(nullptr, 400, 200, 1.0);
}

struct Canvas {
  std::unique_ptr<SizedDrawingTools> tools{canvasTools()};
  std::unique_ptr<ConnectionGraphics> cg{newConnectionGraphics(tools.get())};
  std::unique_ptr<GdiDC> dc{GdiDC::createMemoryDC(nullptr)};
  GdiBitmap* bmp = gdiCreateBitmap(400, 200, GdiFormat::Rgb32);
  Canvas() {
    dc->Select(bmp);
    GdiBrush* white = static_cast<GdiBrush*>(gdiStockObject(GdiStock::WhiteBrush));
    dc->FillRect(GdiRect{0, 0, 400, 200}, white);
  }
  ~Canvas() {
    dc.reset();
    gdiDeleteObject(bmp);
  }
  bool painted(int x, int y) { return dc->GetPixel(x, y) != 0xFFFFFF; }
};

TEST(ConnectionGraphics, WireAndHeadOfAFacingPair) {
  Canvas c;
  ASSERT_NE(c.cg, nullptr);
  c.cg->DrawConnection(c.dc.get(), true, {2, 20, 50}, {1, 300, 120}, false, true, false);
  EXPECT_TRUE(c.painted(40, 50));    // first run
  EXPECT_TRUE(c.painted(160, 90));   // middle run at x (20 + 300) / 2
  EXPECT_TRUE(c.painted(250, 120));  // last run
  EXPECT_FALSE(c.painted(100, 120));
  EXPECT_EQ(c.dc->GetPixel(40, 50), c.tools->GetBlueGreyPen()->color);
}

TEST(ConnectionGraphics, ManualTargetStopsShortWithoutHead) {
  Canvas plain, manual;
  plain.cg->DrawConnection(plain.dc.get(), false, {2, 20, 50}, {1, 300, 50}, true, true, false);
  manual.cg->DrawConnection(manual.dc.get(), false, {2, 20, 50}, {1, 300, 50}, true, true, true);
  const int t = manual.tools->ToPixelsX(1000);
  EXPECT_EQ(t, 8);
  ASSERT_GT(t, 2);
  EXPECT_TRUE(plain.painted(299 - 1, 50));
  EXPECT_FALSE(manual.painted(300 - t + 2, 50));
  EXPECT_TRUE(manual.painted(300 - t - 2, 50));
  // No head: nothing between the pulled-back end and past the pin, where
  // the plain wire has its line and head.
  auto paintedNearPin = [&](Canvas& c) {
    int n = 0;
    for (int y = 40; y <= 60; ++y) {
      for (int x = 300 - t + 1; x <= 320; ++x) n += c.painted(x, y) ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(paintedNearPin(manual), 0);
  EXPECT_GT(paintedNearPin(plain), t);
}

TEST(ConnectionGraphics, PickWireInItsColourAndQuestionsAtThisScale) {
  Canvas c;
  c.cg->DrawWire(c.dc.get(), {2, 0, 100}, {1, 200, 100}, 0x000321);
  EXPECT_EQ(c.dc->GetPixel(100, 100), 0x000321u);
  const int L = c.tools->GetFontHeight() / 2;
  EXPECT_EQ(c.cg->RouteOffset({2, 0, 0}, {2, 100, 0}, 2), 100 + L);
  EXPECT_EQ(c.cg->HitTest({2, 0, 0}, {1, 100, 0}, 10, 0), 2);
  EXPECT_EQ(c.cg->HitTest({2, 0, 0}, {1, 100, 0}, 90, 0), 3);
}

}  // namespace
