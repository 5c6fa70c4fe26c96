// The parameter manager of a trend chart over points of an open project.
#include "Hist/histparmmgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Hist/histblob.h"
#include "Hist/tests/hist_helpers.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/project_mgr.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/logcapture.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/fakes/model/fakeproject.h"
#include "testing/eventually.h"
#include "testing/holdgate.h"

namespace {

constexpr HistTime kBase = HistNoTime + 1000 * 10000000LL;

// Records the devices read, each value the number of its read, and holds
// the reads at a gate when asked; answers history queries with a record a
// second of the asked points from kBase on, for an hour and a minute.
class ChartRuntime : public FakeControllerRT {
 public:
  std::vector<int32_t> reads() {
    std::lock_guard<std::mutex> hold(m_);
    return reads_;
  }
  // The most device reads that were inside at one time.
  int mostInside() {
    std::lock_guard<std::mutex> hold(m_);
    return mostInside_;
  }
  RTStatus DevGetV(DefCord cord, float& value) override {
    size_t number;
    {
      std::lock_guard<std::mutex> hold(m_);
      reads_.push_back(cord.deviceAddress);
      number = reads_.size();
      mostInside_ = std::max(mostInside_, ++inside_);
    }
    gate.pass();
    std::lock_guard<std::mutex> hold(m_);
    --inside_;
    value = static_cast<float>(number);
    return RTStatus{kRtDeviceComm, "ignored"};
  }
  RTStatus DevGetHistData(DefCord cord, uint64_t, uint64_t, int32_t, NameList* points,
                          CountedPtr<Blob>& out) override {
    std::vector<std::string> names;
    for (int32_t i = 0; i < points->Count(); ++i) names.push_back(points->Get(i));
    VecHistData h(names, {evenSegment(histSeconds(T(0), kBase), 1, 3660, static_cast<int32_t>(names.size()))});
    h.SetAddress(cord.deviceAddress);
    out.reset(writeHistDataBlob(h));
    return rtStatusOk;
  }
  HoldGate gate;

 private:
  std::mutex m_;
  std::vector<int32_t> reads_;
  int inside_ = 0;
  int mostInside_ = 0;
};

class ChartTest : public ::testing::Test {
 protected:
  ChartTest() {
    project.addController("ctl", rt);
    ControllerDef* c = theProject->controllerOfCord(DefCord::forController("ctl"));
    CountedPtr<CommDef> line(newCommDef(0, 0, "comm"));
    c->addComm(line, -1);
    for (int32_t address : {5, 6, 7}) {
      CountedPtr<DeviceDef> d(newDefaultDevice(14, ("dev" + std::to_string(address)).c_str(), address, 0));
      line->addDevice(d, -1);
      devices[address] = d.get();
    }
    addBlock(5, BT_AV, "temp");
    addBlock(5, BT_DV, "Pump");
    addBlock(6, BT_AV, "flow");
    addBlock(7, BT_AV, "level");
  }
  ~ChartTest() override { mgr.reset(); }

