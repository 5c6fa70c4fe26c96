// The pre-rendered widgets: building 200 widgets of each class for two
// units in turn against building their shared parts alone (the share of a
// build that the parts caches save), and a redraw of 200 widgets with new
// values against the masked copies alone.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/gdihandles.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "Graphics/sizedtools.h"
#include "platform/ui/uiwindow.h"
#include "side_by_side.h"

namespace {

constexpr int kCount = 200;
constexpr int kClasses = 7;

struct Page {
  Page() {
    platform::ui::ensureApplication();
    a.reset(createSizedDrawingTools(nullptr, 100, 100, 1, 1, 7.0));
    b.reset(createSizedDrawingTools(nullptr, 100, 100, 1, 1, 10.0));
    bitmap.reset(gdiCreateBitmap(1600, 1200, GdiFormat::Rgb32));
    dc.reset(GdiDC::createMemoryDC(nullptr));
    dc.get()->Select(bitmap.get());
  }
  ~Page() { dc.reset(); }
  std::unique_ptr<SizedDrawingTools> a, b;
  GdiHandle bitmap;
  MemDCHandle dc;
};

GrObject* make(int kind, SizedDrawingTools* t) {
  switch (kind) {
    case 0: return createGrBarGraph("Flow", "kPa", "0.0", "100.0", t);
    case 1: return createGrQVBarGraph("kPa", "0.0", "100.0", t);
    case 2: return createGrQVSmallBarGraph("kPa", t);
    case 3: return createGrLED("Pump", t);
    case 4: return createGrQVLED("", t);
    case 5: return createGrLink("", 5, "Boiler room", t);
    default: return createGrNumeric("kPa", "Supply", t);
  }
}

// 200 widgets of one class for one unit, then for the other.
void BM_WidgetsBuilt(benchmark::State& state) {
  Page page;
  const int kind = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<GrObject>> held(kCount);
  bool other = false;
  for (auto _ : state) {
    other = !other;
    SizedDrawingTools* t = other ? page.b.get() : page.a.get();
    for (auto& w : held) w.reset(make(kind, t));
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_WidgetsBuilt)->DenseRange(0, kClasses - 1)->UseRealTime();

// The same 200 widgets drawn with a new value each time.
void BM_WidgetsRedrawn(benchmark::State& state) {
  Page page;
  SizedDrawingTools* t = page.a.get();
  std::vector<std::unique_ptr<GrBarGraph>> bars;
  std::vector<std::unique_ptr<GrLED>> leds;
  for (int i = 0; i < kCount / 2; ++i) {
    bars.emplace_back(createGrBarGraph("Flow", "kPa", "0.0", "100.0", t));
    leds.emplace_back(createGrLED("Pump", t));
  }
  float f = 0;
  char text[32];
  for (auto _ : state) {
    f = f > 0.99f ? 0 : f + 0.015f;
    std::snprintf(text, sizeof text, "%.1f", f * 100);
    for (int i = 0; i < kCount / 2; ++i) {
      bars[i]->Draw(page.dc.get(), (i * 37) % 1400, (i * 23) % 900, f, text, false, false);
      leds[i]->Draw(page.dc.get(), (i * 41) % 1400, (i * 29) % 900, (i + static_cast<int>(f * 100)) % 2, false, false);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_WidgetsRedrawn)->UseRealTime();

// The floor of a redraw: one masked copy of each face.
void BM_MaskedCopies(benchmark::State& state) {
  Page page;
  SizedDrawingTools* t = page.a.get();
  std::vector<std::unique_ptr<GrBarGraph>> bars;
  std::vector<std::unique_ptr<GrLED>> leds;
  for (int i = 0; i < kCount / 2; ++i) {
    bars.emplace_back(createGrBarGraph("Flow", "kPa", "0.0", "100.0", t));
    leds.emplace_back(createGrLED("Pump", t));
  }
  // The LEDs keep their value, so only their copy is timed; the bars draw no text and no bar.
  for (auto _ : state)
    for (int i = 0; i < kCount / 2; ++i) {
      bars[i]->Draw(page.dc.get(), (i * 37) % 1400, (i * 23) % 900, 0, "", false, false);
      leds[i]->Draw(page.dc.get(), (i * 41) % 1400, (i * 29) % 900, 1, false, false);
    }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MaskedCopies)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A redraw with new values adds a value text, a bar fill and, for half
  // the LEDs, a lamp render to the masked copies: at least a third of their rate.
  return runSideBySide(argc, argv,
                       {{"BM_WidgetsRedrawn/real_time", "BM_MaskedCopies/real_time",
                         "200 widgets redrawn with new values / masked copies", 0.33}});
}
