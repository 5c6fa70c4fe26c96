/*
 * Times the compiling of 10,000 expression texts. The texts are built once, before the timed loop;
 * each pass then gives every text a new compiler and a new program to fill, and sums the
 * instructions so that the work has a result.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/fxcompiler.h"

namespace {

// 10,000 expressions of varied shape: operators of both levels, unary
// operators, functions, nesting and numbers in every form the lexer reads.
std::vector<std::string> makeExpressions() {
  const char* shapes[] = {
      "(AI%d + AI%d) / 2",
      "max(T%d, T%d) > 21 and not DI3",
      "sin(x%d) * cos(y%d) + sqrt(abs1)",
      "pow(AV%d, 2) - mod(CTR%d, 7) * 1.5e3",
      "-(a%d - b%d) * (c + d) / (e - 0x10)",
      "min(max(PID%d, 0), 100) <> %d",
      "dt() * RATE%d + LAST%d",
      "exp(log(AI%d)) >= 0.25 or DV%d = 1",
  };
  std::vector<std::string> out;
  out.reserve(10000);
  char buf[160];
  for (int i = 0; i < 10000; ++i) {
    // Two numbers are passed whatever the shape, and a shape with one placeholder ignores the
    // second, so a shape may hold at most two. For i = 9, shape 1 gives "max(T9, T1) > 21 and not
    // DI3".
    std::snprintf(buf, sizeof buf, shapes[i % 8], i, i / 8);
    out.emplace_back(buf);
  }
  return out;
}

void BM_FxCompile10000(benchmark::State& state) {
  const auto expressions = makeExpressions();
  for (auto _ : state) {
    size_t instructions = 0;
    for (const auto& text : expressions) {
      CountedPtr<FxCompiler> c(newFxCompiler(text.c_str()));
      FxPgDef out;
      const char* error = nullptr;
      if (c->Compile(out, &error)) instructions += out.instructions.size();
    }
    benchmark::DoNotOptimize(instructions);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FxCompile10000)->Unit(benchmark::kMillisecond);

}  // namespace
