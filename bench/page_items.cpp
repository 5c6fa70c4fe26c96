// Page items side by side with their bare widgets: rebuilding 200 items
// for new tools (two units in turn) against making the same widgets
// directly, and a live tick of 500 items (new value, then draw) against
// drawing the same widgets with texts made beforehand.
#include <memory>
#include <string>
#include <vector>

#include "Graphics/gdihandles.h"
#include "Graphics/grpointitems.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "Graphics/sizedtools.h"
#include "platform/ui/uiwindow.h"
#include "side_by_side.h"

namespace {

constexpr int kRebuilt = 200, kTicked = 500;

struct Page {
  Page() {
    platform::ui::ensureApplication();
    a.reset(createSizedDrawingTools(nullptr, 100, 100, 1, 1, 7.0));
    b.reset(createSizedDrawingTools(nullptr, 100, 100, 1, 1, 10.0));
    fmt.reset(createItemFmt("kPa", 1, 0, 100, nullptr));
    bitmap.reset(gdiCreateBitmap(1600, 1200, GdiFormat::Rgb32));
    dc.reset(GdiDC::createMemoryDC(nullptr));
    dc.get()->Select(bitmap.get());
  }
  ~Page() { dc.reset(); }
  GrPointItem* Make(int i, SizedDrawingTools* t) {
    switch (i % 4) {
      case 0:
        return createGrItemBarGraph(t, "Flow", fmt.get(), 0, nullptr);
      case 1:
        return createGrItemNumeric(t, "Supply", fmt.get(), 0, nullptr);
      case 2:
        return createGrItemLed(t, "Pump", fmt.get(), 0, nullptr);
      default:
        return createGrItemQVBarGraph(t, fmt.get(), 0, nullptr);
    }
  }
  std::unique_ptr<SizedDrawingTools> a, b;
  std::unique_ptr<GrItemFmt> fmt;
  GdiHandle bitmap;
  MemDCHandle dc;
};

void BM_ItemsSetTools(benchmark::State& state) {
  Page page;
  std::vector<std::unique_ptr<GrPointItem>> items;
  for (int i = 0; i < kRebuilt; ++i) items.emplace_back(page.Make(i, page.a.get()));
  bool other = false;
  for (auto _ : state) {
    other = !other;
    for (auto& item : items) item->SetTools(other ? page.b.get() : page.a.get());
  }
  state.SetItemsProcessed(state.iterations() * kRebuilt);
}
BENCHMARK(BM_ItemsSetTools)->UseRealTime();

void BM_WidgetsMade(benchmark::State& state) {
  Page page;
  bool other = false;
  for (auto _ : state) {
    other = !other;
    SizedDrawingTools* t = other ? page.b.get() : page.a.get();
    for (int i = 0; i < kRebuilt; ++i) {
      switch (i % 4) {
        case 0:
          delete createGrBarGraph("Flow", "kPa", "0.0", "100.0", t);
          break;
        case 1:
          delete createGrNumeric("kPa", "Supply", t);
          break;
        case 2:
          delete createGrLED("Pump", t);
          break;
        default:
          delete createGrQVBarGraph("kPa", "0.0", "100.0", t);
          break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRebuilt);
}
BENCHMARK(BM_WidgetsMade)->UseRealTime();

void BM_ItemsTick(benchmark::State& state) {
  Page page;
  std::vector<std::unique_ptr<GrPointItem>> items;
  for (int i = 0; i < kTicked; ++i) items.emplace_back(page.Make(0, page.a.get()));  // bar graphs, as drawn below
  float v = 0;
  for (auto _ : state) {
    v = v > 99 ? 0 : v + 1.5f;
    for (int i = 0; i < kTicked; ++i) {
      items[i]->SetValue(v + static_cast<float>(i % 7));
      items[i]->Draw(page.dc.get(), (i * 37) % 1400, (i * 23) % 900, false, false);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTicked);
}
BENCHMARK(BM_ItemsTick)->UseRealTime();

void BM_WidgetsDrawn(benchmark::State& state) {
  Page page;
  SizedDrawingTools* t = page.a.get();
  std::vector<std::unique_ptr<GrBarGraph>> bars;
  for (int i = 0; i < kTicked; ++i) bars.emplace_back(createGrBarGraph("Flow", "kPa", "0.0", "100.0", t));
  const std::string text = "42.5";
  float f = 0;
  for (auto _ : state) {
    f = f > 0.99f ? 0 : f + 0.015f;
    for (int i = 0; i < kTicked; ++i)
      bars[i]->Draw(page.dc.get(), (i * 37) % 1400, (i * 23) % 900, f, text.c_str(), false, false);
  }
  state.SetItemsProcessed(state.iterations() * kTicked);
}
BENCHMARK(BM_WidgetsDrawn)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Bounds: an item's rebuild is its widget's plus two range texts, so at
  // least half the widgets' rate; a live tick adds one formatted value to
  // each draw, so at least 0.7 of drawing the widgets alone.
  return runSideBySide(
      argc, argv,
      {{"BM_ItemsSetTools/real_time", "BM_WidgetsMade/real_time", "200 items SetTools / widgets made", 0.5},
       {"BM_ItemsTick/real_time", "BM_WidgetsDrawn/real_time", "500 items SetValue+Draw / drawn", 0.7}});
}
