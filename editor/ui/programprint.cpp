/*
 * Lays a device program out on a printer page and draws it in one pass. The constructor cuts the
 * status strip off the page, works out the scale and builds the drawing tools, then the block and
 * wire drawers that depend on them. Draw does nothing unless all three exist. It works out
 * positions from an image origin of zero and shifts them by the page's corner just before drawing.
 * printProgramPage wraps the whole sequence for callers.
 */
#include "editor/ui/programprint.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Graphics/drawtools.h"
#include "Graphics/sizedtools.h"
#include "mainform/mainproject.h"
#include "editor/ui/blkdrawingtools.h"
#include "editor/ui/connectiongraphics.h"
#include "editor/ui/progeometry.h"
#include "platform/gdi/gdidc.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/timeutil.h"

namespace {

constexpr double kStripShare = 0.02;
constexpr int32_t kInputCap = 46;
constexpr int32_t kOutputCap = 47;
// The drawing tools' own image is never drawn on when printing (only its
// format is read): one row of the page's width is enough, where a whole page
// at printer resolution would take over 100 MB.
constexpr int32_t kToolsImageRows = 1;
constexpr unsigned kCellText = kDtCenter | kDtVCenter | kDtWordBreak | kDtSingleLine;

void cell(GdiDC* dc, const GdiRect& r, const char* text) {
  // The box goes first, so that whatever the rectangle paints cannot cover the text.
  dc->Rectangle(r.left, r.top, r.right, r.bottom);
  dc->SetTextColor(0);
  GdiRect box = r;
  dc->DrawText(text, box, kCellText);
}

}  // namespace

ProgramPrintContext::ProgramPrintContext(GdiDC* dc, const GdiRect& page, const char* title, ProqvContents* contents,
                                         const CountedPtr<GrBlkTools>& glyphs)
    : dc_(dc), page_(page), contents_(contents) {
  copyString(title_, title != nullptr ? title : "", kPrintTitleSize);
  // A page from 0 to 5000 gives a strip of 100: strip_ covers 4900 to 5000 and page_ ends at 4900,
  // so the two never overlap.
  const int32_t strip = static_cast<int32_t>((int64_t{page.bottom} - page.top) * kStripShare);
  strip_ = {page.left, page.bottom - strip, page.right, page.bottom};
  page_.bottom = page.bottom - strip;
  // The rectangles and the title are set by now; an early return here or below leaves tools_
  // empty, which IsReady reports as false.
  if (dc == nullptr || contents == nullptr) return;

  const CanvasExtents e = programExtents(contents);
  const int64_t W = canvasPageWidth(e);
  const int64_t H = canvasPageHeight(e, kPrintBottomMargin);
  const int64_t w = int64_t{page_.right} - page_.left;
  // W is the divisor of the next step, so it must be at least 1.
  if (w < 1 || W < 1) return;
  // The height follows the width's scale but is at least the printable height. With W 1000, H 1500
  // and w 500 the scaled height is 750; an area 900 high gives 900 instead. Multiplying before
  // dividing keeps the precision.
  const int64_t h = std::max<int64_t>(H * w / W, int64_t{page_.bottom} - page_.top);
  if (h < 1) return;
  width_ = clamp32(w);
  height_ = clamp32(h);
  scale_ = fitScale(W, w);
  tools_.reset(createSizedDrawingToolsScaled(dc, width_, kToolsImageRows, scale_));
  if (tools_.isEmpty()) return;
  // Both drawers are built on tools_, so this has to come after the check that it exists.
  blocks_.reset(glyphs.isSet() ? newBlkDrawingToolsWith(tools_.get(), glyphs) : newBlkDrawingTools(tools_.get()));
  wires_.reset(newConnectionGraphics(tools_.get()));
}

ProgramPrintContext::~ProgramPrintContext() {
  // The drawers go before the tools they were built on.
  wires_.reset();
  blocks_.reset();
  tools_.reset();
}

bool ProgramPrintContext::IsReady() const { return tools_.isSet() && blocks_.isSet() && wires_.isSet(); }

WireEnd ProgramPrintContext::OnPage(WireEnd e) const {
  return {e.side, clamp32(int64_t{e.x} + page_.left), clamp32(int64_t{e.y} + page_.top)};
}

