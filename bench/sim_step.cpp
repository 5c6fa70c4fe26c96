// One simulation step of a 256-block device with a mix of blocks that a
// real program has (inputs, values, f(x) formulas, logic, selection, tests,
// tables, texts). Reported: nanoseconds per block, and the share of the
// 500 ms step period that 100 such devices take (the bound: below 1.0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "scratch_data.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "runtime/devsim.h"

namespace {

std::string nameOf(const char* base, int i) { return base + std::to_string(i); }
BlkParm wire(const std::string& name) { return BlkParm::make(name.c_str(), 0.0, true); }

template <class T>
T* put(DeviceDef* d, int32_t type, const std::string& name) {
  CountedPtr<FncBlkDef> b(newBlockDef(type, name.c_str(), 0));
  T* typed = static_cast<T*>(b.get());
  d->insertBlock(b);
  return typed;
}

void addFormula(DeviceDef* d, int32_t type, const std::string& name, const std::string& text) {
  CountedPtr<FncBlkDef> b(newBlockDef(type, name.c_str(), 0));
  if (type == BT_FX) static_cast<FXFncBlkDef*>(b.get())->setExpression(text.c_str());
  else static_cast<FXDFncBlkDef*>(b.get())->setExpression(text.c_str());
  d->insertBlock(b);
}

// 16 AI, 32 AV, 16 DV, 64 FX, 32 FXD, 24 LVD, 16 AND, 16 OR, 8 SEL, 8 SELD,
// 8 TST, 8 TBL, 8 TXT.
CountedPtr<DeviceDef> mixedDevice() {
  CountedPtr<DeviceDef> d(newDefaultDevice(21, "Dev", 1, 0));
  d->setScanMode(SCAN_ON);
  for (int i = 0; i < 16; ++i) {
    CountedPtr<FncBlkDef> ai(new AIFncBlkDef(nameOf("AI", i).c_str(), i));
    ai->units.low = static_cast<float>(15 + i);
    d->insertBlock(ai);
  }
  for (int i = 0; i < 32; ++i) {
    auto* av = put<AVFncBlkDef>(d.get(), BT_AV, nameOf("SP", i));
    av->useInitial = true;
    av->initialValue = static_cast<float>(20 + i % 5);
  }
  for (int i = 0; i < 16; ++i) put<DVFncBlkDef>(d.get(), BT_DV, nameOf("DV", i))->useInitial = true;
  for (int i = 0; i < 64; ++i) {
    const std::string ai = nameOf("AI", i % 16), sp = nameOf("SP", i % 32);
    addFormula(d.get(), BT_FX, nameOf("FX", i), "(" + ai + " - " + sp + ") * 1.5 + min(" + ai + ", 30) / 2");
  }
  for (int i = 0; i < 32; ++i) {
    addFormula(d.get(), BT_FXD, nameOf("FD", i), nameOf("AI", i % 16) + " > " + nameOf("SP", i) + " and not " +
                                                     nameOf("DV", i % 16));
  }
  for (int i = 0; i < 24; ++i) {
    auto* l = put<LVDFncBlkDef>(d.get(), BT_LVD, nameOf("LV", i));
    l->input = wire(nameOf("FX", i));
    l->threshold = BlkParm::typed(2.0);
  }
  for (int i = 0; i < 16; ++i) {
    auto* a = put<ANDFncBlkDef>(d.get(), BT_AND, nameOf("AN", i));
    a->inputA = wire(nameOf("LV", i));
    a->inputB = wire(nameOf("FD", i));
    auto* o = put<ORFncBlkDef>(d.get(), BT_OR, nameOf("OR", i));
    o->inputA = wire(nameOf("AN", i));
    o->inputB = wire(nameOf("DV", i));
  }
  for (int i = 0; i < 8; ++i) {
    auto* s = put<SELFncBlkDef>(d.get(), BT_SEL, nameOf("SE", i));
    s->inputA = wire(nameOf("FX", i));
    s->inputB = wire(nameOf("SP", i));
    setFixedText(s->selector, nameOf("OR", i).c_str(), kBlockNameSize);
    auto* sd = put<SELDFncBlkDef>(d.get(), BT_SELD, nameOf("SD", i));
    sd->inputA = wire(nameOf("AN", i));
    sd->inputB = wire(nameOf("OR", i));
    setFixedText(sd->selector, nameOf("DV", i).c_str(), kBlockNameSize);
    auto* t = put<TSTFncBlkDef>(d.get(), BT_TST, nameOf("TS", i));
    t->input = wire(nameOf("AI", i));
    t->setPoint = wire(nameOf("SP", i));
    t->deadbandOn = BlkParm::typed(0.5);
    t->deadbandOff = BlkParm::typed(0.5);
    t->hysteresis = BlkParm::typed(30.0);
    auto* tb = put<TBLFncBlkDef>(d.get(), BT_TBL, nameOf("TB", i));
    setFixedText(tb->input, nameOf("FX", i).c_str(), kBlockNameSize);
    for (int k = 0; k < 10; ++k) tb->points.points.push_back({static_cast<float>(k * 5), static_cast<float>(k * k)});
    put<TXTFncBlkDef>(d.get(), BT_TXT, nameOf("TX", i))->input = wire(nameOf("SD", i));
  }
  return d;
}

void BM_SimStep256(benchmark::State& state) {
  static ScratchData scratch("qvbench_sim");
  CountedPtr<DeviceDef> d = mixedDevice();
  const int32_t blocks = d->countBlocks(kAllBlocksMask);
  CountedPtr<DevSimRT> sim(CreateDevSimRT(d.get(), nullptr, 5.0));
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) sim->Step(true);
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  const double perStepNs = took.count() / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * blocks);
  state.counters["blocks"] = blocks;
  state.counters["ns_per_block"] = perStepNs / blocks;
  // 100 devices stepped one after another within the comm's 500 ms wait.
  state.counters["share_of_500ms_100_devices"] = perStepNs * 100.0 / 500e6;
}
BENCHMARK(BM_SimStep256);

}  // namespace
