// The comm pane's "Scan Project Devices" over the emulated line at 115200
// baud through the local runtime: 32 answering controllers, and a range of
// all 247 addresses with nobody on the line. The scanning form runs one
// step every third 50 ms tick after the previous step ended, so a scan
// takes its ticks plus its steps; the steps are measured back to back and
// the ticks added. Each scan is reported as a ratio to its bound: one step
// every 150 ms for an answering device, 150 ms plus the line's time-out for
// a silent address (ratio_to_bound; 1 or less keeps the bound).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "Quorvel/commpane/commpane.h"
#include "Quorvel/commpane/commpane_ids.h"
#include "Quorvel/scanlist/scandlg.h"
#include "forms_src/formvalue.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "runtime/factory/localrtfactory.h"
#include "runtime/qvnet.h"
#include "testing/p1/emuline.h"

namespace {

constexpr int kAnswering = 32;
constexpr int kAllAddresses = 247;
constexpr int kStepTicksMs = 150;  // every third 50 ms tick
constexpr int kTimeOutMs = 50;     // the line's time-out
constexpr int32_t kType = 14;

class QuietScanDlg : public ScanDlg {
 public:
  void setText(const char*) override {}
  void pause() override {}
  void resume() override {}
  void resize(int, int) override {}
};

struct ScanScene {
  ScanScene() {
    platform::ui::ensureApplication();
    setControllerRuntimeFactory(installControllerRuntimeFactory());
    qvNet::SetRequestPauseMs(0);
    installProject();
    ControllerDef* node = theProject->getDefaultController();
    CountedPtr<CommDef> made(newCommDef(PK_SERIAL, 0, "p1"));
    made->getPortDef()->serialPort()->setPortName(line.path().c_str());
    made->getPortDef()->serialPort()->setBaudRate(115200);
    made->getPortDef()->serialPort()->setTimeOut(kTimeOutMs);
    for (int a = 1; a <= kAnswering; ++a) {
      CountedPtr<DeviceDef> d(newDefaultDevice(kType, ("PC" + std::to_string(a)).c_str(), a, 0));
      d->setScanMode(SCAN_OFF);
      made->addDevice(d, -1);
      line.Devices().Add(static_cast<uint8_t>(a), static_cast<uint16_t>(devModelCode(kType)));
    }
    node->addComm(made, -1);
    // Read back, so that the controller's runtime starts with the comm.
    uint8_t* image = nullptr;
    int32_t length = 0;
    theProject->saveMemory(image, length);
    installProject();
    const char* why = nullptr;
    theProject->loadMemory(image, length, &why);
    delete[] image;
    node = theProject->getDefaultController();
    comm = node->getCommAt(node->findComm("p1"));
    pane = new COMMEditorImpl(nullptr);
    DefCord cord;
    comm->getCord(cord);
    pane->setCord(cord);
  }
  // Runs every step of a scan over the list; the steps' seconds.
  double scan() {
    QuietScanDlg dlg;
    char msg[256];
    pane->setCurrentLine(0);
    const auto start = std::chrono::steady_clock::now();
    while (pane->processDevice(&dlg, msg, sizeof msg, 0)) {
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The runtime lets go of the line before the line goes.
  ~ScanScene() {
    delete pane;
    theProject.release();
    setControllerRuntimeFactory(nullptr);
  }
  EmuLine line;
  CommDef* comm = nullptr;
  COMMEditorImpl* pane = nullptr;
};

std::unique_ptr<ScanScene> theScene;

ScanScene& scanScene() {
  if (!theScene) theScene = std::make_unique<ScanScene>();
  return *theScene;
}

void reportScan(benchmark::State& state, int lines, double steps, double boundPerLine) {
  const double scanSeconds = steps + lines * kStepTicksMs / 1000.0;
  state.SetIterationTime(scanSeconds);
  state.counters["step_ms"] = steps * 1000.0 / lines;
  state.counters["ratio_to_bound"] = scanSeconds / (lines * boundPerLine);
}

void BM_ScanAnsweringDevices(benchmark::State& state) {
  ScanScene& s = scanScene();
  s.pane->buildScanLines(false);
  for (auto _ : state) reportScan(state, kAnswering, s.scan(), kStepTicksMs / 1000.0);
}

void BM_ScanSilentAddresses(benchmark::State& state) {
  ScanScene& s = scanScene();
  TextValue range("1-247");
  s.pane->newvalue(IDC_CPANE_RANGE_TEXT, range, -1);
  s.pane->buildScanLines(true);
  // Nobody answers: the devices go quiet for this scan.
  for (int a = 1; a <= kAnswering; ++a) s.line.Devices().Find(static_cast<uint8_t>(a))->SetSilent(true);
  for (auto _ : state) reportScan(state, kAllAddresses, s.scan(), (kStepTicksMs + kTimeOutMs) / 1000.0);
  for (int a = 1; a <= kAnswering; ++a) s.line.Devices().Find(static_cast<uint8_t>(a))->SetSilent(false);
}

BENCHMARK(BM_ScanAnsweringDevices)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSilentAddresses)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  theScene.reset();
  return 0;
}
