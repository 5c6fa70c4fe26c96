// The canvas's four drags.
#include "editor/ui/canvasdrags.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "editor/canvaslayout.h"
#include "editor/ui/devprogqv_impl.h"

namespace {

constexpr int32_t kEdge = 10;  // pixels from an edge that start auto-scroll
// Bit flags, so that a pointer in a corner can ask for one vertical and one horizontal direction
// at once.
constexpr int32_t kScrollUp = 1, kScrollDown = 2, kScrollLeft = 4, kScrollRight = 8;

int32_t clampScroll(int32_t v, int32_t largest) {
  v = std::min(v, largest);
  return v < 0 ? 0 : v;  // 0 wins over a negative largest
}

// Edges may touch the band. An empty rectangle never counts: BlockRect gives one when there are no
// drawing tools, and at (0, 0) it would otherwise lie inside a band that starts in that corner.
bool inside(const GdiRect& r, const GdiRect& band) {
  if (r.right <= r.left || r.bottom <= r.top) return false;
  return r.left >= band.left && r.top >= band.top && r.right <= band.right && r.bottom <= band.bottom;
}

}  // namespace

// Takes the list of blocks once, at the press. The drag position starts at the block's present
// corner and is set before the block is marked as dragging, so it already holds a usable place
// before the first Move.
BlockMoverDragProcessor::BlockMoverDragProcessor(DevProgqvImpl* canvas, int32_t x, int32_t y)
    : pressX_(x), pressY_(y), canvas_(canvas) {
  ProqvContents* c = canvas_->Contents();
  for (int32_t index : c->ListBlocks(kProqvLogic | kProqvInput | kProqvOutput, 1)) {
    CountedPtr<ProqvBlock> b = c->GetBlock(index);
    const GdiPoint p = canvas_->BlockPosition(b.get());
    moved_.push_back(Moved{p.x, p.y, index, b});
    b->dragX = p.x;
    b->dragY = p.y;
    c->SetDragging(index);
  }
}

// Counts from the press, not from the last move, so no error builds up: a block at 200, pressed at
// 50, stands at 230 when the pointer is at 80.
void BlockMoverDragProcessor::Follow(Moved& m, int32_t x, int32_t y) const {
  m.block->dragX = m.startX + (x - pressX_);
  m.block->dragY = m.startY + (y - pressY_);
}

void BlockMoverDragProcessor::Move(int x, int y) {
  for (Moved& m : moved_) Follow(m, x, y);
  canvas_->AddRedraw(kRedrawRender);
}

// The sort may use the positions of the last Move: all blocks are shifted by the same amount, so
// the drop point cannot change their order.
void BlockMoverDragProcessor::Drop(int x, int y) {
  // Top to bottom, so that inputs or outputs dropped on one row keep their
  // order when the row's occupants are pushed down.
  std::stable_sort(moved_.begin(), moved_.end(),
                   [](const Moved& a, const Moved& b) { return a.block->dragY < b.block->dragY; });
  ProqvContents* c = canvas_->Contents();
  SizedDrawingTools* tools = canvas_->Tools();
  for (Moved& m : moved_) {
    Follow(m, x, y);
    c->ClearDragging(m.index);
    // Without drawing tools pixels cannot be converted; the block keeps its stored place, but its
    // dragging mark is already cleared.
    if (tools == nullptr) continue;
    int32_t nx = 0, ny = 0;
    if (m.block->Kind() == kProqvLogic) {
      nx = tools->ToUnitsX(m.block->dragX);
      ny = tools->ToUnitsX(m.block->dragY);
    } else {
      // Here ny is a row number, not drawing units, and nx stays 0.
      ny = canvas_->RowFromY(m.block->dragY);
    }
    c->SetBlockPosition(m.index, nx, ny);
    PageCheck();
  }
}

// Uses the drawing tools untested, so call it only after a null check as in Drop. The height is
// limited to the int32_t range before it is narrowed.
void BlockMoverDragProcessor::PageCheck() {
  ProqvContents* c = canvas_->Contents();
  SizedDrawingTools* tools = canvas_->Tools();
  CanvasExtents e;
  e.maxLogicY = c->GetMaxLogicY();
  e.maxIoRow = c->GetMaxIoRow();
  const int64_t h = std::min<int64_t>(canvasPageHeight(e), std::numeric_limits<int32_t>::max());
  canvas_->AddRedraw(tools->GetHeight() < tools->ToPixelsX(static_cast<int32_t>(h)) ? kRedrawLayout : kRedrawRender);
}

