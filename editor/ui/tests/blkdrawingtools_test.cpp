// Blocks put on a bitmap through a recording glyph drawer: the channel
// under an auto/manual marker, the selection frame and the hit area that
// leave out the lower strip of input and output glyphs, and what the
// context holds afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Graphics/sizedtools.h"
#include "editor/ui/blkdrawingtools.h"
#include "model/fncblkdef.h"
#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdiobjects.h"
#include "platform/ui/uiwindow.h"

namespace {

// Glyphs 40 x 30 pixels, glyph 47 (the I/O strip) 6 high.
struct RecordingGlyphs : GrBlkTools {
  struct Text {
    int type;
    std::string name;
    int channel;
  };
  std::vector<Text> texts;
  std::vector<int> modes;
  int GetBlkWidth(int) override { return 40; }
  int GetCellWidth() override { return 8; }
  int GetBlkHeight(int type) override { return type == 47 ? 6 : 30; }
  int GetCellHeight() override { return 10; }
  void DrawBlk(GdiDC*, int, int, int, int mode) override { modes.push_back(mode); }
  void DrawBlkText(GdiDC*, int, int, int type, const char* text, int channel) override {
    texts.push_back({type, text, channel});
  }
};

struct Surface {
  std::unique_ptr<SizedDrawingTools> tools;
  CountedPtr<RecordingGlyphs> glyphs{new RecordingGlyphs};
  std::unique_ptr<BlkDrawingTools> blk;
  std::unique_ptr<GdiDC> dc{GdiDC::createMemoryDC(nullptr)};
  GdiBitmap* bmp = gdiCreateBitmap(200, 200, GdiFormat::Rgb32);
  Surface() {
    platform::ui::ensureApplication();
    tools.reset(createSizedDrawingToolsScaled(nullptr, 200, 200, 1.0));
    blk.reset(newBlkDrawingToolsWith(tools.get(), CountedPtr<GrBlkTools>(glyphs)));
    dc->Select(bmp);
    dc->FillRect(GdiRect{0, 0, 200, 200}, static_cast<GdiBrush*>(gdiStockObject(GdiStock::WhiteBrush)));
  }
  ~Surface() {
    dc.reset();
    gdiDeleteObject(bmp);
  }
  bool painted(int x, int y) { return dc->GetPixel(x, y) != 0xFFFFFF; }
};

TEST(BlkDrawingTools, MarkerStatesThreeAndFourHideTheChannel) {
  Surface s;
  ASSERT_NE(s.blk, nullptr);
  for (int state = 0; state <= 4; ++state) s.blk->DrawBlock(s.dc.get(), 10, 10, BT_AI, "AI1", 3, false, state);
  ASSERT_EQ(s.glyphs->texts.size(), 5u);
  const int want[] = {3, 3, 3, -1, -1};
  for (int state = 0; state <= 4; ++state) {
    EXPECT_EQ(s.glyphs->texts[state].channel, want[state]) << state;
    EXPECT_EQ(s.glyphs->modes[state], state);
  }
  EXPECT_EQ(s.glyphs->texts[0].name, "AI1");
}

TEST(BlkDrawingTools, SelectionFrameOfAnInputLeavesOutTheStripAndStaysSelected) {
  Surface s;
  s.blk->DrawBlock(s.dc.get(), 50, 50, BT_AI, "AI1", 0, true, 0);
  // Hit rectangle 50..90 x 50..74 (30 less the 6-pixel strip), frame 2 outside.
  EXPECT_TRUE(s.painted(70, 48));
  EXPECT_TRUE(s.painted(70, 76));
  EXPECT_TRUE(s.painted(48, 60));
  EXPECT_FALSE(s.painted(70, 82));  // where a logic block's frame would be
  EXPECT_FALSE(s.painted(70, 60));  // the frame draws no fill
  EXPECT_EQ(s.dc->CurrentPen(), s.tools->GetSelectionPen());
  EXPECT_EQ(s.dc->CurrentBrush(), gdiStockObject(GdiStock::NullBrush));

  Surface logic;
  logic.blk->DrawBlock(logic.dc.get(), 50, 50, BT_AV, "AV1", 0, true, 0);
  EXPECT_TRUE(logic.painted(70, 82));
}

TEST(BlkDrawingTools, HitAreaFillsWithoutFrameAndRestoresPenAndBrush) {
  Surface s;
  GdiBrush* red = gdiCreateSolidBrush(0x0000FF);
  GdiObject* pen = gdiStockObject(GdiStock::BlackPen);
  GdiObject* brush = gdiStockObject(GdiStock::WhiteBrush);
  s.dc->Select(pen);
  s.dc->Select(brush);
  s.blk->FillBlockArea(s.dc.get(), 10, 10, BT_DO, red);
  EXPECT_EQ(s.dc->GetPixel(20, 20), 0x0000FFu);
  // A frameless rectangle leaves its last row and column, as a null pen does.
  EXPECT_EQ(s.dc->GetPixel(20, 32), 0x0000FFu);
  EXPECT_FALSE(s.painted(20, 35));  // the strip of the output glyph
  s.blk->FillBlockArea(s.dc.get(), 100, 10, BT_AV, red);
  EXPECT_EQ(s.dc->GetPixel(110, 36), 0x0000FFu);
  EXPECT_EQ(s.dc->CurrentPen(), pen);
  EXPECT_EQ(s.dc->CurrentBrush(), brush);
  EXPECT_EQ(s.blk->BlockWidth(47), 40);
  EXPECT_EQ(s.blk->BlockHeight(47), 6);
  gdiDeleteObject(red);
}

}  // namespace
