// A page's trend chart over a controller whose history reads the test holds,
// each at a gate of its own: a window the person picks while the earlier
// window's read is out waits for its own read and is drawn from it, and so
// does a zoom asked while the read of the window it lies in is out; a zoom of
// a live chart is drawn at once from what the chart holds while it waits.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "Graphics/sizedtools.h"
#include "Hist/histblob.h"
#include "Hist/histdataram.h"
#include "QVAPPS/live/page_items_impl.h"
#include "forms_src/cctrl.h"
#include "forms_src/dragparents.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/pageitemdef.h"
#include "model/project_mgr.h"
#include "platform/ui/uiwindow.h"
#include "testing/eventually.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/fakes/model/fakeproject.h"
#include "testing/holdgate.h"

namespace {

constexpr uint64_t kSecond = 10000000;

using Gates = std::vector<std::shared_ptr<HoldGate>>;

// Whether picture p has colour c at most d pixels from (x, y), in x and in y.
bool colourNear(const QImage& p, int x, int y, int d, QRgb c) {
  for (int v = std::max(0, y - d); v <= std::min(p.height() - 1, y + d); ++v) {
    for (int u = std::max(0, x - d); u <= std::min(p.width() - 1, x + d); ++u) {
      if (p.pixel(u, v) == c) return true;
    }
  }
  return false;
}

// Whether every pixel of a has its colour in b at most d pixels away.
bool coveredWithin(const QImage& a, const QImage& b, int d) {
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb c = a.pixel(x, y);
      if (b.pixel(x, y) != c && !colourNear(b, x, y, d, c)) return false;
    }
  }
  return true;
}

// Two pictures that differ at most by a shift of d pixels here and there.
bool lookAlike(const QImage& a, const QImage& b, int d) {
  return a.size() == b.size() && coveredWithin(a, b, d) && coveredWithin(b, a, d);
}

// Answers history read k (counted from 1) with a record every dt seconds
// over the window asked, up to the time recorded until, every value
// answers[k - 1] (the last one past the list); read k first passes
// gates[k - 1] when there is one. A read that outlives the test keeps its
// gate.
class GatedHistoryRuntime : public FakeControllerRT {
 public:
  GatedHistoryRuntime(Gates gates, std::vector<float> answers)
      : gates_(std::move(gates)), answers_(std::move(answers)) {}
  RTStatus DevGetHistData(DefCord cord, uint64_t from, uint64_t to, int32_t dt, NameList* points,
                          CountedPtr<Blob>& out) override {
    const size_t k = ++reads_;
    if (k <= gates_.size()) gates_[k - 1]->pass();
    to = std::min(to, recordedUntil.load());
    HistDeviceKey key;
    makeHistDeviceKey(key, cord.controllerName, cord.commName, cord.deviceAddress);
    std::unique_ptr<HistFile> history(createHistDataRAM(key, *points));
    const float v = answers_[std::min(k, answers_.size()) - 1];
    const std::vector<HistPointValue> values(static_cast<size_t>(points->Count()), HistPointValue{v, v, v});
    const uint64_t step = static_cast<uint64_t>(std::max(dt, 1)) * kSecond;
    for (uint64_t t = from; t <= to; t += step) history->AddRecord(static_cast<HistTime>(t), values.data());
    out.reset(writeHistDataBlob(*history));
    return rtStatusOk;
  }
  size_t Reads() const { return reads_.load(); }

  // Read when a read passes its gate.
  std::atomic<uint64_t> recordedUntil{std::numeric_limits<uint64_t>::max()};

 private:
  Gates gates_;
  std::vector<float> answers_;
  std::atomic<size_t> reads_{0};
};

