/*
 * Renders a button's four looks once into a colour strip and a matching mono mask, then serves
 * each paint as a masked copy of one row. The face is needed only while the constructor runs, so
 * createGrBtn frees it on return and the button keeps just the two bitmaps and the image context.
 */
#include "Graphics/widgets/grbtn.h"

#include <memory>

#include "Graphics/gdihandles.h"

namespace {

class GrBtnImpl final : public GrBtn {
 public:
  GrBtnImpl(int w, int h, GrBtnDraw* face, GdiDC* dc) : GrBtn(w, h) {
    // Made from dc, not from the memory context, which starts with a mono bitmap and would give a
    // mono strip.
    image_.reset(gdiCreateCompatibleBitmap(dc, w, kGrBtnLooks * h));
    imageDC_.reset(GdiDC::createMemoryDC(dc));
    imageDC_.get()->Select(image_.get());
    // The mask starts all 0 (transparent); the face sets what it paints.
    mask_.reset(gdiCreateBitmap(w, kGrBtnLooks * h, GdiFormat::Mono));
    MemDCHandle maskDC(GdiDC::createMemoryDC(nullptr));
    maskDC.get()->Select(mask_.get());
    maskDC.get()->FillRect({0, 0, w, kGrBtnLooks * h}, static_cast<GdiBrush*>(gdiStockObject(GdiStock::BlackBrush)));
    face->DrawOff(0, imageDC_.get(), maskDC.get());
    face->DrawOffHot(h, imageDC_.get(), maskDC.get());
    face->DrawOn(2 * h, imageDC_.get(), maskDC.get());
    face->DrawOnHot(3 * h, imageDC_.get(), maskDC.get());
  }
  // The context goes first, since GDI does not delete a bitmap that is still selected.
  ~GrBtnImpl() override { imageDC_.reset(); }

  void Draw(GdiDC* dc, int x, int y, int look) override {
    if (look < 0 || look >= kGrBtnLooks) return;
    // With h = 20, look 2 copies rows 40 to 59.
    gdiMaskBlt(dc, x, y, width_, height_, imageDC_.get(), 0, look * height_, mask_.as<GdiBitmap>(), 0,
               look * height_, kRopMaskCopy);
  }

 private:
  GdiHandle image_, mask_;
  MemDCHandle imageDC_;
};

}  // namespace

GrBtn* createGrBtn(int w, int h, GrBtnDraw* face, GdiDC* dc) {
  std::unique_ptr<GrBtnDraw> owned(face);
  if (!face || w < 1 || h < 1) return nullptr;
  return new GrBtnImpl(w, h, face, dc);
}