void ProgramPrintContext::Draw() {
  if (!IsReady()) return;
  BlkDrawingTools* blk = blocks_.get();
  const int32_t inset = blk->BlockWidth(kIoGlyph);
  // One glyph width stays free on each side for the columns. With an inset of 40 and a width of
  // 1000, the frame runs from 40 to 960 and the output blocks start at 960.
  drawing_ = {clamp32(int64_t{page_.left} + inset), page_.top, clamp32(int64_t{page_.left} + width_ - inset),
              clamp32(int64_t{page_.top} + height_)};
  drawBevelIn(dc_, drawing_, tools_->GetThinLineWidth());

  // Positions are worked out on the image and moved by the page's corner.
  const int32_t inputX = inputColumnX(tools_.get(), blk, inset);
  const int32_t outputX = outputColumnX(width_ - inset);
  const int32_t count = contents_->GetConnectionCount();
  for (int32_t i = 0; i < count; ++i) {
    const Connection* c = contents_->GetConnection(i);
    // connectionEnds reads the source block without a check, so connections lacking one are
    // skipped here.
    if (c == nullptr || c->source.block == nullptr) continue;
    WireEnd a, b;
    connectionEnds(tools_.get(), blk, *c, inputX, outputX, a, b);
    // Wires are drawn ahead of all blocks, so that the blocks land on top of the wire ends.
    wires_->DrawConnection(dc_, c->source.block->IsAnalog(), OnPage(a), OnPage(b), false, true, false);
  }
  DrawColumn(kProqvInput, inputX, kInputCap);
  DrawColumn(kProqvOutput, outputX, kOutputCap);
  for (int32_t k : contents_->ListBlocks(kProqvLogic, 0)) {
    CountedPtr<ProqvBlock> b = contents_->GetBlock(k);
    if (b.isEmpty()) continue;
    const GdiPoint p = blockPosition(tools_.get(), blk, b.get(), inputX, outputX);
    blk->DrawBlock(dc_, clamp32(int64_t{p.x} + page_.left), clamp32(int64_t{p.y} + page_.top), b->TypeId(),
                   b->GetName(), b->GetChannel(), false, 0);
  }
  drawStatusStrip();
}

void ProgramPrintContext::DrawColumn(int32_t kindMask, int32_t columnX, int32_t capGlyph) {
  BlkDrawingTools* blk = blocks_.get();
  const std::vector<int32_t> list = contents_->ListBlocks(kindMask, 0);
  // The first pass marks every occupied row, so that NeedsCap is asked only once the whole column
  // is known, whatever the order of the list.
  std::vector<CountedPtr<ProqvBlock>> blocks;
  IoRowMarks rows;
  for (int32_t k : list) {
    CountedPtr<ProqvBlock> b = contents_->GetBlock(k);
    if (b.isEmpty()) continue;
    rows.Mark(b->GetY());
    blocks.push_back(b);
  }
  const int32_t x = clamp32(int64_t{columnX} + page_.left);
  for (const CountedPtr<ProqvBlock>& b : blocks) {
    // The list holds one column's blocks, so columnX serves as both the input and the output
    // position; only the y of the result is used.
    const GdiPoint p = blockPosition(tools_.get(), blk, b.get(), columnX, columnX);
    const int32_t y = clamp32(int64_t{p.y} + page_.top);
    if (rows.NeedsCap(b->GetY())) {
      // The cap stands directly on the block: with y 300 and a cap 20 high it starts at 280.
      blk->DrawBlock(dc_, x, clamp32(int64_t{y} - blk->BlockHeight(capGlyph)), capGlyph, "", 0, false, 0);
    }
    // The plain channel: the device-type numbering is the canvas's own.
    blk->DrawBlock(dc_, x, y, b->TypeId(), b->GetName(), b->GetChannel(), false, 0);
  }
}

void ProgramPrintContext::drawStatusStrip() {
  if (!IsReady()) return;
  // Restore at the end takes the local pen out of the context before its destructor runs; a GDI
  // pen must not be deleted while selected.
  const int depth = dc_->Save();
  GdiPen pen(kPenSolid, 2, 0);
  dc_->Select(&pen);
  dc_->Select(gdiStockObject(GdiStock::NullBrush));
  const int32_t inset = blocks_->BlockWidth(kIoGlyph);
  const GdiRect s{strip_.left + inset, strip_.top, strip_.right - inset, strip_.bottom};
  dc_->Rectangle(s.left, s.top, s.right, s.bottom);

  char when[256];
  // The clock is read once, so that the date and the time belong to the same moment.
  const uint64_t now = getUtcFileTime();
  const std::string date = fileTimeToLocalDateText(now);
  std::snprintf(when, sizeof when, "%s %s", date.c_str(), fileTimeToLocalTimeText(now));
  char project[256] = {};
  if (mainFormProject() != nullptr) mainFormProject()->getProjectName(project, sizeof project);

  const int32_t third = s.width() / 3;
  const GdiRect c1{s.left, s.top, s.left + third, s.bottom};
  const GdiRect c2{c1.right, s.top, s.left + third * 2, s.bottom};
  // The last cell runs to the strip's right edge and takes what the division drops: a width of 100
  // splits into 33, 33 and 34.
  const GdiRect c3{c2.right, s.top, s.right, s.bottom};
  cell(dc_, c1, when);
  cell(dc_, c2, project);
  cell(dc_, c3, title_);
  dc_->Restore(depth);
}

bool printProgramPage(GdiDC* dc, int left, int top, int right, int bottom, const char* title,
                      ProqvContents* contents) {
  ProgramPrintContext context(dc, GdiRect{left, top, right, bottom}, title, contents);
  if (!context.IsReady()) return false;
  context.Draw();
  return true;
}
