// Contact sheets of every glyph at three scales and a sheet of the markers,
// written into the build folder; checked at sample pixels.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "glyph_fixture.h"

namespace {

const std::set<int> kIoTypes = {1, 2, 3, 4, 16, 24, 34, 35, 39, 40};
constexpr int kPerRow = 10;

TEST(GlyphPictures, ContactSheetsOfEveryGlyph) {
  for (int s : {18, 36, 64}) {
    const int pitch = s + s / 4;
    auto tools = toolsForS(s, kPerRow * pitch + 8, 5 * pitch + 8);
    ASSERT_TRUE(tools);
    tools->ClearBackground();
    CountedPtr<GrBlkTools> d = getBlkTools(tools.get());
    GdiDC* c = tools->GetMemDC();
    for (int type = 0; type < kGlyphCount; ++type) {
      const int x = 4 + (type % kPerRow) * pitch, y = 4 + (type / kPerRow) * pitch;
      d->DrawBlk(c, x, y, type, kMarkNone);
      const std::string name = "B" + std::to_string(type);
      d->DrawBlkText(c, x, y, type, name.c_str(), kIoTypes.count(type) ? type - 1 : -1);
    }
    savePicture(c, "grblk_glyphs_" + std::to_string(s));
    // The analog tile's body starts in the analog colour and ends near white.
    const GdiRect body = static_cast<const TileBlk*>(implOf(d)->Glyph(kGlyphAnalog))->Body();
    const GdiRect atlas = implOf(d)->Glyph(kGlyphAnalog)->Atlas();
    const int x = 4 + (kGlyphAnalog % kPerRow) * pitch, y = 4 + (kGlyphAnalog / kPerRow) * pitch;
    EXPECT_EQ(c->GetPixel(x + body.left - atlas.left, y + body.top - atlas.top), rgbRef(8, 8, 128)) << s;
    EXPECT_TRUE(near(c->GetPixel(x + body.right - 1 - atlas.left, y + body.bottom - 1 - atlas.top), 0xFFFFFF, 10));
    // Empty cell 43 shows what the atlas was made with, nothing of the canvas.
    const int ex = 4 + 3 * pitch, ey = 4 + 4 * pitch;
    EXPECT_EQ(c->GetPixel(ex + s / 2, ey + s / 2), implOf(d)->AtlasDC()->GetPixel(0, 43 * s + 1));
  }
}

TEST(GlyphPictures, MarkerSheet) {
  const int s = 64, pitch = 80;
  auto tools = toolsForS(s, 4 * pitch + 8, 3 * pitch + 8);
  tools->ClearBackground();
  CountedPtr<GrBlkTools> d = getBlkTools(tools.get());
  GdiDC* c = tools->GetMemDC();
  const int types[] = {20, 38, 1};
  for (int row = 0; row < 3; ++row)
    for (int mode = 1; mode <= 4; ++mode) {
      const int x = 4 + (mode - 1) * pitch, y = 4 + row * pitch;
      d->DrawBlk(c, x, y, types[row], mode);
      d->DrawBlkText(c, x, y, types[row], row == 2 ? "AI 1" : (row ? "EM" : "AND"), mode >= 3 ? -1 : 2);
    }
  savePicture(c, "grblk_markers");
  // Manual on AND: the lower-right marker ends in orange.
  const int w = d->GetBlkWidth(20);
  const int m = std::max(implOf(d)->LineW() + 1, w / 32 + implOf(d)->LineW());
  const int x = 4 + 3 * pitch, y = 4;
  EXPECT_TRUE(near(c->GetPixel(x + w - m - 1, y + w - m - 1), rgbRef(255, 127, 39), 12));
}

}  // namespace
