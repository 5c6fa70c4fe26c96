/*
 * Fills a widget's rectangle through the caller's context, then restores its pen and brush.
 */
#include "Graphics/grobject.h"

void GrObject::Erase(GdiDC* dc, int x, int y, GdiBrush* brush) {
  GdiObject* oldPen = dc->Select(gdiStockObject(GdiStock::NullPen));
  GdiObject* oldBrush = dc->Select(brush);
  dc->Rectangle(x, y, x + width_, y + height_);
  dc->Select(oldBrush);
  dc->Select(oldPen);
}
