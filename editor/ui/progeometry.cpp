/*
 * Turns program coordinates into image pixels for one set of drawing tools and a block's glyph
 * sizes. A connection is resolved in two steps: blockPosition finds a block's top-left corner,
 * then blockEndPoint moves from there to a pin on one of its sides. Nothing is kept between calls,
 * so callers pass the same column positions each time to keep wires and blocks aligned.
 */
#include "editor/ui/progeometry.h"

#include <algorithm>
#include <limits>

#include "Graphics/sizedtools.h"
#include "editor/ui/blkdrawingtools.h"

namespace {

constexpr int32_t kIoColumnType = 2;  // stands for an input or output column
constexpr int32_t kInputInset = 150;
constexpr int32_t kStubUnits = 3200;

// (int)(length x f) kept in range for stored fractions.
int32_t partOf(int32_t length, double f) {
  // The range is tested before the cast, because converting an out-of-range double to int is
  // undefined. A NaN fails both comparisons and gives 0 as well.
  const double d = static_cast<double>(length) * f;
  return (d > -1e9 && d < 1e9) ? static_cast<int32_t>(d) : 0;
}

}  // namespace

CanvasExtents programExtents(ProqvContents* contents) {
  CanvasExtents e;
  e.maxLogicX = contents->GetMaxLogicX();
  e.maxLogicY = contents->GetMaxLogicY();
  e.maxIoRow = contents->GetMaxIoRow();
  e.pageWidth = contents->GetPageWidth();
  return e;
}

// Gives the left edge of the input blocks, so that their right edge ends 150 units inside
// drawLeft. With drawLeft 100, an inset of 3 pixels and a block 40 wide, x is 63 and the right
// edge 103.
int32_t inputColumnX(SizedDrawingTools* tools, BlkDrawingTools* blk, int32_t drawLeft) {
  return clamp32(int64_t{drawLeft} + tools->ToPixelsX(kInputInset) - blk->BlockWidth(kIoColumnType));
}

int32_t rowY(SizedDrawingTools* tools, BlkDrawingTools* blk, int64_t row) {
  return clamp32(int64_t{tools->ToScreenX(kPageTopMargin)} + row * blk->BlockHeight(kIoColumnType));
}

int32_t rowFromY(SizedDrawingTools* tools, BlkDrawingTools* blk, int32_t y) {
  const int64_t h = blk->BlockHeight(kIoColumnType);
  // A glyph without height would divide by zero below.
  if (h < 1) return 0;
  // Adding h / 2 rounds to the nearest row. With a margin of 20 and h 30, y 64 gives 59 / 30 = 1
  // and y 66 gives 61 / 30 = 2.
  return clamp32((int64_t{y} - tools->ToScreenX(kPageTopMargin) + h / 2) / h);
}

GdiPoint blockPosition(SizedDrawingTools* tools, BlkDrawingTools* blk, ProqvBlock* block, int32_t inputX,
                       int32_t outputX) {
  const bool dragging = block->IsDragging();
  switch (block->Kind()) {
    case kProqvInput:
      return {inputX, dragging ? block->dragY : rowY(tools, blk, block->GetY())};
    case kProqvOutput:
      return {outputX, dragging ? block->dragY : rowY(tools, blk, block->GetY())};
    default:
      if (dragging) return {block->dragX, block->dragY};
      return {tools->ToScreenX(block->GetX()), tools->ToScreenY(block->GetY())};
  }
}

WireEnd blockEndPoint(BlkDrawingTools* blk, GdiPoint pos, int32_t type, int32_t side, double fraction) {
  const int32_t w = blk->BlockWidth(type);
  const int32_t h = blk->BlockHeight(type);
  switch (side) {
    case kSideLeft:
      return {side, pos.x, clamp32(int64_t{pos.y} + partOf(h, fraction))};
    case kSideRight:
      return {side, clamp32(int64_t{pos.x} + w), clamp32(int64_t{pos.y} + partOf(h, fraction))};
    case kSideBottom:
      return {side, clamp32(int64_t{pos.x} + partOf(w, fraction)), clamp32(int64_t{pos.y} + h)};
    case kSideTop:
      return {side, clamp32(int64_t{pos.x} + partOf(w, fraction)), pos.y};
    default:
      return {side, pos.x, pos.y};
  }
}

void connectionEnds(SizedDrawingTools* tools, BlkDrawingTools* blk, const Connection& c, int32_t inputX,
                    int32_t outputX, WireEnd& a, WireEnd& b) {
  ProqvBlock* source = c.source.block;
  const GdiPoint sp = blockPosition(tools, blk, source, inputX, outputX);
  // Without a target the stored source pin is ignored, and the stub keeps a's y so that it runs
  // level.
  if (c.target.block == nullptr) {
    a = blockEndPoint(blk, sp, source->TypeId(), kSideRight, 0.5);
    b = {kSideLeft, clamp32(int64_t{a.x} + tools->ToPixelsX(kStubUnits)), a.y};
    return;
  }
  a = blockEndPoint(blk, sp, source->TypeId(), c.source.side, c.source.fraction);
  ProqvBlock* target = c.target.block;
  const GdiPoint tp = blockPosition(tools, blk, target, inputX, outputX);
  b = blockEndPoint(blk, tp, target->TypeId(), c.target.side, c.target.fraction);
}
