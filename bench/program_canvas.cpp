// The program canvas model of a large device (N blocks, 1.5 input links a
// block on average): deriving the connections, selecting and deselecting
// every block, and pasting 100 blocks. Each beside the floor of the same
// work: reading every block's input links, setting a flag on every block,
// and the bare deep copies added to a device.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/blkpastebuffer.h"
#include "mainform/mainform.h"
#include "editor/proqvcontents.h"
#include "model/blk_pidfx.h"
#include "model/devicedef.h"
#include "side_by_side.h"

namespace {

// Every fourth block an AV; the others f(x) blocks reading two, three and
// one earlier blocks: six links in four blocks.
CountedPtr<DeviceDef> programDevice(int32_t n) {
  CountedPtr<DeviceDef> d(newDefaultDevice(21, "Dev", 5, 0));
  auto name = [](int32_t i) { return "B" + std::to_string(i); };
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> b(newBlockDef(i % 4 == 0 ? BT_AV : BT_FX, name(i).c_str(), 0));
    if (i % 4 != 0) {
      std::string e = name(i - 1);
      if (i % 4 != 3) e += "+" + name(i > 4 ? i - 4 : 0);
      if (i % 4 == 2) e += "*" + name(i / 2);
      static_cast<FXFncBlkDef*>(b.get())->setExpression(e.c_str());
    }
    b->canvasX = (i % 20) * 300;
    b->canvasY = (i / 20) * 200;
    d->addBlock(b);
  }
  return d;
}

void BM_Rebuild(benchmark::State& state) {
  CountedPtr<DeviceDef> d = programDevice(static_cast<int32_t>(state.range(0)));
  std::unique_ptr<ProqvContents> c(makeProqvContents(d.get(), nullptr));
  auto* mgr = static_cast<ProqvContentsMgr*>(c.get());
  for (auto _ : state) mgr->Rebuild();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Rebuild)->Arg(100)->Arg(512)->UseRealTime();

// The floor of a rebuild: every block's input links read once.
void BM_LinksWalk(benchmark::State& state) {
  CountedPtr<DeviceDef> d = programDevice(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    size_t links = 0;
    for (int32_t i = 0; i < d->countBlocks(kAllBlocksMask); ++i) links += d->getBlockAt(i)->getInputLinks().size();
    benchmark::DoNotOptimize(links);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinksWalk)->Arg(100)->Arg(512)->UseRealTime();

// A main window that takes the command updates, as the workbench's does.
struct QuietMainForm : QVMainForm {
  int updates = 0;
  void enableBlockCommands(bool) override { ++updates; }
  void enablePasteBlocks() override {}
  bool syncDeviceProgram(ControllerRT*, DeviceDef*) override { return true; }
  char* getProjectName(char* buffer, int size) override {
    if (size > 0) buffer[0] = '\0';
    return buffer;
  }
};

// Every select and deselect refreshes Cut, Copy and Delete.
void BM_SelectAllDeselectAll(benchmark::State& state) {
  QuietMainForm form;
  setMainForm(&form);
  CountedPtr<DeviceDef> d = programDevice(static_cast<int32_t>(state.range(0)));
  std::unique_ptr<ProqvContents> c(makeProqvContents(d.get(), nullptr));
  for (auto _ : state) {
    for (int32_t i = 0; i < c->GetBlockCount(); ++i) c->Select(i);
    c->DeselectAll();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  setMainForm(nullptr);
}
BENCHMARK(BM_SelectAllDeselectAll)->Arg(100)->Arg(512)->UseRealTime();

// The floor of selecting: one flag set and cleared a block.
void BM_FlagsOnly(benchmark::State& state) {
  std::vector<int32_t> flags(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    for (auto& f : flags) f |= 1;
    benchmark::ClobberMemory();
    for (auto& f : flags) f &= ~1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlagsOnly)->Arg(100)->Arg(512)->UseRealTime();

void BM_Paste100(benchmark::State& state) {
  makeBlkPasteBuffer();
  CountedPtr<DeviceDef> src = programDevice(100);
  std::unique_ptr<ProqvContents> from(makeProqvContents(src.get(), nullptr));
  for (int32_t i = 0; i < from->GetBlockCount(); ++i) from->Select(i);
  from->CopySelected();
  for (auto _ : state) {
    state.PauseTiming();
    CountedPtr<DeviceDef> dst = programDevice(100);  // every name taken: all renamed
    std::unique_ptr<ProqvContents> to(makeProqvContents(dst.get(), nullptr));
    state.ResumeTiming();
    benchmark::DoNotOptimize(to->Paste());
  }
  state.SetItemsProcessed(state.iterations() * 100);
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>();
}
BENCHMARK(BM_Paste100)->UseRealTime();

// The floor of a paste: the 100 deep copies added to a device.
void BM_CopyAdd100(benchmark::State& state) {
  CountedPtr<DeviceDef> src = programDevice(100);
  for (auto _ : state) {
    state.PauseTiming();
    CountedPtr<DeviceDef> dst = programDevice(100);
    state.ResumeTiming();
    for (int32_t i = 0; i < 100; ++i) dst->addBlock(CountedPtr<FncBlkDef>(copyBlockDef(src->getBlockAt(i).get())));
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CopyAdd100)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runSideBySide(argc, argv,
                       {{"BM_Rebuild/100/real_time", "BM_LinksWalk/100/real_time", "rebuild 100 blocks", 0.3},
                        {"BM_Rebuild/512/real_time", "BM_LinksWalk/512/real_time", "rebuild 512 blocks", 0.3},
                        {"BM_SelectAllDeselectAll/100/real_time", "BM_FlagsOnly/100/real_time",
                         "select and deselect 100 blocks", 0.02},
                        {"BM_SelectAllDeselectAll/512/real_time", "BM_FlagsOnly/512/real_time",
                         "select and deselect 512 blocks", 0.02},
                        {"BM_Paste100/real_time", "BM_CopyAdd100/real_time", "paste 100 blocks", 0.3}});
}
