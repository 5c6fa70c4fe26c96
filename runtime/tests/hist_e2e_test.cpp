// The feeders of live pages and trend charts over a local runtime opened
// with a project: a page's value table refreshed from emulated P1
// controllers, a simulated comm and the internal comm, and a chart's
// history read back from what the runtime's recorder kept of a simulated
// device.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Hist/histparmmgr.h"
#include "Hist/histrecorder_impl.h"
#include "Hist/parmhistdatamgr.h"
#include "Hist/pointitemdatamgr.h"
#include "model/project_mgr.h"
#include "qvtoolslib/clock.h"
#include "testing/runtime/localrt_fixture.h"

namespace {

constexpr int64_t kSecond = 10000000;  // history times count 100 ns

void waitDone(const std::atomic<uint8_t>& done) {
  while (done.load() == 0) std::this_thread::yield();
}

// The fixture's controller as a project's: the project asks this factory
// for the runtime of the controller and hands it out by name, the way the
// program's factory does. The simulated devices record into a recorder the
// test steps.
class HistE2E : public LocalRTFixture, public ControllerRuntimeFactory {
 protected:
  HistE2E() : history_(new HistRecorderRTImpl(false)) {
    g_histRecorder = history_;  // the simulated devices report to the program's recorder
    setControllerRuntimeFactory(this);
    installProject();
  }
  ~HistE2E() override {
    page_.reset();  // the feeders stop before the runtime goes
    chart_.reset();
    series_.reset();
    theProject.release();
    setControllerRuntimeFactory(nullptr);
  }

  ControllerRT* CreateControllerRTLocal(ControllerDef* controller, int32_t) override {
    LocalRTSetup s = setup();
    s.recorder = history_;
    return CreateControllerRTLocalWith(controller, s);
  }
  ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return nullptr; }
  ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override { return nullptr; }
  void startHistoryRecorder(int32_t, int32_t) override {}

  // The project with the controller; its comms scanned once.
  void open() {
    buildDef();
    ASSERT_NE(theProject->addController(def_), nullptr);
    ASSERT_TRUE(runtime());
    scanLine();
    stepSim();
  }
  RuntimeRef runtime() { return theProject->runtimeOfCord(DefCord::forController("Ctrl")); }

  // The page's done flag outlives the manager: its thread sets it once
  // more as it stops.
  void refresh() {
    pageDone_.store(0);
    page_->Trigger(&pageDone_);
    waitDone(pageDone_);
  }
  float emulated(int32_t address, const char* block) {
    std::lock_guard<std::mutex> hold(emuMutex_);
    return devices_.Find(static_cast<uint8_t>(address))->Value(device("Line1", address)->findBlock(block));
  }
  void setEmulated(int32_t address, const char* block, float value) {
    std::lock_guard<std::mutex> hold(emuMutex_);
    devices_.Find(static_cast<uint8_t>(address))->SetValue(device("Line1", address)->findBlock(block), value);
  }

  // One record of the simulated device every 5 s: SP3 is set to each value
  // in turn, the comm steps once, and the recorder records that sample.
  void record(const std::vector<float>& sp3) {
    RuntimeRef rt = runtime();
    for (float v : sp3) {
      ASSERT_TRUE(rt->DevSetV(blockCord("Sim1", 3, "SP3"), v).IsOk());
      stepSim();
      clock_.AdvanceMs(4500);
      history_->RecordStep();
    }
  }
  // Records what the comms scanned so far (opening the project stepped
  // them); the start of what the test records next.
  HistTime settle() {
    clock_.AdvanceMs(5000);
    history_->RecordStep();
    return now() + 1;
  }
  static HistTime now() { return static_cast<HistTime>(theClock().UtcNow()); }
  static std::vector<float> averages(const ParmHistData& series) {
    std::vector<float> out;
    for (int32_t s = 0; s < series.GetSegmentCount(); ++s)
      for (int32_t i = 0; i < series.GetSampleCount(s); ++i) out.push_back(series.GetSample(s, i)->average);
    return out;
  }

  CountedPtr<HistRecorderRTImpl> history_;
  std::atomic<uint8_t> pageDone_{0};
  std::unique_ptr<PointItemDataMgr> page_;
  std::unique_ptr<HistParmMgr> chart_;
  std::unique_ptr<ParmHistDataMgr> series_;
};