// Trend charts of the analog value "temp" (0 to 100) of a device whose
// controller holds its first two history reads and answers 25, then 75.
class HeldChart : public ::testing::Test {
 protected:
  explicit HeldChart(std::vector<float> answers = {25, 75}) {
    platform::ui::ensureApplication();
    for (auto& gate : gates) gate->close();
    runtime = new GatedHistoryRuntime(gates, std::move(answers));
    project.addController("ctl", runtime);
    ControllerDef* controller = theProject->controllerOfCord(DefCord::forController("ctl"));
    CountedPtr<CommDef> line(newCommDef(0, 0, "comm"));
    controller->addComm(line, -1);
    CountedPtr<DeviceDef> device(newDefaultDevice(14, "dev5", 5, 0));
    line->addDevice(device, -1);
    device->addBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_AV, "temp", 0)));
    device->getBlockAt(device->findBlock("temp"))->getCord(temp);
    tools.reset(createSizedDrawingToolsScaled(nullptr, 800, 600, 1.0));
  }
  ~HeldChart() override {
    for (auto& gate : gates) gate->open();
  }
  // A chart of temp over the window, as a page holds it.
  std::unique_ptr<GraphItemDef> chartDef(const HistTimeWindow& window) {
    auto def = std::make_unique<GraphItemDef>(nullptr, 0, 0, 100000, 60000);
    def->cords.push_back(temp);
    def->timeWindow = window;
    return def;
  }
  std::unique_ptr<ViewerPageItemHistImpl> chartOf(GraphItemDef* def) {
    return std::unique_ptr<ViewerPageItemHistImpl>(
        dynamic_cast<ViewerPageItemHistImpl*>(makeViewerPageItemHist(def, tools.get(), &flags, kCordBlock)));
  }
  // The person drags the fixed window back in time by half the chart's width.
  void dragBackHalfAWindow(ViewerPageItemHistImpl* item) {
    const int width = tools->ToPixelsX(100000);
    const int x = item->GetX() + width / 4;
    const int y = item->GetY() + tools->ToPixelsY(60000) / 2;
    std::unique_ptr<DragProcessor> drag(item->BeginDrag(x, y, kMkLButton));
    ASSERT_NE(drag, nullptr);
    drag->Move(x + width / 2, y);
    drag->Drop(x + width / 2, y);
  }
  // The person presses the zoom-in button, the second square of the chart's
  // bottom left (squares 5600 units wide).
  void pressZoomIn(ViewerPageItemHistImpl* item) {
    picture(item);  // the chart finds its buttons on what it drew
    const int side = tools->ToPixelsX(5600);
    const int left = static_cast<int>(side * 1.2) + side - side / 3;
    const int x = item->GetX() + left + side / 2;
    const int y = item->GetY() + tools->ToPixelsY(60000) - side / 2;
    ASSERT_TRUE(item->Hover(x, y));
    std::unique_ptr<DragProcessor> press(item->BeginDrag(x, y, kMkLButton));
    ASSERT_NE(press, nullptr);
    press->Drop(x, y);
    item->Hover(x, y - 2 * side);  // and moves off the button: it is drawn as it was
  }
  QImage picture(ViewerPageItemHistImpl* item) {
    tools->ClearBackground();
    item->Draw(tools->GetMemDC(), false);
    return tools->GetMemDC()->Pixels()->copy();
  }
  // What a chart that asked for window alone draws once its read is in.
  QImage drawnAlone(const HistTimeWindow& window) {
    std::unique_ptr<GraphItemDef> alone = chartDef(window);
    std::unique_ptr<ViewerPageItemHistImpl> reference = chartOf(alone.get());
    EXPECT_TRUE(reference->RequestData());
    EXPECT_TRUE(eventually([&] { return reference->ApplyData(); }));
    return picture(reference.get());
  }

  FakeClock clock;
  FakeProject project;
  const Gates gates = {std::make_shared<HoldGate>(), std::make_shared<HoldGate>()};
  GatedHistoryRuntime* runtime = nullptr;  // the project's
  DefCord temp;
  int32_t flags = 0;
  std::unique_ptr<SizedDrawingTools> tools;
};

// The same over a controller that answers 40 to every read.
class HeldLiveChart : public HeldChart {
 protected:
  HeldLiveChart() : HeldChart({40}) {}
};

// The first window's read is held, the person drags the window, the gate
// opens: the chart waits for the second window's read and then looks as a
// chart that asked for the second window alone.
TEST_F(HeldChart, AWindowPickedWhileAReadIsOutIsDrawnFromItsOwnRead) {
  HistTimeWindow anHourADayAgo;
  anHourADayAgo.Set(0, clock.UtcNow() - 86400 * kSecond, 3600);
  std::unique_ptr<GraphItemDef> def = chartDef(anHourADayAgo);
  std::unique_ptr<ViewerPageItemHistImpl> item = chartOf(def.get());
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->RequestData());
  const HistRequestSpan firstWindow = item->LastRequest();
  gates[0]->waitInside();
  ASSERT_NO_FATAL_FAILURE(dragBackHalfAWindow(item.get()));
  ASSERT_LT(item->LastRequest().start, firstWindow.start) << "the drag asked for no earlier window";
  EXPECT_TRUE(item->Pending());

  gates[0]->open();
  gates[1]->waitInside();  // the first window's read is over, the second's out
  EXPECT_FALSE(item->ApplyData()) << "the chart took the first window's read as the answer";
  EXPECT_TRUE(item->Pending());
  gates[1]->open();
  ASSERT_TRUE(eventually([&] { return item->ApplyData(); }));
  EXPECT_FALSE(item->Pending());
  const QImage drawn = picture(item.get());
  item.reset();

  // The page kept the dragged window; a chart of it alone reads 75 there.
  EXPECT_TRUE(drawn == drawnAlone(def->timeWindow)) << "the curve is not the second window's read";
}

