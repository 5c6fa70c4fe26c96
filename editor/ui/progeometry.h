// Where the program canvas and its printout put things in image pixels of
// one set of drawing tools: the input and output columns and their rows,
// block corners and wire end points. The page arithmetic itself (page size,
// fit scale, caps, channel numbers) is the plain one of canvaslayout.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "editor/canvaslayout.h"
#include "editor/connroute.h"
#include "editor/proqvcontents.h"
#include "platform/gdi/gdiobjects.h"

// The glyph that stands for an input or output column.
constexpr int kIoGlyph = 2;

// A 64-bit coordinate kept in the range of 32 bits.
inline int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

class BlkDrawingTools;
class SizedDrawingTools;

// The extents the contents report, for canvasPageWidth and canvasPageHeight.
CanvasExtents programExtents(ProqvContents* contents);

// Column x positions from the drawing rectangle's left and right.
int32_t inputColumnX(SizedDrawingTools* tools, BlkDrawingTools* blk, int32_t drawLeft);
inline int32_t outputColumnX(int32_t drawRight) { return drawRight; }
// Top of an I/O block in `row`, and the nearest row of an image y.
int32_t rowY(SizedDrawingTools* tools, BlkDrawingTools* blk, int64_t row);
int32_t rowFromY(SizedDrawingTools* tools, BlkDrawingTools* blk, int32_t y);

// Top-left corner of a block by its kind: logic blocks at their stored
// position, inputs and outputs in their column's row; a dragged block at
// its drag position (the y only in a column).
GdiPoint blockPosition(SizedDrawingTools* tools, BlkDrawingTools* blk, ProqvBlock* block, int32_t inputX,
                       int32_t outputX);
// The pin on `side` of a block at `pos`, `fraction` along that side.
WireEnd blockEndPoint(BlkDrawingTools* blk, GdiPoint pos, int32_t type, int32_t side, double fraction);
// Both ends of a connection; a stub runs 3200 units right from the middle
// of the source's right side.
void connectionEnds(SizedDrawingTools* tools, BlkDrawingTools* blk, const Connection& c, int32_t inputX,
                    int32_t outputX, WireEnd& a, WireEnd& b);
