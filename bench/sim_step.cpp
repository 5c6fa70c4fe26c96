// One simulation step of a 256-block device with a mix of blocks that a
// real program has (inputs, values, f(x) formulas, logic, selection, tests,
// tables, texts, timing, counting, clocks, PID loops, system values and
// e-mail). Reported: nanoseconds per block, and the share of the 500 ms
// step period that 100 such devices take (the bound: below 1.0). Then one
// device per block type of the time-dependent kinds: nanoseconds per block
// of that type (8 held values feed them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "scratch_data.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_clock.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/devicedef.h"
#include "runtime/sim/devsim.h"

namespace {

std::string nameOf(const char* base, int i) { return base + std::to_string(i); }
// Makes a parameter that names its source block, where BlkParm::typed carries a constant. The name
// must match that of a block in the same device, so renaming a source means changing its readers
// too.
BlkParm wire(const std::string& name) { return BlkParm::make(name.c_str(), 0.0, true); }

// The cast is unchecked: T must be the definition class that newBlockDef makes for this type.
// Callers fill in the fields after the block is inserted, so they rely on the device holding this
// very object and not a copy.
template <class T>
T* put(DeviceDef* d, int32_t type, const std::string& name) {
  CountedPtr<FncBlkDef> b(newBlockDef(type, name.c_str(), 0));
  T* typed = static_cast<T*>(b.get());
  d->insertBlock(b);
  return typed;
}

// Unlike put, this sets the expression before the block goes into the device. Any type other than
// BT_FX is cast to FXDFncBlkDef, so pass only BT_FX or BT_FXD.
void addFormula(DeviceDef* d, int32_t type, const std::string& name, const std::string& text) {
  CountedPtr<FncBlkDef> b(newBlockDef(type, name.c_str(), 0));
  if (type == BT_FX) static_cast<FXFncBlkDef*>(b.get())->setExpression(text.c_str());
  else static_cast<FXDFncBlkDef*>(b.get())->setExpression(text.c_str());
  d->insertBlock(b);
}

// A block of one of the time-dependent types, fed from the held values
// SP<i % 8> and DV<i % 8>.
void addTimed(DeviceDef* d, int32_t type, int i) {
  const std::string name = nameOf(blockTypeCodeOf(type), i);
  // The modulus is 8 because BM_SimStepOfType has only SP0 to SP7 and DV0 to DV7; the mixed device
  // has more of both. For i = 13 the sources are SP5 and DV5.
  const std::string sp = nameOf("SP", i % 8), dv = nameOf("DV", i % 8);
  switch (type) {
    case BT_DLY: put<DLYFncBlkDef>(d, type, name)->input = wire(dv); break;
    case BT_PUL: put<PULFncBlkDef>(d, type, name)->input = wire(dv); break;
    case BT_PWM: put<PWMFncBlkDef>(d, type, name)->input = wire(sp); break;
    case BT_CTR: setFixedText(put<CTRFncBlkDef>(d, type, name)->countInput, dv.c_str(), kBlockNameSize); break;
    case BT_CLK: {
      auto* k = put<CLKFncBlkDef>(d, type, name);
      // Only the first line is filled in: all seven days, and the 40 slots from 32 to 71.
      for (int day = 0; day < 7; ++day) k->lines[0].days[day] = 1;
      for (int slot = 32; slot < 72; ++slot) k->lines[0].slots.slots[slot] = 1;
      break;
    }
    case BT_SCH: {
      auto* s = put<SCHFncBlkDef>(d, type, name);
      for (int day = 0; day < 7; ++day) {
        // 480 and 1020 minutes are 8 and 17 hours, the same nine-hour window on each day.
        s->startMinutes[day] = 480;
        s->endMinutes[day] = 1020;
      }
      break;
    }
    // Spreads the blocks over items 0 to 8. The mixed device passes i = 6 and 16, which gives
    // items 6 and 7.
    case BT_RTC: put<RTCFncBlkDef>(d, type, name)->item = i % 9; break;
    case BT_PID: {
      auto* p = put<PIDFncBlkDef>(d, type, name);
      // The process value comes from the neighbour of the set point's source, so the loop has a
      // lasting error to work on. With i = 7 in BM_SimStepOfType, pv reads SP0 (20) and the set
      // point SP7 (27).
      p->pv = wire(nameOf("SP", (i + 1) % 8));
      p->setPoint = wire(sp);
      p->derivative = BlkParm::typed(0.5);
      p->enable = BlkParm::typed(1.0);
      break;
    }
    case BT_SYS: put<SYSFncBlkDef>(d, type, name)->item = i % 5; break;
    case BT_EM: {
      auto* m = put<EMFncBlkDef>(d, type, name);
      setFixedText(m->trigger, dv.c_str(), kBlockNameSize);  // held: never fires
      setFixedText(m->message, "Value %SP0 at %SP1", EMFncBlkDef::kMessageSize);
      break;
    }
    // A type without a case adds no block, yet BM_SimStepOfType still divides by 240, so its time
    // per block would come out too low.
    default: break;
  }
}

// Each entry needs a case in addTimed. The list also sets the runs of BM_SimStepOfType, and
// mixedDevice indexes it modulo 10, so a change of length must be carried over there.
constexpr int32_t kTimedTypes[] = {BT_DLY, BT_PUL, BT_PWM, BT_CTR, BT_CLK, BT_SCH, BT_RTC, BT_PID, BT_SYS, BT_EM};

// 16 AI, 32 AV, 16 DV, 64 FX, 32 FXD, 24 LVD, 16 AND, 16 OR, 8 SEL, 8 SELD,
// 8 TST, 8 TBL, 8 TXT; of these 20 FX become two of each time-dependent
// type.
CountedPtr<DeviceDef> mixedDevice() {
  // Blocks go in so that every name a block refers to belongs to one inserted before it. The loops
  // below add 256 blocks in all.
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
  // The type at index t gets i = t and i = t + 10, so the two blocks of a type differ in name and
  // sources: BT_DLY reads DV0 and then DV2.
  for (int i = 0; i < 20; ++i) addTimed(d.get(), kTimedTypes[i % 10], i);
  // 44 formulas, since the 20 timed blocks take the place of the rest of the 64. Inputs repeat
  // after 16 and held values after 32: FX33 reads AI1 and SP1.
  for (int i = 0; i < 44; ++i) {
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
  // These blocks form chains through the kinds above: FX0 feeds LV0, which meets FD0 in AN0; AN0
  // feeds OR0, and OR0 is the selector of SE0 below.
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
    // Ten points with rising x on a square curve: (0, 0), (5, 1), (10, 4) and so on to (45, 81).
    for (int k = 0; k < 10; ++k) tb->points.points.push_back({static_cast<float>(k * 5), static_cast<float>(k * k)});
    put<TXTFncBlkDef>(d.get(), BT_TXT, nameOf("TX", i))->input = wire(nameOf("SD", i));
  }
  return d;
}

void BM_SimStep256(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; one folder then serves all the calls. It comes before the simulation is
  // created so that QV_DATA_DIR is already set by then.
  static ScratchData scratch("qvbench_sim");
  CountedPtr<DeviceDef> d = mixedDevice();
  // Counted from the device and not written as 256, so the figures per block follow any change to
  // the mix.
  const int32_t blocks = d->countBlocks(kAllBlocksMask);
  CountedPtr<DevSimRT> sim(CreateDevSimRT(d.get(), nullptr, 5.0));
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) sim->Step(true);
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  // At 25,600 ns a step, 256 blocks cost 100 ns each, and 100 devices take 2.56 ms, a share of
  // 0.00512 of the 500e6 ns period.
  const double perStepNs = took.count() / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * blocks);
  state.counters["blocks"] = blocks;
  state.counters["ns_per_block"] = perStepNs / blocks;
  // 100 devices stepped one after another within the comm's 500 ms wait.
  state.counters["share_of_500ms_100_devices"] = perStepNs * 100.0 / 500e6;
}
BENCHMARK(BM_SimStep256);

