// The block glyph drawer of one scale: every block type's glyph is drawn
// once into an off-screen atlas at construction; drawing a block is then a
// copy from the atlas, an optional hover or automatic/manual marker, and the
// block's name (with the channel label of physical inputs and outputs).
#pragma once

#include "Graphics/sizedtools.h"
#include "platform/gdi/gdidc.h"
#include "qvtoolslib/countedptr.h"

// Glyph indexes: 1..40 the block types by id; the rest are parts the canvas
// stacks its input and output columns with. 0 and 42..45 stay empty.
constexpr int kGlyphCount = 50;
constexpr int kGlyphConcave = 41;
constexpr int kGlyphInputSep = 46;
constexpr int kGlyphOutputSep = 47;
constexpr int kGlyphAnalog = 48;
constexpr int kGlyphDigital = 49;

// Marker modes of DrawBlk.
constexpr int kMarkNone = 0, kMarkUpperRight = 1, kMarkUpperLeft = 2, kMarkAuto = 3, kMarkManual = 4;

class GrBlkTools {
 public:
  virtual ~GrBlkTools() = default;
  // Width and height of a glyph's picture in pixels (type 0..49).
  virtual int GetBlkWidth(int type) = 0;
  virtual int GetCellWidth() = 0;
  virtual int GetBlkHeight(int type) = 0;
  virtual int GetCellHeight() = 0;
  // Copies the glyph to (x, y) and draws the marker of mode 0..4.
  virtual void DrawBlk(GdiDC* hdc, int x, int y, int type, int mode) = 0;
  // The name over the glyph and, for inputs and outputs with channel >= 0,
  // the channel label.
  virtual void DrawBlkText(GdiDC* hdc, int x, int y, int type, const char* text, int channel) = 0;
};

// The drawer for the scale of the tools: the cached one when it was built
// for the same unit, else a new one that replaces it in the cache. Used on
// the user-interface thread only.
CountedPtr<GrBlkTools> getBlkTools(SizedDrawingTools* tools);