// The first window is drawn; the person drags it back and, while the dragged
// window's read is held, zooms in: the zoomed window lies inside the dragged
// one at the same step, and the chart waits for that read and then looks as a
// chart that asked for the zoomed window alone.
TEST_F(HeldChart, AZoomWhileTheDraggedWindowsReadIsOutIsDrawnFromThatRead) {
  HistTimeWindow tenMinutesADayAgo;
  tenMinutesADayAgo.Set(0, clock.UtcNow() - 86400 * kSecond, 600);
  std::unique_ptr<GraphItemDef> def = chartDef(tenMinutesADayAgo);
  std::unique_ptr<ViewerPageItemHistImpl> item = chartOf(def.get());
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->RequestData());
  gates[0]->open();
  ASSERT_TRUE(eventually([&] { return item->ApplyData(); }));
  ASSERT_NO_FATAL_FAILURE(dragBackHalfAWindow(item.get()));
  gates[1]->waitInside();
  const int32_t draggedLevel = def->timeWindow.level;
  ASSERT_NO_FATAL_FAILURE(pressZoomIn(item.get()));
  ASSERT_EQ(def->timeWindow.level, draggedLevel - 1) << "the press did not zoom in";
  EXPECT_TRUE(item->Pending());
  EXPECT_FALSE(item->ApplyData()) << "the zoom was done before the dragged window's read ended";

  gates[1]->open();
  ASSERT_TRUE(eventually([&] { return item->ApplyData(); }));
  EXPECT_FALSE(item->Pending());
  const QImage drawn = picture(item.get());
  item.reset();

  // The page kept the zoomed window; a chart of it alone reads 75 there.
  EXPECT_TRUE(drawn == drawnAlone(def->timeWindow)) << "the curve is not the zoomed window's from the read";
}

// A live chart of ten minutes is drawn; a minute later the read of its newest
// piece is held and the person zooms in. The zoom keeps the live end, lies
// inside the window being read and waits for that read; meanwhile the chart
// shows what it holds: it looks, within a few pixels, as a chart whose
// controller had recorded up to the first read only. Once the read ends it
// looks as a chart of the zoomed window alone, and no third read was made.
TEST_F(HeldLiveChart, AZoomDuringTheReadOfTheNewestPieceIsDrawnAtOnceFromWhatIsHeld) {
  const uint64_t firstRead = clock.UtcNow();
  runtime->recordedUntil.store(firstRead);
  HistTimeWindow tenMinutes;
  tenMinutes.Set(1, firstRead, 600);
  std::unique_ptr<GraphItemDef> def = chartDef(tenMinutes);
  std::unique_ptr<ViewerPageItemHistImpl> item = chartOf(def.get());
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->RequestData());
  gates[0]->open();
  ASSERT_TRUE(eventually([&] { return item->ApplyData(); }));

  clock.AdvanceMs(60000);
  item->FollowTime();
  ASSERT_TRUE(item->RequestData()) << "the newest minute was not asked for";
  gates[1]->waitInside();
  ASSERT_NO_FATAL_FAILURE(pressZoomIn(item.get()));
  ASSERT_EQ(def->timeWindow.level, tenMinutes.level - 1) << "the press did not zoom in";
  EXPECT_TRUE(def->timeWindow.IsLive());
  EXPECT_FALSE(item->ApplyData()) << "the zoom was done before the newest piece's read ended";
  const QImage atOnce = picture(item.get());

  runtime->recordedUntil.store(clock.UtcNow());
  gates[1]->open();
  ASSERT_TRUE(eventually([&] { return item->ApplyData(); }));
  const QImage whole = picture(item.get());
  item.reset();
  EXPECT_EQ(runtime->Reads(), 2u) << "the zoom was read apart";

  EXPECT_TRUE(whole == drawnAlone(def->timeWindow)) << "the zoomed window is not drawn whole from the read";
  runtime->recordedUntil.store(firstRead);
  const QImage held = drawnAlone(def->timeWindow);
  EXPECT_FALSE(held == whole) << "the newest minute shows nowhere";
  EXPECT_TRUE(lookAlike(atOnce, held, 2)) << "while the read was out the zoom was not drawn from what was held";
}

}  // namespace
