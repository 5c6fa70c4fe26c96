// The tool set itself; only its makers and tests see it.
#pragma once

#include "Graphics/gdihandles.h"
#include "Graphics/draw/sizedfit.h"
#include "Graphics/sizedtools.h"

// The sized tool set over one SizedFit. Line widths, font heights and drawing objects are worked
// out once in the constructor and never change, so a new window size needs a new set. The
// conversions are computed on each call from fit_.unit and the offsets.
class SizedDrawingToolsImpl final : public SizedDrawingTools {
 public:
  SizedDrawingToolsImpl(GdiDC* hdc, const SizedFit& fit, double scale);
  ~SizedDrawingToolsImpl() override;

  int GetUnit() override { return fit_.unit; }
  int GetFontHeight() override { return fontHeight_; }
  int GetSmallFontHeight() override { return smallFontHeight_; }
  int GetThinLineWidth() override { return thin_; }
  int GetOffsetX() override { return fit_.offsetX; }
  int GetOffsetY() override { return fit_.offsetY; }
  int GetWidth() override { return fit_.fittedWidth; }
  int GetHeight() override { return fit_.fittedHeight; }
  // X and Y share one unit, so a square in design units stays square in pixels. These two leave
  // out the offset and suit lengths; ToScreenX and ToScreenY add it and suit positions.
  int ToPixelsX(int u) override { return sizedToPixels(u, fit_.unit); }
  int ToPixelsY(int u) override { return sizedToPixels(u, fit_.unit); }
  int ToUnitsX(int p) override { return sizedToUnits(p, fit_.unit); }
  int ToUnitsY(int p) override { return sizedToUnits(p, fit_.unit); }
  int ToScreenX(int u) override;
  int ToScreenY(int u) override;
  // The inverse of ToScreenX: the offset comes off before the division into units, and in 64 bits
  // so that an extreme p cannot overflow.
  int FromScreenX(int p) override { return sizedToUnits(static_cast<int64_t>(p) - fit_.offsetX, fit_.unit); }
  int FromScreenY(int p) override { return sizedToUnits(static_cast<int64_t>(p) - fit_.offsetY, fit_.unit); }
  int GetWideLineWidth() override { return wide_; }
  int GetMediumLineWidth() override { return medium_; }
  // The index is the slot the constructor filled, so a change of order there must be made here
  // too. The set keeps ownership: callers must not delete these objects.
  GdiPen* GetSelectionPen() override { return pens_[0].as<GdiPen>(); }
  GdiPen* GetGreyPen() override { return pens_[1].as<GdiPen>(); }
  GdiPen* GetBlueGreyPen() override { return pens_[2].as<GdiPen>(); }
  GdiPen* GetRoseGreyPen() override { return pens_[3].as<GdiPen>(); }
  GdiPen* GetNavyPen() override { return pens_[4].as<GdiPen>(); }
  GdiPen* GetDarkRedPen() override { return pens_[5].as<GdiPen>(); }
  // Brushes 0 to 3 have the palette colours of pens 2 to 5: 12, 13, 5 and 8.
  GdiBrush* GetBlueGreyBrush() override { return brushes_[0].as<GdiBrush>(); }
  GdiBrush* GetRoseGreyBrush() override { return brushes_[1].as<GdiBrush>(); }
  GdiBrush* GetNavyBrush() override { return brushes_[2].as<GdiBrush>(); }
  GdiBrush* GetDarkRedBrush() override { return brushes_[3].as<GdiBrush>(); }
  GdiPen* GetRedPen() override { return redPen_.as<GdiPen>(); }
  GdiFont* GetFont() override { return font_.as<GdiFont>(); }
  GdiDC* GetMemDC() override { return memDC_.get(); }
  void ClearBackground() override;
  GdiBrush* GetGreyBrush() override { return greyBrush_.as<GdiBrush>(); }
  int GetWindowWidth() { return fit_.windowWidth; }
  int GetWindowHeight() { return fit_.windowHeight; }
  int GetFineLineWidth() { return fine_; }

 private:
  SizedFit fit_;
  int fontHeight_ = 0, smallFontHeight_ = 0;
  int thin_ = 1, wide_ = 2, medium_ = 1, fine_ = 1;
  double scale_ = 1.0;
  GdiHandle pens_[6];
  GdiHandle brushes_[4];
  GdiHandle redPen_;
  GdiHandle font_;
  // Declared before memDC_: members are destroyed in reverse, so the context would go first even
  // without the explicit resets.
  GdiHandle bitmap_;
  MemDCHandle memDC_;
  GdiHandle greyBrush_;
};
