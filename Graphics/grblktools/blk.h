// Block glyphs: the base with its geometry in 32nds of the body, the plain
// tiles, the input and output glyphs with their separators, and the
// pictograms of the logic block types. Each glyph draws itself into its
// atlas cell when constructed and never changes afterwards.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Graphics/grblktools/grblktools_impl.h"
#include "forms_src/grcolor.h"

// A pen or brush made for one drawing: selected at once, and deselected
// (the previous object back) before it is deleted.
class TempObject {
 public:
  TempObject(GdiDC* dc, GdiObject* obj) : dc_(dc), obj_(obj), old_(dc->Select(obj)) {}
  // A font replaces the one selected since the drawer measured its texts.
  ~TempObject() {
    if (!old_ && obj_->kind() == GdiKind::Pen) old_ = gdiStockObject(GdiStock::BlackPen);
    if (!old_ && obj_->kind() == GdiKind::Brush) old_ = gdiStockObject(GdiStock::WhiteBrush);
    dc_->Select(old_);
    gdiDeleteObject(obj_);
  }
  TempObject(const TempObject&) = delete;
  TempObject& operator=(const TempObject&) = delete;

 private:
  GdiDC* dc_;
  GdiObject* obj_;
  GdiObject* old_;
};

class Blk {
 public:
  Blk(GrBlkToolsImpl* tools, const GdiRect& cell);
  virtual ~Blk() = default;
  // The rectangle the glyph's 32nds are measured in and its name centred in.
  virtual GdiRect GetBodyRect() const { return atlas_; }
  // (0, 0, width - 1, height - 1) of the picture.
  virtual GdiRect GetSize() const;
  // Writes the name (and for inputs and outputs the channel label) over a
  // copy of the glyph placed at (x, y).
  virtual void DrawText(GdiDC* hdc, int x, int y, const char* name, int channel) const;

  int XAt(int k) const;
  int YAt(int k) const;
  int ScaleX(int k) const;
  // Points (XAt(x), YAt(y)) of the pairs x1, y1, x2, y2, ...
  std::vector<GdiPoint> PointsAt(std::initializer_list<int> xy) const;
  GdiPoint At(int x, int y) const { return {XAt(x), YAt(y)}; }
  // In the atlas: a pen move then straight segments, all in 32nds.
  void lines(std::initializer_list<int> xy) const;

  const GdiRect& Atlas() const { return atlas_; }
  uint8_t TextFlag() const { return textFlag_; }

 protected:
  // A glyph class takes over the cell and text flag of the plain glyph.
  Blk(const Blk& plain, GrBlkToolsImpl* tools) : t_(tools), atlas_(plain.atlas_), textFlag_(plain.textFlag_) {}
  GdiDC* dc() const { return t_->AtlasDC(); }

  GrBlkToolsImpl* t_;
  GdiRect atlas_;
  uint8_t textFlag_ = 0;
};

// The sunken tile (glyph 41): its corners are copied under the input and
// output glyphs.
class CONCAVE_Blk final : public Blk {
 public:
  CONCAVE_Blk(const Blk& plain, GrBlkToolsImpl* tools);

 private:
  GdiRect body_;
};

// Glyphs on the common raised tile with a gradient body.
class TileBlk : public Blk {
 public:
  GdiRect GetBodyRect() const override { return body_; }
  // The raised bevel on the cell and the body's gradient from `from` to white.
  void drawTile(const GrColor& from);
  // The upper-right triangle of the body, clipped, in a gradient from `from`.
  void drawUpperRight(const GrColor& from) const;
  GdiRect Body() const { return body_; }

 protected:
  TileBlk(const Blk& plain, GrBlkToolsImpl* tools) : Blk(plain, tools) {}
  GdiRect body_;
};

class ANALOG_Blk final : public TileBlk {
 public:
  ANALOG_Blk(const Blk& plain, GrBlkToolsImpl* tools);
};
class DIGITAL_Blk final : public TileBlk {
 public:
  DIGITAL_Blk(const Blk& plain, GrBlkToolsImpl* tools);
};

// Column separators: the lower strip of the AI (input) or AO (output) glyph.
class ISEP_Blk final : public Blk {
 public:
  ISEP_Blk(const Blk& plain, GrBlkToolsImpl* tools);
};
class OSEP_Blk final : public Blk {
 public:
  OSEP_Blk(const Blk& plain, GrBlkToolsImpl* tools);
};

// Physical inputs and outputs: a raised tile of side P with an arrow, open
// towards the canvas column it is stacked in.
class IO_Blk : public Blk {
 public:
  GdiRect GetSize() const override;
  void DrawText(GdiDC* hdc, int x, int y, const char* name, int channel) const override;
  GdiRect Body() const { return body_; }
  int ArrowOffset() const { return arrowOffset_; }
  int ArrowRise() const { return arrowRise_; }

 protected:
  IO_Blk(const Blk& plain, GrBlkToolsImpl* tools) : Blk(plain, tools) {}
  // Steps shared by inputs and outputs: the tile, its gradient and the arrow.
  void drawTileAndArrow(int palette, bool shifted);
  void arrowAt(int palette, bool shifted);
  void finishInput();
  void finishOutput();
  // DI and DO: a recoloured copy of the AI or AO glyph.
  void copyRecoloured(int source, bool output);

  GdiRect body_, body2_;
  int arrowOffset_ = 0, arrowRise_ = 0;
};

enum class IoKind { AI, CI, FI, PIR, AO, DSP, LCDADMIN, LCDBRIGHTNESS };

class AI_Blk final : public IO_Blk {
 public:
  AI_Blk(const Blk& p, GrBlkToolsImpl* t);
};
class CI_Blk final : public IO_Blk {
 public:
  CI_Blk(const Blk& p, GrBlkToolsImpl* t);
};
class FI_Blk final : public IO_Blk {
 public:
  FI_Blk(const Blk& p, GrBlkToolsImpl* t);
};
class PIR_Blk final : public IO_Blk {
 public:
  PIR_Blk(const Blk& p, GrBlkToolsImpl* t);
};
class AO_Blk final : public IO_Blk {
 public:
  AO_Blk(const Blk& p, GrBlkToolsImpl* t);
};
class DSP_Blk final : public IO_Blk {
 public:
  DSP_Blk(const Blk& p, GrBlkToolsImpl* t);
};
class LCDADMIN_Blk final : public IO_Blk {
 public:
  LCDADMIN_Blk(const Blk& p, GrBlkToolsImpl* t);
};
class LCDBRIGHTNESS_Blk final : public IO_Blk {
 public:
  LCDBRIGHTNESS_Blk(const Blk& p, GrBlkToolsImpl* t);
};
class DI_Blk final : public IO_Blk {
 public:
  DI_Blk(const Blk& p, GrBlkToolsImpl* t);
};
class DO_Blk final : public IO_Blk {
 public:
  DO_Blk(const Blk& p, GrBlkToolsImpl* t);
};

// Builds the glyph of a slot from the plain glyph in it (see blk_logic.h
// for the logic types); null for indexes that stay plain.
Blk* makeIoGlyph(int type, const Blk& plain, GrBlkToolsImpl* tools);
