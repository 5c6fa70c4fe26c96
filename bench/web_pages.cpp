// The web page compiler over pages of 10, 100 and 1000 items (bar graphs,
// LEDs, numerics, texts, links and three-point history graphs in turn):
// the time to write a page's five files and their bytes, with the fitted
// complexity as the "BigO" line. Growth: the time per item of a 1000-item
// page as a ratio to that of a 100-item page, both compiled in each round,
// printed after the runs as the ratio line (the median of the runs); the
// bound is 1.2 (linear growth; quadratic growth would give about 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QVAPPS/webcompiler/webpagecompiler.h"
#include "testing/webpages/webfixturepages.h"

namespace {

webfixture::Page* pageOf(int items) {
  auto* page = new webfixture::Page("Main", "Plant room");
  webfixture::Point p;
  p.description = "Supply temperature after the mixing valve";
  for (int i = 0; i < items; ++i) {
    const int32_t x = (i % 20) * 6000000, y = (i / 20) * 4000000;
    switch (i % 6) {
      case 0: page->bar(x, y, p); break;
      case 1: page->led(x, y, p); break;
      case 2: page->numeric(x, y, p); break;
      case 3: page->text(x, y, "Boiler 2 - return"); break;
      case 4: page->link(x, y, "Next", "Second"); break;
      default: page->graph(x, y, 60000, 20000, 3600.0, {p, p, p}); break;
    }
  }
  return page;
}

int64_t compileAll(WebPageCompiler& c) {
  int64_t bytes = c.WriteHtml(0)->Size();
  bytes += c.WriteScript(0)->Size();
  bytes += c.WriteSvg(0)->Size();
  bytes += c.WritePageData(0)->Size();
  bytes += c.WriteStyle()->Size();
  return bytes;
}

void CompilePage(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  webfixture::ViewerDef def;
  def.add(pageOf(items));
  std::unique_ptr<WebPageCompiler> c(newWebPageCompiler(def, {}));
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = compileAll(*c);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["bytes_per_item"] = static_cast<double>(bytes) / items;
  state.counters["items"] = benchmark::Counter(static_cast<double>(items) * state.iterations(),
                                               benchmark::Counter::kIsRate);
  state.SetComplexityN(items);
}

}  // namespace

void Growth(benchmark::State& state) {
  webfixture::ViewerDef small, large;
  small.add(pageOf(100));
  large.add(pageOf(1000));
  std::unique_ptr<WebPageCompiler> a(newWebPageCompiler(small, {}));
  std::unique_ptr<WebPageCompiler> b(newWebPageCompiler(large, {}));
  using Clock = std::chrono::steady_clock;
  Clock::duration tSmall{}, tLarge{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(compileAll(*a));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(compileAll(*b));
    tSmall += t1 - t0;
    tLarge += Clock::now() - t1;
  }
  const double perSmall = std::chrono::duration<double>(tSmall).count() / 100;
  const double perLarge = std::chrono::duration<double>(tLarge).count() / 1000;
  state.counters["growth_1000_vs_100"] = perLarge / perSmall;
}

BENCHMARK(Growth)->Unit(benchmark::kMillisecond);
BENCHMARK(CompilePage)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

namespace {

// Keeps the growth ratio of every reported run (not of the runs that only
// size the iteration count) for the line printed at the end.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("growth_1000_vs_100");
      if (r.run_type == Run::RT_Iteration && it != r.counters.end()) growths.push_back(it->second.value);
    }
  }
  std::vector<double> growths;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::vector<double>& g = reporter.growths;
  if (!g.empty()) {
    std::sort(g.begin(), g.end());
    std::printf("%-40s ratio %.2f (bound 1.20, median of %zu)\n", "per-item time 1000 / 100 items", g[g.size() / 2],
                g.size());
  }
  return 0;
}
