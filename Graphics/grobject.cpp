#include "Graphics/grobject.h"

#include "Graphics/gdihandles.h"

void GrObject::Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) {
  if (hdc == nullptr) return;
  DCStateGuard guard(hdc);
  hdc->Select(gdiStockObject(GdiStock::NullPen));
  hdc->Select(brush);
  hdc->Rectangle(x, y, x + width_, y + height_);
}
