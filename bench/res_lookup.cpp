// Program resources: decoding a main-window dialog template and reading the
// resource section of a viewer-sized file.
#include <benchmark/benchmark.h>

#include "platform/resources.h"
#include "platform/ressection.h"

namespace {

// Each benchmark prepares its bytes with the platform library's own writer before the loop, so
// only the reading half is timed. encodeDialog turns a 40-control template into the bytes that
// decodeDialog takes, and buildResSection lays out two resources that are appended to filler for
// parseResSection.
platform::DialogTemplate mainWindow() {
  platform::DialogTemplate d;
  d.cx = 619;
  d.cy = 375;
  d.caption = "Dialog";
  d.fontName = "MS Shell Dlg";
  for (int i = 0; i < 40; ++i) {
    d.controls.push_back({"BUTTON", "Control text " + std::to_string(i), 1000 + i, 0x50010000, 0, i, i, 50, 14});
  }
  return d;
}

void BM_DecodeDialog(benchmark::State& state) {
  std::vector<uint8_t> bytes = platform::encodeDialog(mainWindow());
  for (auto _ : state) {
    platform::DialogTemplate d;
    benchmark::DoNotOptimize(platform::decodeDialog(bytes.data(), bytes.size(), d));
  }
}
BENCHMARK(BM_DecodeDialog);

void BM_ParseSection(benchmark::State& state) {
  std::vector<uint8_t> file(static_cast<size_t>(state.range(0)), 0x90);
  std::vector<platform::ResSectionData> res = {{10, 104, std::vector<uint8_t>(state.range(0) / 4, 1)},
                                               {10, 106, std::vector<uint8_t>(64, 2)}};
  // The section is built for the file's present length and must be appended right at that offset.
  // With an argument of 65536 the first resource is 16384 bytes.
  std::vector<uint8_t> section = platform::buildResSection(res, file.size());
  file.insert(file.end(), section.begin(), section.end());
  for (auto _ : state) {
    platform::ResSection s;
    benchmark::DoNotOptimize(platform::parseResSection(file.data(), file.size(), s));
  }
  // Only the section's bytes count, not the filler before it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(section.size()));
}
BENCHMARK(BM_ParseSection)->Arg(1 << 16)->Arg(1 << 22);

}  // namespace
