// Puts function blocks on a device context for the program canvas and its
// printout: the glyph with its marker and texts, the selection frame, the
// solid hit area of the pick map, and the glyph sizes that lay out columns.
#pragma once

#include "Graphics/grblktools/grblktools.h"
#include "qvtoolslib/countedptr.h"

class GdiBrush;
class GdiDC;
class SizedDrawingTools;

class BlkDrawingTools {
 public:
  virtual ~BlkDrawingTools() = default;
  // Top-left corner at (x, y); state 0 plain, 1..3 a hovered quadrant, 4 a
  // block in manual. Selected leaves the selection pen and the null brush
  // in the context.
  virtual void DrawBlock(GdiDC* dc, int x, int y, int type, const char* name, int channel, bool selected,
                         int state) = 0;
  // The hit rectangle in the brush, without a frame; pen and brush return.
  virtual void FillBlockArea(GdiDC* dc, int x, int y, int type, GdiBrush* brush) = 0;
  // Glyph sizes by glyph index (block types and the drawer's extra glyphs).
  virtual int BlockWidth(int type) = 0;
  virtual int BlockHeight(int type) = 0;
};

// Over the shared glyph drawer of the tools; tools outlive the result.
BlkDrawingTools* newBlkDrawingTools(SizedDrawingTools* tools);
// Over a given glyph drawer.
BlkDrawingTools* newBlkDrawingToolsWith(SizedDrawingTools* tools, const CountedPtr<GrBlkTools>& glyphs);
