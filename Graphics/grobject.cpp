#include "Graphics/grobject.h"

void GrObject::Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) {
  if (hdc == nullptr) return;
  GdiObject* oldPen = hdc->Select(gdiStockObject(GdiStock::NullPen));
  GdiObject* oldBrush = hdc->Select(brush);
  hdc->Rectangle(x, y, x + width_, y + height_);
  hdc->Select(oldPen);
  hdc->Select(oldBrush);
}
