// One printed program page of 4800 x 6600 printer pixels (A4 at about
// 580 dpi) with N = 200 and 512 blocks and about 1.5 wires a block, drawn
// onto a page image and onto a PDF page in memory. Beside it the floor of
// the same page: clearing it once through the same device context. Memory:
// the bytes the print adds while its drawing set lives (resident set
// growth) and the drawing tools' own image.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Graphics/sizedtools.h"
#include "editor/proqvcontents.h"
#include "editor/ui/programprint.h"
#include "model/blk_io.h"
#include "model/blk_pidfx.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "platform/gdi/gdidc.h"
#include "platform/ui/uiwindow.h"
#include "side_by_side.h"

namespace {

constexpr int kPageW = 4800;
constexpr int kPageH = 6600;

// Inputs in the first 40 rows, outputs fed by the last blocks, and logic
// blocks in a grid: every fourth an AV, the others f(x) blocks reading
// earlier blocks (six links in four blocks).
CountedPtr<DeviceDef> printDevice(int32_t n) {
  CountedPtr<DeviceDef> d(newDefaultDevice(21, "Dev", 5, 0));
  auto name = [](int32_t i) { return "B" + std::to_string(i); };
  for (int32_t r = 0; r < 40; ++r) {
    CountedPtr<FncBlkDef> in(new AIFncBlkDef(("I" + std::to_string(r)).c_str(), r));
    d->addBlock(in);
    in->canvasY = r;
  }
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> b(newBlockDef(i % 4 == 0 ? BT_AV : BT_FX, name(i).c_str(), 0));
    if (i % 4 != 0) {
      std::string e = name(i - 1);
      if (i % 4 != 3) e += "+" + name(i > 4 ? i - 4 : 0);
      if (i % 4 == 2) e += "*I" + std::to_string(i % 40);
      static_cast<FXFncBlkDef*>(b.get())->setExpression(e.c_str());
    }
    b->canvasX = 12000 + (i % 16) * 12000;
    b->canvasY = 2000 + (i / 16) * 9000;
    d->addBlock(b);
  }
  for (int32_t o = 0; o < 20; ++o) {
    CountedPtr<FncBlkDef> out(new AOFncBlkDef(("O" + std::to_string(o)).c_str(), o));
    d->addBlock(out);
    out->canvasY = o;
    setFixedText(static_cast<AOFncBlkDef*>(out.get())->input, name(n - 1 - o).c_str(), kBlockNameSize);
  }
  return d;
}

long residentKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(f);
  return kb;
}

void BM_PrintPageImage(benchmark::State& state) {
  platform::ui::ensureApplication();
  CountedPtr<DeviceDef> d = printDevice(static_cast<int32_t>(state.range(0)));
  std::unique_ptr<ProqvContents> c(makeProqvContents(d.get(), nullptr));
  c->SetPageWidth(100000);
  QImage page(kPageW, kPageH, QImage::Format_RGB32);
  page.fill(Qt::white);
  std::unique_ptr<GdiDC> dc(GdiDC::onDevice(&page));
  {
    const long before = residentKb();
    ProgramPrintContext ctx(dc.get(), GdiRect{0, 0, kPageW, kPageH}, "Bench", c.get());
    ctx.Draw();
    state.counters["print_MB"] = (residentKb() - before) / 1024.0;
    state.counters["tools_image_MB"] =
        4.0 * ctx.Tools()->GetWidth() * static_cast<double>(ctx.Tools()->GetHeight()) / (1024.0 * 1024.0);
    state.counters["wires"] = c->GetConnectionCount();
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(printProgramPage(dc.get(), 0, 0, kPageW, kPageH, "Bench", c.get()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintPageImage)->Arg(200)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintPagePdf(benchmark::State& state) {
  platform::ui::ensureApplication();
  CountedPtr<DeviceDef> d = printDevice(static_cast<int32_t>(state.range(0)));
  std::unique_ptr<ProqvContents> c(makeProqvContents(d.get(), nullptr));
  c->SetPageWidth(100000);
  size_t bytes = 0;
  for (auto _ : state) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setResolution(576);
    QPainter painter(&writer);
    std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, kPageW, kPageH));
    benchmark::DoNotOptimize(printProgramPage(dc.get(), 0, 0, kPageW, kPageH, "Bench", c.get()));
    dc.reset();
    painter.end();
    bytes = static_cast<size_t>(out.size());
  }
  state.counters["pdf_KB"] = bytes / 1024.0;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintPagePdf)->Arg(200)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the page cleared once through the same device context.
void BM_PageClear(benchmark::State& state) {
  platform::ui::ensureApplication();
  QImage page(kPageW, kPageH, QImage::Format_RGB32);
  std::unique_ptr<GdiDC> dc(GdiDC::onDevice(&page));
  GdiBrush white(false, 0xFFFFFF);
  for (auto _ : state) {
    dc->FillRect(GdiRect{0, 0, kPageW, kPageH}, &white);
    benchmark::DoNotOptimize(dc->GetPixel(0, 0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageClear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runSideBySide(argc, argv,
                       {{"BM_PrintPageImage/200/real_time", "BM_PageClear/real_time",
                         "printed page of 200 blocks on an image / clearing the page", 0.0},
                        {"BM_PrintPageImage/512/real_time", "BM_PageClear/real_time",
                         "printed page of 512 blocks on an image / clearing the page", 0.0}});
}