SelectionDragProcessor::SelectionDragProcessor(DevProgqvImpl* canvas, int32_t x, int32_t y, int32_t keyFlags)
    : startX_(x + canvas->ScrollX()), startY_(y + canvas->ScrollY()), canvas_(canvas) {
  canvas_->SetSelectionRect(0, 0, 0, 0);
  // With Ctrl held the old selection stays and the band adds to it.
  if (keyFlags & kMkControl) return;
  ProqvContents* c = canvas_->Contents();
  if (!c->ListBlocks(kProqvLogic | kProqvInput | kProqvOutput, 1).empty()) {
    c->DeselectAll();
    canvas_->AddRedraw(kRedrawRender);
  }
}

// A press at 100 with the page scrolled by 50 is kept as 150; once the scroll is 80, the band
// starts at 70.
void SelectionDragProcessor::Band(int32_t x, int32_t y) {
  // The anchor stays on the page point of the press while the page scrolls.
  canvas_->SetSelectionRect(startX_ - canvas_->ScrollX(), startY_ - canvas_->ScrollY(), x, y);
}

void SelectionDragProcessor::Move(int x, int y) {
  Band(x, y);
  canvas_->ShowSelectionRect(true);
  canvas_->AddRedraw(kRedrawRepaint);
  int32_t dirs = 0;
  // With 600 visible pixels, x from 590 scrolls right and x up to 10 scrolls left. Between the
  // edges the flags stay 0, which ends scrolling.
  if (x >= canvas_->VisibleWidth() - kEdge) {
    dirs |= kScrollRight;
  } else if (x <= kEdge) {
    dirs |= kScrollLeft;
  }
  if (y >= canvas_->VisibleHeight() - kEdge) {
    dirs |= kScrollDown;
  } else if (y <= kEdge) {
    dirs |= kScrollUp;
  }
  canvas_->SetAutoScrollDirections(dirs);
}

void SelectionDragProcessor::Drop(int x, int y) {
  Band(x, y);
  const GdiRect band = canvas_->SelectionRectInImage();
  ProqvContents* c = canvas_->Contents();
  std::vector<int32_t> picked;
  const int32_t count = c->GetBlockCount();
  for (int32_t i = 0; i < count; ++i) {
    if (!inside(canvas_->BlockRect(i), band)) continue;
    c->Select(i);
    picked.push_back(i);
  }
  // Handed over after the loop, so the walk by index is finished before the order of blocks is
  // touched.
  c->BringListToFront(picked);
  canvas_->SetHit(CanvasHit{});
  canvas_->SetAutoScrollDirections(0);
  canvas_->AddRedraw(kRedrawRender);
  canvas_->ShowSelectionRect(false);
}

MoveOriginDragProcessor::MoveOriginDragProcessor(DevProgqvImpl* canvas, int32_t x, int32_t y)
    : startX_(x), startY_(y), canvas_(canvas) {
  canvas_->ToImage(startX_, startY_);
}

void MoveOriginDragProcessor::Move(int x, int y) {
  const int32_t sx = clampScroll(startX_ - x, canvas_->MaxScrollX());
  const int32_t sy = clampScroll(startY_ - y, canvas_->MaxScrollY());
  // A pointer pulling beyond the end of the page changes nothing after clamping and costs no
  // repaint.
  if (sx == canvas_->ScrollX() && sy == canvas_->ScrollY()) return;
  canvas_->SetScroll(sx, sy);
  canvas_->AddRedraw(kRedrawRepaint);
}

namespace {

// The monitor at the index, held for the length of one forwarded call: its
// item may report a change that makes the canvas drop its monitors.
CountedPtr<CanvasMonitor> monitorOf(DevProgqvImpl* canvas, int32_t index) {
  auto& list = canvas->Monitors();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return CountedPtr<CanvasMonitor>();
  return list[static_cast<size_t>(index)];
}

}  // namespace

// Keeps the index, not the monitor, and looks it up for each call; if the list has shrunk
// meanwhile, the input is dropped.
MonitorDragProcessor::MonitorDragProcessor(DevProgqvImpl* canvas, int32_t x, int32_t y, int32_t keyFlags,
                                           int32_t monitorIndex)
    : pressX_(x), pressY_(y), canvas_(canvas), index_(monitorIndex) {
  int32_t ix = x, iy = y;
  canvas_->ToImage(ix, iy);
  if (CountedPtr<CanvasMonitor> m = monitorOf(canvas_, index_)) m->MouseDown(ix, iy, static_cast<unsigned>(keyFlags));
}

void MonitorDragProcessor::Move(int x, int y) {
  int32_t ix = x, iy = y;
  canvas_->ToImage(ix, iy);
  if (CountedPtr<CanvasMonitor> m = monitorOf(canvas_, index_)) m->MouseMove(ix, iy);
}

void MonitorDragProcessor::Drop(int x, int y) {
  int32_t ix = x, iy = y;
  canvas_->ToImage(ix, iy);
  if (CountedPtr<CanvasMonitor> m = monitorOf(canvas_, index_)) m->MouseUp(ix, iy);
}
