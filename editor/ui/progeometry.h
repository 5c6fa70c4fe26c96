// The geometry the program canvas and its printout share: the page extent
// in design units, the scale that fits it to a width in pixels, the input
// and output columns and their rows, block corners and wire end points in
// image pixels of one set of drawing tools, and the caps over runs of rows.
#pragma once

#include <array>
#include <cstdint>

#include "editor/connroute.h"
#include "editor/proqvcontents.h"
#include "platform/gdi/gdiobjects.h"

class BlkDrawingTools;
class SizedDrawingTools;

// Design units: the page's top margin above row 0, the room the canvas and
// the printout leave below the lowest logic block.
constexpr int32_t kPageTopMargin = 4000;
constexpr int32_t kCanvasBottomMargin = 9600;
constexpr int32_t kPrintBottomMargin = 6400;
// Rows 0..99 can be marked as occupied in a column.
constexpr int32_t kColumnRows = 100;

// 4800 for a physical input or output type, else 6400.
int32_t blockColumnWidth(int32_t type);
// The right-most logic block plus a logic and an I/O column, or the stored
// page width when that is larger.
int64_t programPageWidth(ProqvContents* contents);
// The lowest logic block plus `bottomMargin`, or the I/O rows below the top
// margin when they reach further.
int64_t programPageHeight(ProqvContents* contents, int32_t bottomMargin);
// The drawing-tools factor that puts `units` design units across `pixels`
// pixels; 0 when there is nothing to fit.
double fitScale(int64_t units, int64_t pixels);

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

// The occupied rows of one column; rows outside 0..99 are never marked.
class ColumnRows {
 public:
  void Mark(int64_t row);
  bool Marked(int64_t row) const;
  // Whether a cap goes above `row`: the first row, or one under a free row.
  bool NeedsCap(int64_t row) const { return row == 0 || !Marked(row - 1); }

 private:
  std::array<bool, kColumnRows> rows_{};
};

// The channel the canvas shows for an I/O block of a device type: types 19
// (+1000012), 20 and 22 (+100011) number their channels apart.
int32_t canvasChannel(int32_t channel, int32_t deviceType);