  void addBlock(int32_t address, int32_t type, const char* name) {
    devices[address]->addBlock(CountedPtr<FncBlkDef>(newBlockDef(type, name, 0)));
  }
  DefCord cordOf(int32_t address, const char* block) {
    DefCord cord;
    devices[address]->getBlockAt(devices[address]->findBlock(block))->getCord(cord);
    return cord;
  }
  // A point of a block the device does not have.
  DefCord missingBlock(int32_t address, const char* name) {
    DefCord cord = cordOf(address, address == 5 ? "temp" : address == 6 ? "flow" : "level");
    std::snprintf(cord.blockName, sizeof cord.blockName, "%s", name);
    cord.blockIndex = -1;
    return cord;
  }
  std::vector<std::string> names(NameList* list) {
    std::unique_ptr<NameList> hold(list);
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->Count(); ++i) out.push_back(list->Get(i));
    return out;
  }
  void apply(HistTime start, HistTime end) {
    std::atomic<uint8_t> done{0};
    ASSERT_TRUE(mgr->ApplySelection(start, end, &done));
    while (done.load() == 0) std::this_thread::yield();
  }
  // One poll, then a second of the clock; when the poll asked for a read,
  // waits until its answer (the number of the read) is in the chart's data.
  // The devices read by the call.
  std::vector<int32_t> pollOnce() {
    const size_t before = rt->reads().size();
    if (mgr->PollDevices()) {
      ++asked;
      EXPECT_TRUE(eventually([&] { return mgr->LastPoll().value == static_cast<float>(asked); }));
    }
    clock.AdvanceMs(1000);
    const std::vector<int32_t> reads = rt->reads();
    return std::vector<int32_t>(reads.begin() + static_cast<long>(before), reads.end());
  }
  int lines(const std::string& text) {
    int n = 0;
    for (const auto& l : log->Lines()) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  FakeClock clock;
  LogCapture log;
  FakeProject project;
  ChartRuntime* rt = new ChartRuntime;  // owned by the project
  std::map<int32_t, DeviceDef*> devices;
  std::unique_ptr<HistParmMgr> mgr;
  int asked = 0;
};

TEST_F(ChartTest, PointsSortByBlockNameAndOnlyFoundBlocksBecomeParameters) {
  mgr.reset(createHistParmMgr({cordOf(7, "level"), missingBlock(6, "gone"), cordOf(5, "Pump"), cordOf(5, "temp"),
                               cordOf(6, "flow")}));
  EXPECT_EQ(names(mgr->GetParmNames()), (std::vector<std::string>{"flow", "level", "Pump", "temp"}));
  mgr->SelectAll();
  std::vector<CountedPtr<HistqvParm>> selection;
  mgr->GetSelection(selection);
  ASSERT_EQ(selection.size(), 4u);
  std::vector<int32_t> indexes;
  for (auto& p : selection) indexes.push_back(p->GetIndex());
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2, 3}));
  DefCord cord;
  selection[2]->CopyCoordinate(cord);
  EXPECT_STREQ(cord.blockName, "Pump");
  EXPECT_EQ(cord.deviceAddress, 5);
}

TEST_F(ChartTest, TheScaleFollowsTheBlock) {
  mgr.reset(createHistParmMgr({cordOf(5, "temp"), cordOf(5, "Pump")}));
  mgr->SelectAll();
  std::vector<CountedPtr<HistqvParm>> s;
  mgr->GetSelection(s);
  HistqvScale* pump = s[0]->GetScale();
  HistqvScale* temp = s[1]->GetScale();
  EXPECT_FALSE(pump->IsAnalog());
  EXPECT_TRUE(temp->IsAnalog());
  EXPECT_EQ(temp->GetDivisions(), 10);
  EXPECT_EQ(temp->GetSubdivisions(), 5);
  FncBlkDef* block = devices[5]->getBlockAt(devices[5]->findBlock("temp")).get();
  EXPECT_EQ(temp->GetLow(), block->units.low);
  EXPECT_EQ(temp->GetHigh(), block->units.high);
  EXPECT_STREQ(temp->GetListName(), block->units.unitsText);
  char text[32];
  char expected[32];
  EXPECT_STREQ(temp->FormatValue(text, sizeof text, 21.5f), blockValueText(block->units, expected, 32, 21.5f, false));
}

TEST_F(ChartTest, SelectionsPassOnlyWhenChangedAndKeepDuplicates) {
  mgr.reset(createHistParmMgr({cordOf(5, "temp"), cordOf(6, "flow")}));
  mgr->AddSelection(1);
  mgr->AddSelection(1);
  mgr->AddSelection(9);
  EXPECT_EQ(names(mgr->GetSelectedNames()), (std::vector<std::string>{"temp", "temp"}));
  apply(kBase, kBase + 600 * 10000000LL);
  apply(kBase, kBase + 600 * 10000000LL);
  mgr->ClearSelection();
  EXPECT_TRUE(names(mgr->GetSelectedNames()).empty());
  apply(kBase, kBase + 600 * 10000000LL);
  ASSERT_TRUE(log->WaitFor("Select(0 cords)"));
  EXPECT_EQ(lines("Select(2 cords)"), 1);
  EXPECT_EQ(lines("Select("), 2);
}

TEST_F(ChartTest, ADeviceIsPolledOnceWhateverItsPointCount) {
  mgr.reset(createHistParmMgr({cordOf(5, "temp"), cordOf(5, "Pump"), missingBlock(5, "gone")}));
  for (int i = 0; i < 3; ++i) pollOnce();
  EXPECT_EQ(rt->reads(), (std::vector<int32_t>{5, 5}));  // a second round began at the second call
}

TEST_F(ChartTest, PollingReadsOneDevicePerCallAndARoundAtMostEveryFiveSeconds) {
  mgr.reset(createHistParmMgr({cordOf(7, "level"), cordOf(6, "flow"), cordOf(5, "temp")}));
  std::vector<std::vector<int32_t>> perCall;
  for (int i = 0; i < 10; ++i) perCall.push_back(pollOnce());
  // flow, level, temp: devices 6, 7, 5.
  EXPECT_EQ(perCall, (std::vector<std::vector<int32_t>>{{6}, {7}, {5}, {6}, {}, {}, {}, {}, {7}, {5}}));
}

