// The viewer's work lists over the program's real runtime (a simulated comm
// of one device): a fetch's values reach the items in page order, at most
// one fetch every 5 seconds, a tick's budget bounds how many items one step
// serves, and the fetchers' done flags outlive a rebuild or a page change
// while a fetch is under way (this file also runs under ThreadSanitizer).
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "Hist/histparmmgr.h"
#include "QVAPPS/live/lists/viewerlists.h"
#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "runtime/factory/localrtfactory.h"
#include "testing/fakes/fakeclock.h"
#include "testing/tempfolder.h"

namespace {

// A point item that records the values it was handed.
class RecordingPoint : public ViewerPageItemPoint {
 public:
  RecordingPoint(PointItemDataMgr* data, int32_t index, std::vector<float>* seen, FakeClock* clock = nullptr,
                 int64_t costMs = 0)
      : data_(data), index_(index), seen_(seen), clock_(clock), costMs_(costMs) {}
  void ValueChanged() override {
    seen_->push_back(data_->GetValue(index_));
    if (clock_ != nullptr) clock_->AdvanceMs(costMs_);
  }
  void SetValueState(float) override {}
  int32_t GetX() override { return 0; }
  int32_t GetY() override { return 0; }
  bool NeedsRedraw() override { return false; }
  void Draw(GdiDC*, bool) override {}
  void PaintExtent(GdiDC*, GdiBrush*) override {}
  void Invalidate() override {}
  DragProcessor* BeginDrag(int32_t, int32_t, int32_t) override { return nullptr; }
  bool Hover(int32_t, int32_t) override { return false; }
  void Tick() override {}
  bool GetInfoTip(int32_t&, int32_t&, const char*&) override { return false; }
  bool CharInput(int32_t) override { return false; }
  bool KeyDown(int32_t) override { return false; }
  void CancelPress() override {}

 private:
  PointItemDataMgr* data_;
  int32_t index_;
  std::vector<float>* seen_;
  FakeClock* clock_;
  int64_t costMs_;
};

class ListsFixture : public ::testing::Test {
 protected:
  ListsFixture() {
    installControllerRuntimeFactory();
    installProject();
    CountedPtr<CommDef> comm(newCommDef(5, 0, "simlists"));
    theProject->getDefaultController()->addComm(comm, -1);
    CountedPtr<DeviceDef> dev(newDefaultDevice(14, "Dev3", 3, 0));
    while (dev->countBlocks(kAllBlocksMask) > 0) dev->removeBlock(0);
    dev->setScanMode(SCAN_ON);
    comm->addDevice(dev, -1);
    for (float v : {21.5f, 63.0f, 7.0f}) {
      CountedPtr<FncBlkDef> b(newBlockDef(BT_AV, ("V" + std::to_string(static_cast<int>(v))).c_str(), 0));
      static_cast<AVFncBlkDef*>(b.get())->useInitial = true;
      static_cast<AVFncBlkDef*>(b.get())->initialValue = v;
      dev->addBlock(b);
      DefCord c;
      b->getCord(c);
      cords_.push_back(c);
    }
    theProject->rebuildRuntime(DefCord::withLevel(cords_.front(), kCordController));
  }
  ~ListsFixture() override { theProject.release(); }

