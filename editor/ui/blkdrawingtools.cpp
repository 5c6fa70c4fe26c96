#include "editor/ui/blkdrawingtools.h"

#include <new>

#include "Graphics/sizedtools.h"
#include "model/fncblkdef.h"
#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdiobjects.h"

namespace {

// The lower strip of an input or output glyph, the height of this glyph,
// does not count as the block.
constexpr int kIoStripGlyph = 47;
// Type flags of the physical inputs and outputs.
constexpr int32_t kPhysicalIoFlags = 1 | 2;
constexpr int kSelectionMargin = 2;

class BlkToolsImpl : public BlkDrawingTools {
 public:
  BlkToolsImpl(SizedDrawingTools* tools, const CountedPtr<GrBlkTools>& glyphs)
      : tools_(tools),
        glyphs_(glyphs),
        cellWidth_(glyphs->GetCellWidth()),
        cellHeight_(glyphs->GetCellHeight()) {}

  void DrawBlock(GdiDC* dc, int x, int y, int type, const char* name, int channel, bool selected,
                 int state) override {
    glyphs_->DrawBlk(dc, x, y, type, state);
    // The auto/manual marker covers where the channel label would go.
    glyphs_->DrawBlkText(dc, x, y, type, name, (state == 3 || state == 4) ? -1 : channel);
    if (!selected) return;
    dc->Select(tools_->GetSelectionPen());
    dc->Select(gdiStockObject(GdiStock::NullBrush));
    dc->Rectangle(x - kSelectionMargin, y - kSelectionMargin, x + glyphs_->GetBlkWidth(type) + kSelectionMargin,
                  y + hitHeight(type) + kSelectionMargin);
  }

  void FillBlockArea(GdiDC* dc, int x, int y, int type, GdiBrush* brush) override {
    GdiObject* oldPen = dc->Select(gdiStockObject(GdiStock::NullPen));
    GdiObject* oldBrush = dc->Select(brush);
    dc->Rectangle(x, y, x + glyphs_->GetBlkWidth(type), y + hitHeight(type));
    dc->Select(oldPen);
    dc->Select(oldBrush);
  }

  int BlockWidth(int type) override { return glyphs_->GetBlkWidth(type); }
  int BlockHeight(int type) override { return glyphs_->GetBlkHeight(type); }

 private:
  int hitHeight(int type) {
    const int h = glyphs_->GetBlkHeight(type);
    return (blockTypeFlagsOf(type) & kPhysicalIoFlags) != 0 ? h - glyphs_->GetBlkHeight(kIoStripGlyph) : h;
  }

  SizedDrawingTools* tools_;
  CountedPtr<GrBlkTools> glyphs_;
  // Kept as the glyph drawer gave them; nothing reads them yet.
  [[maybe_unused]] int cellWidth_;
  [[maybe_unused]] int cellHeight_;
};

}  // namespace

BlkDrawingTools* newBlkDrawingToolsWith(SizedDrawingTools* tools, const CountedPtr<GrBlkTools>& glyphs) {
  if (tools == nullptr || glyphs.isEmpty()) return nullptr;
  return new (std::nothrow) BlkToolsImpl(tools, glyphs);
}

BlkDrawingTools* newBlkDrawingTools(SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  return newBlkDrawingToolsWith(tools, getBlkTools(tools));
}
