// The drawer itself: sizes, fonts, pens and the glyph atlas that the glyph
// classes draw into while the drawer is being built.
#pragma once

#include <array>
#include <memory>

#include "Graphics/arrowgraphics.h"
#include "Graphics/gdihandles.h"
#include "Graphics/grblktools/grblktools.h"

class Blk;

enum class BlkFont { Marker, Name, Clock, Small, Display, Label, Formula, Count };

class GrBlkToolsImpl final : public GrBlkTools {
 public:
  explicit GrBlkToolsImpl(SizedDrawingTools* tools);
  ~GrBlkToolsImpl() override;

  int GetBlkWidth(int type) override;
  int GetCellWidth() override { return s_; }
  int GetBlkHeight(int type) override;
  int GetCellHeight() override { return s_; }
  void DrawBlk(GdiDC* hdc, int x, int y, int type, int mode) override;
  void DrawBlkText(GdiDC* hdc, int x, int y, int type, const char* text, int channel) override;

  int Unit() const { return unit_; }
  int S() const { return s_; }
  int P() const { return p_; }
  int LineW() const { return lineW_; }
  int Half() const { return half_; }
  int LabelW() const { return labelW_; }
  int NameW() const { return nameW_; }
  int NameH() const { return nameH_; }
  GdiFont* Font(BlkFont f) const { return fonts_[static_cast<size_t>(f)].as<GdiFont>(); }
  GdiPen* BluePen() const { return pens_[0].as<GdiPen>(); }
  GdiPen* RedPen() const { return pens_[1].as<GdiPen>(); }
  GdiPen* YellowPen() const { return pens_[2].as<GdiPen>(); }
  GdiDC* AtlasDC() const { return atlasDC_.get(); }
  ArrowGraphics* Arrows() const { return arrows_.get(); }
  // The glyph of an index 0..49 (null outside).
  const Blk* Glyph(int type) const;

 private:
  void makeFonts(SizedDrawingTools* tools);
  void measure();
  void buildGlyphs();
  void drawMarker(GdiDC* hdc, int x, int y, int type, int mode, int w, int h);

  int unit_ = 0, s_ = 0, p_ = 0, lineW_ = 1, half_ = 1;
  int labelW_ = 0, nameW_ = 0, nameH_ = 0;
  // Members go in the reverse of their release order: arrows first, then the
  // glyphs, the atlas context, its bitmap, the pens and the fonts.
  std::array<GdiHandle, static_cast<size_t>(BlkFont::Count)> fonts_;
  std::array<GdiHandle, 3> pens_;
  GdiHandle atlas_;
  MemDCHandle atlasDC_;
  std::array<CountedPtr<Blk>, kGlyphCount> glyphs_;
  std::unique_ptr<ArrowGraphics> arrows_;
};
