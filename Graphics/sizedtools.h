// The drawing tools of one window size: design units and their pixel
// conversions, the fitted drawing area, line widths, a small font, pens and
// brushes sized for the unit, and the off-screen memory context the whole
// window is drawn into before one copy reaches the screen.
#pragma once

#include <cstdint>

#include "platform/gdi/gdidc.h"

class SizedDrawingTools {
 public:
  virtual ~SizedDrawingTools() = default;
  virtual int GetUnit() = 0;
  virtual int GetFontHeight() = 0;
  virtual int GetSmallFontHeight() = 0;
  virtual int GetThinLineWidth() = 0;
  virtual int GetOffsetX() = 0;
  virtual int GetOffsetY() = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual int ToPixelsX(int u) = 0;
  virtual int ToPixelsY(int u) = 0;
  virtual int ToUnitsX(int p) = 0;
  virtual int ToUnitsY(int p) = 0;
  virtual int ToScreenX(int u) = 0;
  virtual int ToScreenY(int u) = 0;
  virtual int FromScreenX(int p) = 0;
  virtual int FromScreenY(int p) = 0;
  virtual int GetWideLineWidth() = 0;
  virtual int GetMediumLineWidth() = 0;
  virtual GdiPen* GetSelectionPen() = 0;
  virtual GdiPen* GetGreyPen() = 0;
  virtual GdiPen* GetBlueGreyPen() = 0;
  virtual GdiPen* GetRoseGreyPen() = 0;
  virtual GdiPen* GetNavyPen() = 0;
  virtual GdiPen* GetDarkRedPen() = 0;
  virtual GdiBrush* GetBlueGreyBrush() = 0;
  virtual GdiBrush* GetRoseGreyBrush() = 0;
  virtual GdiBrush* GetNavyBrush() = 0;
  virtual GdiBrush* GetDarkRedBrush() = 0;
  virtual GdiPen* GetRedPen() = 0;
  virtual GdiFont* GetFont() = 0;
  virtual GdiDC* GetMemDC() = 0;
  virtual void ClearBackground() = 0;
  virtual GdiBrush* GetGreyBrush() = 0;
};

// Both return null for a window under 1 x 1, an aspect side under 1, a scale
// or factor that is not a positive finite number, or a unit below 1.
SizedDrawingTools* createSizedDrawingTools(GdiDC* hdc, int width, int height, int aspectWidth, int aspectHeight,
                                           double scale);
SizedDrawingTools* createSizedDrawingToolsScaled(GdiDC* hdc, int width, int height, double factor);
