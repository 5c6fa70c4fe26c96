// The drawing of block glyphs and widgets, side by side with the plainest
// way to touch the same pixels: the diagonal gradient against a solid fill
// of the same rectangle, the masked copy of a widget against a plain copy,
// and the composition of a full-screen curve mask against a plain copy of
// the same size.
#include <memory>

#include "Graphics/drawtools.h"
#include "Graphics/gdihandles.h"
#include "forms_src/grcolor.h"
#include "side_by_side.h"

namespace {

struct Surface {
  Surface(int w, int h, GdiFormat f = GdiFormat::Rgb32) {
    bitmap.reset(gdiCreateBitmap(w, h, f));
    dc.reset(GdiDC::createMemoryDC(nullptr));
    dc.get()->Select(bitmap.get());
  }
  ~Surface() { dc.reset(); }
  GdiDC* get() { return dc.get(); }
  GdiHandle bitmap;
  MemDCHandle dc;
};

void BM_DiagonalGradient(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Surface s(n, n);
  for (auto _ : state) drawDiagonalGradient(s.get(), {0, 0, n, n}, g_stdPalette[1], g_stdPalette[12]);
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_DiagonalGradient)->Arg(64)->Arg(512)->UseRealTime();

void BM_SolidFill(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Surface s(n, n);
  GdiBrush brush(false, g_stdPalette[12].toColorRef());
  for (auto _ : state) s.get()->FillRect({0, 0, n, n}, &brush);
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_SolidFill)->Arg(64)->Arg(512)->UseRealTime();

constexpr int kWidgetW = 160, kWidgetH = 240, kCopies = 200;

// A widget face with its key colour around a disc, and its mask.
struct Widget {
  Widget() : face(kWidgetW, kWidgetH), mask(kWidgetW, kWidgetH, GdiFormat::Mono), page(800, 600) {
    GdiBrush key(false, 0xC0C0C0), ink(false, 0x804020);
    face.get()->FillRect({0, 0, kWidgetW, kWidgetH}, &key);
    face.get()->Select(&ink);
    face.get()->Select(gdiStockObject(GdiStock::NullPen));
    face.get()->Ellipse(10, 10, kWidgetW - 10, kWidgetH - 10);
    face.get()->SetBkColor(0xC0C0C0);
    gdiBitBlt(mask.get(), 0, 0, kWidgetW, kWidgetH, face.get(), 0, 0, kRopSrcCopy);
    GdiBitmap* m = mask.bitmap.as<GdiBitmap>();
    for (int y = 0; y < kWidgetH; ++y)  // the mask is 1 where the face shows
      for (int x = 0; x < kWidgetW; ++x) m->setPixel(x, y, m->pixel(x, y) ? 0 : 0xFFFFFF);
  }
  Surface face, mask, page;
};

void BM_MaskBltWidgets(benchmark::State& state) {
  Widget w;
  GdiBitmap* m = w.mask.bitmap.as<GdiBitmap>();
  for (auto _ : state)
    for (int i = 0; i < kCopies; ++i)
      gdiMaskBlt(w.page.get(), (i * 37) % 640, (i * 23) % 360, kWidgetW, kWidgetH, w.face.get(), 0, 0, m, 0, 0,
                 kRopMaskCopy);
  state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_MaskBltWidgets)->UseRealTime();

void BM_PlainBltWidgets(benchmark::State& state) {
  Widget w;
  for (auto _ : state)
    for (int i = 0; i < kCopies; ++i)
      gdiBitBlt(w.page.get(), (i * 37) % 640, (i * 23) % 360, kWidgetW, kWidgetH, w.face.get(), 0, 0, kRopSrcCopy);
  state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_PlainBltWidgets)->UseRealTime();

constexpr int kScreenW = 1920, kScreenH = 1080;

void BM_CurveMaskComposition(benchmark::State& state) {
  Surface screen(kScreenW, kScreenH), mask(kScreenW, kScreenH, GdiFormat::Mono);
  GdiBitmap* m = mask.bitmap.as<GdiBitmap>();
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) m->setPixel(x, y, (x / 3 + y) % 7 == 0 ? 0xFFFFFF : 0);
  GdiBrush curve(false, 0x2020C0);
  screen.get()->Select(&curve);
  screen.get()->SetTextColor(0);
  screen.get()->SetBkColor(0xFFFFFF);
  for (auto _ : state) gdiBitBlt(screen.get(), 0, 0, kScreenW, kScreenH, mask.get(), 0, 0, 0xE20746);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveMaskComposition)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ScreenCopy(benchmark::State& state) {
  Surface screen(kScreenW, kScreenH), other(kScreenW, kScreenH);
  for (auto _ : state) gdiBitBlt(screen.get(), 0, 0, kScreenW, kScreenH, other.get(), 0, 0, kRopSrcCopy);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenCopy)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Bounds: the gradient writes one word a pixel from a table of colours, so
  // a fifth of a solid fill's rate; a masked copy and the curve composition
  // read three surfaces and choose per pixel, so a tenth of a plain copy's
  // (row memmove) rate, which keeps a page of 50 widgets under 3 ms and a
  // full-screen curve mask under 10 ms.
  return runSideBySide(
      argc, argv,
      {{"BM_DiagonalGradient/64/real_time", "BM_SolidFill/64/real_time", "gradient 64x64 / solid fill", 0.2},
       {"BM_DiagonalGradient/512/real_time", "BM_SolidFill/512/real_time", "gradient 512x512 / solid fill", 0.2},
       {"BM_MaskBltWidgets/real_time", "BM_PlainBltWidgets/real_time", "200 MaskBlt 160x240 / plain blit", 0.1},
       {"BM_CurveMaskComposition/real_time", "BM_ScreenCopy/real_time", "0xE20746 1920x1080 / plain blit",
        0.1}});
}