  // The simulated comm has run its first step: its values are there.
  void SetUp() override {
    RuntimeRef rt = theProject->runtimeOfCord(cords_.front());
    ASSERT_TRUE(rt);
    float v = -1e37f;
    RTStatus st;
    for (int i = 0; i < 2000 && v <= -1e36f; ++i) {
      st = rt->DevGetV(cords_.front(), v);
      if (!st.IsOk()) v = -1e37f;
      if (v <= -1e36f) {
        clock_.AdvanceMs(500);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    ASSERT_EQ(v, 21.5f) << "the simulated comm never stepped: " << st.text;
  }

  // A fetcher with the fixture's points registered, its thread started.
  std::shared_ptr<PointFetch> fetcher() {
    auto f = std::make_shared<PointFetch>();
    for (const DefCord& c : cords_) f->manager->AddPoint(c);
    f->manager->Start();
    return f;
  }
  // Steps until the list asked for a fetch and the fetch is over.
  static void fetchOnce(PointItemList& list, PointFetch& fetch) {
    while (list.State() != PointListState::Apply) list.Step();
    while (fetch.done.load() == 0) std::this_thread::yield();
  }

  FakeClock clock_;
  ScratchFolder scratch_;
  std::vector<DefCord> cords_;
};

TEST_F(ListsFixture, AFetchsValuesReachEveryItemInPageOrderWithinOneStep) {
  auto fetch = fetcher();
  std::vector<float> seen;
  PointItemList list(fetch);
  std::vector<std::unique_ptr<RecordingPoint>> items;
  for (int32_t i : {2, 0, 1}) {
    items.push_back(std::make_unique<RecordingPoint>(fetch->manager.get(), i, &seen));
    list.Add(items.back().get());
  }
  EXPECT_FALSE(list.Step());  // Start -> Request
  EXPECT_TRUE(list.Step());   // the request goes out at once
  fetchOnce(list, *fetch);
  EXPECT_TRUE(list.Step());
  EXPECT_EQ(seen, (std::vector<float>{7.0f, 21.5f, 63.0f}));
  EXPECT_FALSE(list.Step());  // all through: back to Start
  EXPECT_EQ(list.State(), PointListState::Start);
}

TEST_F(ListsFixture, TheNextFetchWaitsFiveSeconds) {
  auto fetch = fetcher();
  PointItemList list(fetch);
  fetchOnce(list, *fetch);
  while (list.State() != PointListState::Request) list.Step();
  clock_.AdvanceMs(4999);
  EXPECT_FALSE(list.Step());
  EXPECT_EQ(list.State(), PointListState::Request);
  clock_.AdvanceMs(1);
  EXPECT_TRUE(list.Step());
  EXPECT_EQ(list.State(), PointListState::Apply);
}

TEST_F(ListsFixture, AStepServesTheItemsThatFitInItsBudgetInPageOrder) {
  auto fetch = fetcher();
  std::vector<float> seen;
  PointItemList list(fetch);
  std::vector<std::unique_ptr<RecordingPoint>> items;
  for (int32_t i = 0; i < 7; ++i) {
    items.push_back(std::make_unique<RecordingPoint>(fetch->manager.get(), i % 3, &seen, &clock_, 8));
    list.Add(items.back().get());
  }
  fetchOnce(list, *fetch);
  // 8 ms an item against a 20 ms budget: three items a step.
  list.Step();
  EXPECT_EQ(list.Cursor(), 3u);
  list.Step();
  EXPECT_EQ(list.Cursor(), 6u);
  list.Step();
  EXPECT_EQ(seen, (std::vector<float>{21.5f, 63.0f, 7.0f, 21.5f, 63.0f, 7.0f, 21.5f}));
}

TEST_F(ListsFixture, APageWithoutPointsStillAsksAndEndsTheCycleReadingNothing) {
  auto fetch = std::make_shared<PointFetch>();
  fetch->manager->Start();
  PointItemList list(fetch);
  fetchOnce(list, *fetch);
  EXPECT_FALSE(list.Step());
  EXPECT_EQ(list.State(), PointListState::Start);
}

TEST_F(ListsFixture, TheDoneFlagsOutliveRebuildsAndPageChangesDuringFetches) {
  for (int round = 0; round < 20; ++round) {
    auto fetch = fetcher();
    auto list = std::make_unique<PointItemList>(fetch);
    list->Step();
    list->Step();  // a fetch under way
    // Rebuild: a new list over the same fetcher asks again at once.
    list = std::make_unique<PointItemList>(fetch);
    list->Step();
    list->Step();
    // Page change: the lists and the fetcher go while the thread may still
    // be reading and about to set the flag.
    list.reset();
    fetch.reset();

    auto chart = std::make_shared<HistItemFetch>();
    chart->manager.reset(createHistParmMgr(cords_));
    chart->done.store(0);
    ASSERT_TRUE(chart->manager->ApplySelection(0, static_cast<HistTime>(clock_.UtcNow()), &chart->done));
    chart.reset();
  }
}

}  // namespace
