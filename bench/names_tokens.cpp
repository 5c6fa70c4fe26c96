// Name lists of many entries saved and read back; tokenizers over long lines.
#include <benchmark/benchmark.h>

#include <string>

#include "qvtoolslib/bstream.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/textutil.h"

namespace {

// The names run from Block_0 to Block_(n-1), so there are no duplicates and the last entry of
// 10000 is Block_9999.
CountedPtr<MutableNameList> bigList(int n) {
  CountedPtr<MutableNameList> list(newMutableNameList());
  for (int i = 0; i < n; ++i) list->Add(("Block_" + std::to_string(i)).c_str());
  return list;
}

void BM_NameListSaveRead(benchmark::State& state) {
  auto list = bigList(10000);
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  for (auto _ : state) {
    // The one memory stream is reused, so it is reset before each save.
    s->Reset();
    {
      // The inner scope destroys the writer before the reader is opened on the same stream.
      pStreamWriter top(s.get(), 1, 1);
      list->Save(top);
    }
    pStreamR top(static_cast<Blob*>(s.get()));
    CountedPtr<NameList> back(readNameList(top));
    // Looks up the last name saved, written in a different case from the stored "Block_9999". The
    // lookup is part of the timed work.
    benchmark::DoNotOptimize(back->IndexOf("block_9999"));
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_NameListSaveRead)->Unit(benchmark::kMillisecond);

void BM_NameListBlob(benchmark::State& state) {
  auto list = bigList(10000);
  for (auto _ : state) {
    // The source list is built once outside the loop, so a pass times only the packing, one Get
    // from the middle and the release.
    CountedPtr<NameList> packed(newNameListBlob(*list));
    benchmark::DoNotOptimize(packed->Get(5000));
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_NameListBlob)->Unit(benchmark::kMillisecond);

// Gives 2000 repeats of a quoted and a bare field, such as "field 0", value, so 4000 fields in
// all, with a comma at the very end.
std::string longLine() {
  std::string line;
  for (int i = 0; i < 2000; ++i) line += "\"field " + std::to_string(i) + "\", value,";
  return line;
}

void BM_sTokens(benchmark::State& state) {
  const std::string line = longLine();
  for (auto _ : state) {
    sTokens t(line.c_str(), nullptr, true);
    // Asking for the last item makes sure the tokenizer has worked through the whole line.
    benchmark::DoNotOptimize(t.Item(t.Count() - 1));
  }
}
BENCHMARK(BM_sTokens);

void BM_csvTokens(benchmark::State& state) {
  const std::string line = longLine();
  for (auto _ : state) {
    csvTokens t(line.c_str(), true);
    benchmark::DoNotOptimize(t.Item(t.Count() - 1));
  }
}
BENCHMARK(BM_csvTokens);

void BM_FindNoCase(benchmark::State& state) {
  // The text is 100002 letters a and then one b, so the only match is at offset 100000. Each
  // earlier offset agrees on two letters and fails on the third, which is costly for a plain scan,
  // and the upper-case pattern forces case folding.
  const std::string text = std::string(100000, 'a') + "aab";
  for (auto _ : state) benchmark::DoNotOptimize(findNoCase(text.c_str(), "AAB"));
}
BENCHMARK(BM_FindNoCase);

}  // namespace