TEST_F(HistE2E, APagesPointsOnASimulatedCommAndOnP1DevicesRefreshWithTheirValues) {
  open();
  page_.reset(createPointItemDataMgr());
  EXPECT_EQ(page_->AddPoint(blockCord("Line1", 5, "A2")), 0);
  EXPECT_EQ(page_->AddPoint(blockCord("Sim1", 3, "SP3")), 1);
  EXPECT_EQ(page_->AddPoint(blockCord("Line1", 6, "A1")), 2);
  EXPECT_EQ(page_->AddPoint(blockCord("Line1", 5, "A3")), 3);
  EXPECT_EQ(page_->AddPoint(blockCord("Sim1", 3, "X")), 4);
  EXPECT_EQ(page_->AddPoint(blockCord("InternalComm", 247, "Own")), 5);
  page_->Start();
  refresh();
  EXPECT_EQ(page_->GetValue(0), emulated(5, "A2"));
  EXPECT_EQ(page_->GetValue(1), 3.0f);
  EXPECT_EQ(page_->GetValue(2), emulated(6, "A1"));
  EXPECT_EQ(page_->GetValue(3), emulated(5, "A3"));
  EXPECT_EQ(page_->GetValue(4), 3.0f);
  EXPECT_EQ(page_->GetValue(5), 42.0f);

  // A controller's own change, and values the page sets on both comms.
  setEmulated(6, "A1", 77.0f);
  page_->SetValue(1, 9.5f);
  page_->SetValue(3, 12.5f);
  EXPECT_EQ(page_->GetValue(1), 9.5f);  // at once
  EXPECT_EQ(page_->GetValue(3), 12.5f);
  scanLine();
  stepSim();
  EXPECT_EQ(emulated(5, "A3"), 12.5f) << "the write reached the controller";
  refresh();
  EXPECT_EQ(page_->GetValue(0), emulated(5, "A2"));
  EXPECT_EQ(page_->GetValue(1), 9.5f);
  EXPECT_EQ(page_->GetValue(2), 77.0f);
  EXPECT_EQ(page_->GetValue(3), 12.5f);
  EXPECT_EQ(page_->GetValue(4), 3.0f);
}

TEST_F(HistE2E, AReadPastADevicesBlocksMarksItsGroupMissingWhileTheOthersRefresh) {
  open();
  page_.reset(createPointItemDataMgr());
  DefCord gone = blockCord("Line1", 6, "A1");
  gone.blockIndex = 40;  // past the device's blocks
  page_->AddPoint(blockCord("Line1", 6, "A2"));
  page_->AddPoint(gone);
  page_->AddPoint(blockCord("Line1", 5, "A1"));
  page_->AddPoint(blockCord("Sim1", 3, "SP3"));
  page_->Start();
  refresh();
  EXPECT_EQ(page_->GetValue(0), kMissingValue);
  EXPECT_EQ(page_->GetValue(1), kMissingValue);
  EXPECT_EQ(page_->GetValue(2), emulated(5, "A1"));
  EXPECT_EQ(page_->GetValue(3), 3.0f);
  float v = 0;
  const RTStatus s = runtime()->DevGetV(gone, v);
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_EQ(std::string(s.text), "Cord(" + std::string(gone.toText(4)) + ") Block ix(40) not found");
}

TEST_F(HistE2E, ChartSeriesOfASimulatedDeviceHoldTheRecordedValues) {
  open();
  const HistTime start = settle();
  record({10, 11, 12, 13, 14, 15});
  RuntimeRef rt = runtime();
  const std::vector<DefCord> points = {blockCord("Sim1", 3, "SP3"), blockCord("Sim1", 3, "X")};
  series_.reset(createParmHistDataMgr(std::shared_ptr<HistDataSource>(newRTHistDataSource(rt)), points));
  series_->Select(points);
  std::atomic<uint8_t> done{0};
  HistTime end = now();
  series_->TriggerScan(start, end, &done);
  waitDone(done);
  std::unique_ptr<ParmHistData> sp3(series_->GetParmHistData(points[0], start, end, 5));
  std::unique_ptr<ParmHistData> x(series_->GetParmHistData(points[1], start, end, 5));
  EXPECT_EQ(averages(*sp3), (std::vector<float>{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(averages(*x), (std::vector<float>(6, 3.0f)));

  // A live window: the next read extends the held history.
  record({20, 21});
  end = now();
  done.store(0);
  series_->TriggerScan(start, end, &done);
  waitDone(done);
  sp3.reset(series_->GetParmHistData(points[0], start, end, 5));
  EXPECT_EQ(averages(*sp3), (std::vector<float>{10, 11, 12, 13, 14, 15, 20, 21}));
}

TEST_F(HistE2E, AChartsParametersOfASimulatedDeviceGetSeriesWithItsValues) {
  open();
  const HistTime start = settle();
  record({4, 5, 6, 7});
  chart_.reset(createHistParmMgr({blockCord("Sim1", 3, "X"), blockCord("Sim1", 3, "SP3")}));
  chart_->SelectAll();
  std::vector<CountedPtr<HistqvParm>> parms;
  chart_->GetSelection(parms);
  ASSERT_EQ(parms.size(), 2u);
  EXPECT_STREQ(parms[0]->GetName(), "SP3");
  EXPECT_STREQ(parms[1]->GetName(), "X");
  const HistTime end = now();
  std::atomic<uint8_t> done{0};
  ASSERT_TRUE(chart_->ApplySelection(start, end, &done));
  waitDone(done);
  // 20 s over 4 pixels: a step of 5 s, one sample per record.
  std::unique_ptr<ParmHistData> sp3(parms[0]->GetData(start, end, 4));
  std::unique_ptr<ParmHistData> x(parms[1]->GetData(start, end, 4));
  EXPECT_EQ(averages(*sp3), (std::vector<float>{4, 5, 6, 7}));
  EXPECT_EQ(averages(*x), (std::vector<float>(4, 3.0f)));
  EXPECT_EQ(histSeconds(sp3->GetSample(0, 0)->time, sp3->GetSample(0, 1)->time), 5.0);
  chart_->PollDevices();  // the device read through the runtime answers
}

}  // namespace
