// The block glyph drawer: building the whole atlas for a new scale (what a
// change of zoom costs) beside the bare gradient fills of the same cells,
// and drawing 512 blocks with names, markers and labels beside the same
// copies and texts written straight.
#include <cstdlib>
#include <memory>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/grblktools/grblktools.h"
#include "Graphics/sizedtools.h"
#include "platform/ui/uiwindow.h"
#include "side_by_side.h"

namespace {

constexpr int kBlocks = 512;

// Tools whose base text height ToPixelsX(6400) is s pixels.
std::unique_ptr<SizedDrawingTools> toolsForS(int s, int w, int h) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::ui::ensureApplication();
  const int guess = s * 100000 / 6400;
  for (int unit = guess - 2; unit <= guess + 2; ++unit) {
    std::unique_ptr<SizedDrawingTools> t(createSizedDrawingToolsScaled(nullptr, w, h, 800.0 / unit));
    if (t && t->ToPixelsX(6400) == s) return t;
  }
  return nullptr;
}

void BM_BlkToolsCold(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  auto tools = toolsForS(s, 64, 64), other = toolsForS(9, 64, 64);
  for (auto _ : state) {
    state.PauseTiming();
    CountedPtr<GrBlkTools> away = getBlkTools(other.get());  // the cache now holds another scale
    away.release();
    state.ResumeTiming();
    CountedPtr<GrBlkTools> d = getBlkTools(tools.get());
    benchmark::DoNotOptimize(d.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlkToolsCold)->Arg(18)->Arg(64)->Arg(128)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pixel work alone: 50 gradient cells of S x S.
void BM_AtlasGradients(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  auto tools = toolsForS(s, s, 50 * s);
  GdiDC* dc = tools->GetMemDC();
  for (auto _ : state)
    for (int i = 0; i < 50; ++i) drawDiagonalGradient(dc, {0, i * s, s, (i + 1) * s}, g_stdPalette[5], g_stdPalette[1]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtlasGradients)->Arg(18)->Arg(64)->Arg(128)->UseRealTime()->Unit(benchmark::kMillisecond);

// A canvas of 512 blocks of every type at S = 36, each with a name and, on
// inputs and outputs, a channel label.
void BM_DrawBlocks(benchmark::State& state) {
  auto tools = toolsForS(36, 1600, 1200);
  CountedPtr<GrBlkTools> d = getBlkTools(tools.get());
  GdiDC* dc = tools->GetMemDC();
  std::string names[41];
  for (int t = 1; t <= 40; ++t) names[t] = "BLK" + std::to_string(t);
  for (auto _ : state)
    for (int i = 0; i < kBlocks; ++i) {
      const int type = 1 + i % 40, x = (i % 32) * 48, y = (i / 32) * 48;
      d->DrawBlk(dc, x, y, type, i % 5);
      d->DrawBlkText(dc, x, y, type, names[type].c_str(), i % 7);
    }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_DrawBlocks)->UseRealTime();

// The bare operations of the same canvas: a copy of each glyph and its two
// texts written straight, with one font already selected.
void BM_CopyAndTextBlocks(benchmark::State& state) {
  auto tools = toolsForS(36, 1600, 1200), atlas = toolsForS(36, 36, 36 * 50);
  GdiDC* dc = tools->GetMemDC();
  GdiDC* src = atlas->GetMemDC();
  dc->Select(tools->GetFont());
  dc->SetBkMode(kBkTransparent);
  std::string names[41];
  for (int t = 1; t <= 40; ++t) names[t] = "BLK" + std::to_string(t);
  for (auto _ : state)
    for (int i = 0; i < kBlocks; ++i) {
      const int type = 1 + i % 40, x = (i % 32) * 48, y = (i / 32) * 48;
      gdiBitBlt(dc, x, y, 36, 36, src, 0, type * 36, kRopSrcCopy);
      dc->TextOut(x + 4, y + 2, names[type]);
      dc->TextOut(x + 20, y + 24, "AI1");
    }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_CopyAndTextBlocks)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Bounds: a new scale costs fonts, texts and some 200 small shapes besides
  // the gradients, at least a twentieth of the bare gradient rate, so a
  // zoom step stays under a frame or two; a block with its name, marker and
  // label at least half the rate of the same copy and two texts written
  // straight (texts dominate both).
  return runSideBySide(argc, argv,
                       {{"BM_BlkToolsCold/18/real_time", "BM_AtlasGradients/18/real_time", "atlas S=18 / gradients", 0.05},
                        {"BM_BlkToolsCold/64/real_time", "BM_AtlasGradients/64/real_time", "atlas S=64 / gradients", 0.05},
                        {"BM_BlkToolsCold/128/real_time", "BM_AtlasGradients/128/real_time", "atlas S=128 / gradients", 0.05},
                        {"BM_DrawBlocks/real_time", "BM_CopyAndTextBlocks/real_time", "512 blocks / copies and texts", 0.5}});
}