// 8 AV, 8 DV and 240 blocks of one type.
void BM_SimStepOfType(benchmark::State& state) {
  static ScratchData scratch("qvbench_sim");
  const int32_t type = static_cast<int32_t>(state.range(0));
  CountedPtr<DeviceDef> d(newDefaultDevice(21, "Dev", 1, 0));
  d->setScanMode(SCAN_ON);
  for (int i = 0; i < 8; ++i) {
    auto* av = put<AVFncBlkDef>(d.get(), BT_AV, nameOf("SP", i));
    av->useInitial = true;
    av->initialValue = static_cast<float>(20 + i);
    put<DVFncBlkDef>(d.get(), BT_DV, nameOf("DV", i))->useInitial = true;
  }
  constexpr int kTyped = 240;
  for (int i = 0; i < kTyped; ++i) addTimed(d.get(), type, i);
  CountedPtr<DevSimRT> sim(CreateDevSimRT(d.get(), nullptr, 5.0));
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) sim->Step(true);
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  // The benchmark's name shows only the numeric type, so the label adds its code.
  state.SetLabel(blockTypeCodeOf(type));
  // The 16 held values are stepped and timed too but not counted in the divisor, so their cost is
  // spread over the 240 typed blocks.
  state.counters["ns_per_block"] = took.count() / static_cast<double>(state.iterations()) / kTyped;
}
// Registers one run for each listed type; the argument comes back as state.range(0).
BENCHMARK(BM_SimStepOfType)->Apply([](benchmark::internal::Benchmark* b) {
  for (int32_t type : kTimedTypes) b->Arg(type);
});

}  // namespace
