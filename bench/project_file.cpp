// Saving and loading a large project: 20 controllers of 8 comms of 30
// devices of 40 blocks each. Reports the image size and the process's peak
// resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "model/fncblkdef.h"
#include "model/project_file.h"

namespace {

struct Owner : ProjectParent {
  void changed(uint32_t) override {}
  DefCord& getCord(DefCord& out, ControllerDef* c, const uint8_t stamp[16]) override {
    out = DefCord::forControllerId(c->getName(), stamp);
    return out;
  }
  void changed() override {}
  FncBlkDef* blockOfCord(DefCord) override { return nullptr; }
};

constexpr int32_t kBlockTypes[] = {BT_AV, BT_DV, BT_PID, BT_DLY, BT_CTR, BT_AND, BT_OR, BT_SEL};

CountedPtr<DeviceDef> makeDevice(int32_t address) {
  CountedPtr<DeviceDef> d(newDefaultDevice(14, ("Dev" + std::to_string(address)).c_str(), address, 0));
  for (int b = 0; b < 40; ++b) {
    int32_t type = kBlockTypes[b % 8];
    std::string name = "B" + std::to_string(b + 1);
    d->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(type, name.c_str(), 0)));
  }
  return d;
}

// Built once: the image of the whole project.
const std::vector<uint8_t>& bigImage() {
  static std::vector<uint8_t> image = [] {
    ProjectData data;
    for (int c = 0; c < 20; ++c) {
      CountedPtr<ControllerDef> ctl(newControllerDef(CT_NETWORK, 0, ("Ctrl" + std::to_string(c)).c_str()));
      for (int m = 0; m < 8; ++m) {
        CountedPtr<CommDef> line(newCommDef(0, 0, ("comm" + std::to_string(m)).c_str()));
        for (int a = 1; a <= 30; ++a) line->addDevice(makeDevice(a), -1);
        ctl->addComm(line, -1);
      }
      data.controllers.push_back(ctl);
    }
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    projectToMemory(bytes, n, data);
    std::vector<uint8_t> out(bytes, bytes + n);
    delete[] bytes;
    return out;
  }();
  return image;
}

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_LoadProject(benchmark::State& state) {
  const auto& image = bigImage();
  Owner owner;
  for (auto _ : state) {
    ProjectData data;
    const char* error = nullptr;
    bool ok = projectFromMemory(image.data(), static_cast<int32_t>(image.size()), data, &owner, &error);
    benchmark::DoNotOptimize(ok);
    for (auto& c : data.controllers) c->setListener(nullptr);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
  state.counters["image_MB"] = static_cast<double>(image.size()) / (1024.0 * 1024.0);
  state.counters["peak_RSS_MB"] = peakMegabytes();
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

void BM_SaveProject(benchmark::State& state) {
  const auto& image = bigImage();
  Owner owner;
  ProjectData data;
  const char* error = nullptr;
  projectFromMemory(image.data(), static_cast<int32_t>(image.size()), data, &owner, &error);
  for (auto _ : state) {
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    projectToMemory(bytes, n, data);
    benchmark::DoNotOptimize(bytes);
    delete[] bytes;
  }
  for (auto& c : data.controllers) c->setListener(nullptr);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
  state.counters["peak_RSS_MB"] = peakMegabytes();
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

}  // namespace
