// Saving, loading and copying a controller with many comms and devices,
// and the address and name searches that the comm dialogs run.
#include <benchmark/benchmark.h>

#include "model/controllerdef.h"
#include "model/pagedef.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

namespace {

// One comm of each port kind, each with `devices` devices.
CountedPtr<ControllerDef> makeController(int32_t devices) {
  CountedPtr<ControllerDef> c(newControllerDef(CT_LOCAL, 1, "DefaultController"));
  // Six comms are added, kinds 0 to 5, so 4 devices a comm make 24 in all and 32 make 192. Each
  // comm is in the controller before the next name is asked for.
  for (int32_t kind = 0; kind <= 5; ++kind) {
    CountedPtr<CommDef> comm(newCommDef(kind, 0, c->uniqueCommNameOfKind(kind)));
    c->addComm(comm, -1);
    for (int32_t d = 0; d < devices; ++d)
      comm->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(14, "dev", comm->nextFreeAddress(1), 0)), -1);
  }
  return c;
}

void BM_SaveController(benchmark::State& state) {
  auto c = makeController(static_cast<int32_t>(state.range(0)));
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  for (auto _ : state) {
    // The byte count after the loop multiplies the final stream size by the iterations, so the
    // stream must hold one save at a time and not a growing row of them.
    s->Reset();
    pStreamWriter w(s.get(), 1, 1);
    c->save(w);
  }
  state.SetBytesProcessed(state.iterations() * s->StreamSize());
}
BENCHMARK(BM_SaveController)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_LoadController(benchmark::State& state) {
  auto c = makeController(static_cast<int32_t>(state.range(0)));
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    // The writer has a scope of its own, so it is gone before the loop reads the stream's data and
    // size.
    pStreamWriter w(s.get(), 1, 1);
    c->save(w);
  }
  for (auto _ : state) {
    BlobRef blob(s->Data(), static_cast<int32_t>(s->StreamSize()));
    pStreamR top(&blob);
    // The loaded controller is released at the end of each pass, so the time covers letting it go
    // as well as building it.
    CountedPtr<ControllerDef> back(newControllerDefFromStream(top));
    benchmark::DoNotOptimize(back.get());
  }
  state.SetBytesProcessed(state.iterations() * s->StreamSize());
}
BENCHMARK(BM_LoadController)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_CloneController(benchmark::State& state) {
  // 16 devices on each of the six comms: 96 devices to copy a pass.
  auto c = makeController(16);
  for (auto _ : state) {
    CountedPtr<ControllerDef> copy(cloneControllerDef(c.get()));
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_CloneController)->Unit(benchmark::kMicrosecond);

// The worst case of the address search: a full line.
void BM_NextFreeAddressFullLine(benchmark::State& state) {
  CountedPtr<CommDef> comm(newCommDef(0, 0, "comm"));
  // Addresses 1 to 254 are all taken, so a search from 1 finds no gap among them. Nothing is added
  // in the loop, so each pass repeats the same search.
  for (int32_t a = 1; a <= 254; ++a) comm->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(21, "d", a, 0)), -1);
  for (auto _ : state) benchmark::DoNotOptimize(comm->nextFreeAddress(1));
}
BENCHMARK(BM_NextFreeAddressFullLine)->Unit(benchmark::kMicrosecond);

void BM_UniqueCommNameCrowded(benchmark::State& state) {
  auto c = makeController(0);
  // Each name is asked for after the comm before it was added, so the names already given out
  // count as taken. The name from the timed call is not used for a new comm, so each pass faces
  // the same crowd.
  for (int32_t i = 0; i < 60; ++i) c->addComm(CountedPtr<CommDef>(newCommDef(0, 0, c->uniqueCommName("comm"))), -1);
  for (auto _ : state) benchmark::DoNotOptimize(c->uniqueCommName("comm"));
}
BENCHMARK(BM_UniqueCommNameCrowded)->Unit(benchmark::kMicrosecond);

void BM_PageRoundTrip(benchmark::State& state) {
  PageDef page(nullptr, "Main");
  // Two items a turn make 100 items, and the 50 graphs carry 8 cords each, 400 in all.
  for (int32_t i = 0; i < 50; ++i) {
    page.addItem(CountedPtr<PageItemDef>(new NumericItemDef(&page, i, i, 0, 0, nullptr, 0)));
    auto* g = new GraphItemDef(&page, 0, 0, 60000, 30000);
    g->cords.assign(8, DefCord::forController("Ctrl"));
    page.addItem(CountedPtr<PageItemDef>(g));
  }
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  for (auto _ : state) {
    s->Reset();
    {
      pStreamWriter w(s.get(), 1, 1);
      page.save(w);
    }
    BlobRef blob(s->Data(), static_cast<int32_t>(s->StreamSize()));
    pStreamR top(&blob);
    PageDef back(nullptr, top);
    benchmark::DoNotOptimize(back.itemCount());
  }
}
BENCHMARK(BM_PageRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
