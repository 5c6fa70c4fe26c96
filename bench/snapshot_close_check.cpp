// The close check of a block editor on a snapshot block of 10,000 points
// (the block written again and compared with the record taken at the
// opening, then the editor hidden), over the snapshot dialog, against
// writing the block alone.
#include <memory>
#include <string>

#include "editor/fncblk_editor/blkeditors_ids.h"
#include "editor/fncblk_editor/fncblkeditor.h"
#include "editor/fncblk_editor/fncblkeditorhlp.h"
#include "editor/fncblk_editor/typehelpers.h"
#include "forms_src/formintl.h"
#include "model/blk_misc.h"
#include "model/devicedef.h"
#include "platform/ui/uiwindow.h"
#include "side_by_side.h"

namespace {

constexpr int kPoints = 10000;

struct Snapshot {
  Snapshot() {
    platform::ui::ensureApplication();
    device.reset(newDefaultDevice(21, "Dev", 7, 0));
    CountedPtr<FncBlkDef> b(newBlockDef(BT_SNP, "SNP1", 0));
    std::string list;
    for (int i = 0; i < kPoints; ++i) list += "AV" + std::to_string(i) + "\r\n";
    block = static_cast<SNPFncBlkDef*>(b.get());
    snapshotPointsParse(block, list.c_str());
    device->addBlock(b);
  }
  CountedPtr<DeviceDef> device;
  SNPFncBlkDef* block = nullptr;
};

void BM_CloseCheck(benchmark::State& state) {
  Snapshot s;
  EditorHelpers hs;
  hs.push_back(std::make_unique<FncBlkEditorHlp>());
  hs.push_back(std::make_unique<SNPFncBlkEditorHlp>());
  auto editor = std::make_unique<FncBlkEditor>(IDD_SNP_EDITOR, nullptr, nullptr, nullptr, std::move(hs));
  editor->bindBlock(s.device.get(), s.block);
  for (auto _ : state) benchmark::DoNotOptimize(editor->Action(kCtlClose));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CloseCheck)->UseRealTime();

void BM_SerialiseOnly(benchmark::State& state) {
  Snapshot s;
  for (auto _ : state) benchmark::DoNotOptimize(serialiseBlock(s.block));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerialiseOnly)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Bound: the check is one more write of the block and a comparison of
  // equal lengths, so at least 0.4 of the rate of one write.
  return runSideBySide(argc, argv,
                       {{"BM_CloseCheck/real_time", "BM_SerialiseOnly/real_time",
                         "SNP 10,000 points close check / write", 0.4}});
}
