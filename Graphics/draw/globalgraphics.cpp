/*
 * Creates a stock of pens and brushes once, during static initialisation, and lends them out by
 * index. All handles share one array: light pens at 0 to 2, dark pens at 3 to 6, then palette
 * pens, the null pen and palette brushes. Callers only borrow them, since the destructor deletes
 * them at program end.
 */
#include "Graphics/globalgraphics.h"

#include <algorithm>

#include "forms_src/grcolor.h"

namespace {

// Pens at 7 to 26 and brushes at 28 to 47 leave room for 20 palette colours; a larger palette
// means moving these bounds together.
constexpr int kHandles = 48;
constexpr int kFirstPalettePen = 7;
constexpr int kNullPen = 27;
constexpr int kFirstPaletteBrush = 28;

class GlobalGraphicsImpl final : public GlobalGraphics {
 public:
  GlobalGraphicsImpl() {
    const ColorRef light[3] = {0xFFFFFF, 0xF0F0F0, 0xE0E0E0};
    const ColorRef dark[4] = {0x404040, 0x808080, 0xA0A0A0, 0xC8C8C8};
    for (int i = 0; i < 3; ++i) handles_[i] = gdiCreatePen(kPenSolid, 1, light[i]);
    for (int i = 0; i < 4; ++i) handles_[3 + i] = gdiCreatePen(kPenSolid, 1, dark[i]);
    for (int k = 0; k < kStdPaletteSize; ++k) {
      handles_[kFirstPalettePen + k] = gdiCreatePen(kPenSolid, 1, g_stdPalette[k].toColorRef());
      handles_[kFirstPaletteBrush + k] = gdiCreateSolidBrush(g_stdPalette[k].toColorRef());
    }
    handles_[kNullPen] = gdiCreatePen(kPenNull, 1, g_stdPalette[0].toColorRef());
  }
  ~GlobalGraphicsImpl() {
    for (GdiObject* h : handles_) gdiDeleteObject(h);
  }
  // Brighter towards the last step: with n = 3, step 0 gets 0xE0E0E0 and step 2 white. Larger n
  // repeats the dimmest pen for the first steps.
  GdiPen* LightPen(int i, int n) override { return pen(std::min(std::max(n - i - 1, 0), 2)); }
  GdiPen* DarkPen(int i) override { return pen(3 + std::min(std::max(i, 0), 3)); }
  GdiPen* PalettePen(int k) override { return pen(kFirstPalettePen + k); }
  GdiPen* NullPen() override { return pen(kNullPen); }
  GdiBrush* PaletteBrush(int k) override { return static_cast<GdiBrush*>(handles_[kFirstPaletteBrush + k]); }

 private:
  GdiPen* pen(int h) { return static_cast<GdiPen*>(handles_[h]); }
  GdiObject* handles_[kHandles] = {};
};

// The palette is constant-initialised, so it is filled before this is made.
GlobalGraphicsImpl theGlobalGraphics;

}  // namespace

GlobalGraphics* const g_globalGraphics = &theGlobalGraphics;
