// The pictograms of the 30 block types that are not physical inputs or
// outputs, each on the common tile in its colours.
#pragma once

#include "Graphics/grblktools/blk.h"

#define QV_LOGIC_BLK(Name)                             \
  class Name final : public TileBlk {                  \
   public:                                             \
    Name(const Blk& plain, GrBlkToolsImpl* tools);     \
  };

QV_LOGIC_BLK(AV_Blk)
QV_LOGIC_BLK(DV_Blk)
QV_LOGIC_BLK(FX_Blk)
QV_LOGIC_BLK(FXD_Blk)
QV_LOGIC_BLK(PID_Blk)
QV_LOGIC_BLK(PWM_Blk)
QV_LOGIC_BLK(LVD_Blk)
QV_LOGIC_BLK(PUL_Blk)
QV_LOGIC_BLK(CTR_Blk)
QV_LOGIC_BLK(SYS_Blk)
QV_LOGIC_BLK(RAV_Blk)
QV_LOGIC_BLK(RDV_Blk)
QV_LOGIC_BLK(SCAN_Blk)
QV_LOGIC_BLK(WAV_Blk)
QV_LOGIC_BLK(WDV_Blk)
QV_LOGIC_BLK(SEL_Blk)
QV_LOGIC_BLK(SELD_Blk)
QV_LOGIC_BLK(TST_Blk)
QV_LOGIC_BLK(AND_Blk)
QV_LOGIC_BLK(OR_Blk)
QV_LOGIC_BLK(DLY_Blk)
QV_LOGIC_BLK(TBL_Blk)
QV_LOGIC_BLK(CLK_Blk)
QV_LOGIC_BLK(SCH_Blk)
QV_LOGIC_BLK(WV_Blk)
QV_LOGIC_BLK(WFV_Blk)
QV_LOGIC_BLK(TXT_Blk)
QV_LOGIC_BLK(EM_Blk)
#undef QV_LOGIC_BLK

// The chip and camera glyphs measure their 32nds in the whole cell; the body
// inside the bevel only takes the gradient.
class RTC_Blk final : public TileBlk {
 public:
  RTC_Blk(const Blk& plain, GrBlkToolsImpl* tools);
  GdiRect GetBodyRect() const override { return atlas_; }

 private:
  GdiRect picture_;
};
class SNP_Blk final : public TileBlk {
 public:
  SNP_Blk(const Blk& plain, GrBlkToolsImpl* tools);
  GdiRect GetBodyRect() const override { return atlas_; }

 private:
  GdiRect picture_;
};

// The glyph of a logic block type from the plain glyph in its slot; null
// for other indexes.
Blk* makeLogicGlyph(int type, const Blk& plain, GrBlkToolsImpl* tools);

// Shared strokes and pictures of the logic glyphs (blk_pictures.cpp).
namespace blkpic {
enum class Tile { Blue, Red, BlueRed, RedBlue, BlueGrey };
void tile(TileBlk& b, Tile kind);
void inArrow(const Blk& b, GdiDC* dc);
void outArrow(const Blk& b, GdiDC* dc);
// Writes text in the selected font inside a rounded box at (x, y).
void valueBox(const Blk& b, GdiDC* dc, int x, int y, const char* text);
void antenna(const Blk& b, GrBlkToolsImpl* t, int waves, int mast, int dot, const GrColor& c);
enum class Gate { And, Or, Sel };
void gate(const Blk& b, GrBlkToolsImpl* t, Gate kind, int palette, GdiPen* pen);
void gauge(const Blk& b, GrBlkToolsImpl* t);
void clock(const Blk& b, GrBlkToolsImpl* t, const char* time, const char* suffix);
void weather(const Blk& b, GrBlkToolsImpl* t, bool rain);
}  // namespace blkpic