TEST_F(ChartTest, ASeriesHasAboutOneSamplePerPixel) {
  mgr.reset(createHistParmMgr({cordOf(5, "temp")}));
  mgr->SelectAll();
  const HistTime end = kBase + 3600 * 10000000LL;
  apply(kBase, end);
  std::vector<CountedPtr<HistqvParm>> s;
  mgr->GetSelection(s);
  // (3600 + 499) / 500: a step of 8 s over records a second apart.
  std::unique_ptr<ParmHistData> series(s[0]->GetData(kBase, end, 500));
  ASSERT_EQ(series->GetSegmentCount(), 1);
  EXPECT_EQ(histSeconds(series->GetSample(0, 0)->time, series->GetSample(0, 1)->time), 8.0);
  // A minimised chart counts as one pixel wide.
  std::unique_ptr<ParmHistData> narrow(s[0]->GetData(kBase, end, 0));
  EXPECT_LE(narrow->GetSampleCount(0), 2);
}

TEST_F(ChartTest, WithoutPointsNothingIsMade) {
  mgr.reset(createHistParmMgr({}));
  std::atomic<uint8_t> done{0};
  EXPECT_FALSE(mgr->ApplySelection(kBase, kBase + 1, &done));
  EXPECT_TRUE(names(mgr->GetParmNames()).empty());
  EXPECT_FALSE(mgr->PollDevices());
  EXPECT_TRUE(rt->reads().empty());
}

// The device does not answer: the poll returns at once, and later calls ask
// for nothing while its read is out; the answer reaches the chart's data
// after the read ends, and the next call goes on with the next device.
TEST_F(ChartTest, APollWhileItsReadIsHeldReturnsAtOnceAndAsksNoMore) {
  mgr.reset(createHistParmMgr({cordOf(5, "temp"), cordOf(6, "flow")}));
  rt->gate.close();
  {
    GateValve valve(rt->gate);
    EXPECT_TRUE(mgr->PollDevices());
    rt->gate.waitInside();
    for (int i = 0; i < 6; ++i) {
      clock.AdvanceMs(1000);
      EXPECT_FALSE(mgr->PollDevices()) << i;
    }
    EXPECT_EQ(mgr->LastPoll().status.code, 0) << "an answer before the read ended";
    EXPECT_FALSE(valve.fired.load()) << "the poll waited for the held read";
  }
  EXPECT_EQ(rt->reads(), (std::vector<int32_t>{6}));
  rt->gate.open();
  ASSERT_TRUE(eventually([&] { return mgr->LastPoll().status.code != 0; }));
  const PollAnswer answer = mgr->LastPoll();
  EXPECT_EQ(answer.device.deviceAddress, 6);
  EXPECT_EQ(answer.status.code, kRtDeviceComm);
  EXPECT_EQ(answer.value, 1.0f);
  asked = 1;
  EXPECT_EQ(pollOnce(), (std::vector<int32_t>{5}));
}

// Two charts of one controller that holds its reads (or the chart of a page
// left and the one of the page shown): the second chart's read waits for
// the first one's to end, and then goes out alone.
TEST_F(ChartTest, NoPollStartsOnAControllerWhileAnotherChartsIsOut) {
  std::unique_ptr<HistParmMgr> left(createHistParmMgr({cordOf(7, "level")}));
  mgr.reset(createHistParmMgr({cordOf(5, "temp")}));
  rt->gate.close();
  EXPECT_TRUE(left->PollDevices());
  rt->gate.waitInside();
  EXPECT_TRUE(mgr->PollDevices());
  EXPECT_FALSE(eventually([&] { return rt->reads().size() >= 2; }, 300)) << "a read queued behind the held one";
  {
    GateValve valve(rt->gate);
    left.reset();
    EXPECT_FALSE(valve.fired.load()) << "the chart waited for its held read";
  }
  rt->gate.open();
  ASSERT_TRUE(eventually([&] { return mgr->LastPoll().status.code != 0; }));
  EXPECT_EQ(mgr->LastPoll().device.deviceAddress, 5);
  EXPECT_EQ(rt->reads(), (std::vector<int32_t>{7, 5}));
  EXPECT_EQ(rt->mostInside(), 1);
}

}  // namespace
