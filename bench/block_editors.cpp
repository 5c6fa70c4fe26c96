// Opening the block editors: the first opening of each type's editor (made
// from the catalogue over its dialog template, bound to a block, loaded and
// shown) against a repeated opening of the cached editor (bound, loaded and
// shown). Types whose dialog template is not in this program are skipped
// with a note.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/fncblk_editor/blkeditors.h"
#include "forms_src/formintl.h"
#include "model/blk_io.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "platform/ui/uiwindow.h"
#include "testing/fakes/model/anyblock.h"
#include "side_by_side.h"

namespace {

// A device holding one block of every type 1..40.
struct Blocks {
  Blocks() {
    platform::ui::ensureApplication();
    device.reset(newDefaultDevice(21, "Dev", 7, 0));
    for (int32_t type = 1; type <= 40; ++type) {
      std::string name = "B" + std::to_string(type);
      CountedPtr<FncBlkDef> b(newAnyBlock(type, name.c_str()));
      device->addBlock(b);
      blocks[type] = b.get();
    }
  }
  CountedPtr<DeviceDef> device;
  std::map<int32_t, FncBlkDef*> blocks;
};

Blocks& scene() {
  static Blocks b;
  return b;
}

bool hasTemplate(int32_t type) {
  platform::DialogTemplate tpl;
  const EditorSpec* spec = editorSpecOf(type);
  return spec != nullptr && loadDialogTemplate(spec->dialogId, tpl);
}

void openOnce(FncBlkEditor* e, FncBlkDef* block) {
  e->bindBlock(scene().device.get(), block);
  e->show(false);
  e->closeEditor();
}

void BM_FirstOpening(benchmark::State& state) {
  const auto type = static_cast<int32_t>(state.range(0));
  if (!hasTemplate(type)) {
    state.SkipWithError("no dialog template for this type in this program");
    return;
  }
  FncBlkDef* block = scene().blocks[type];
  for (auto _ : state) {
    std::unique_ptr<FncBlkEditor> e(makeBlockEditor(type, nullptr, nullptr));
    openOnce(e.get(), block);
  }
  platform::ui::flushDeferredDeletes();
  state.SetItemsProcessed(state.iterations());
}

void BM_RepeatedOpening(benchmark::State& state) {
  const auto type = static_cast<int32_t>(state.range(0));
  if (!hasTemplate(type)) {
    state.SkipWithError("no dialog template for this type in this program");
    return;
  }
  FncBlkDef* block = scene().blocks[type];
  std::unique_ptr<FncBlkEditor> e(makeBlockEditor(type, nullptr, nullptr));
  for (auto _ : state) openOnce(e.get(), block);
  e.reset();
  platform::ui::flushDeferredDeletes();
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FirstOpening)->DenseRange(1, 40)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatedOpening)->DenseRange(1, 40)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// The cached editor against a fresh one: what the manager's cache saves on
// every later opening of a type (at least as fast as a first opening).
int main(int argc, char** argv) {
  std::vector<BenchPair> pairs;
  for (int type = 1; type <= 40; ++type) {
    std::string arg = "/" + std::to_string(type) + "/real_time";
    pairs.push_back({"BM_RepeatedOpening" + arg, "BM_FirstOpening" + arg,
                     "type " + std::to_string(type) + ": repeated vs first opening", 1.0});
  }
  return runSideBySide(argc, argv, pairs);
}
