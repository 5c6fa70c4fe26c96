// The graphic page pane's Run Mode in the real main window, on a page of
// devices of the network controller Plant2, whose runtime the test plays:
// its reads can be held at a gate, answer that the running comm lacks the
// device, or fail on the link. Nothing of Run Mode waits for them.
#include <QAction>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "QVAPPS/live/viewerqv_impl.h"
#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "QVAPPS/pageedit/viewereditormain.h"
#include "QVAPPS/pageedit/vieweditorqv.h"
#include "forms_src/form_toolbar.h"
#include "main_fixture.h"
#include "pagepane_fixture.h"
#include "standin_factory.h"
#include "model/asyncprogress.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "runtime/factory/localrtfactory.h"
#include "testing/eventually.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/forms/formdriver.h"
#include "testing/holdgate.h"

namespace {

constexpr int kNodeDevices = 5;  // Office(4) and four more on line2
constexpr float kNodeValue = 42.5f;

// What Plant2's runtimes answer, shared by every runtime the project makes
// for it (the reads of a page that has gone end on their own threads).
struct NodeAnswers {
  HoldGate gate;  // every read passes it
  std::atomic<int> entered{0};  // reads that came to the gate
  std::mutex m;
  RTStatus read = rtStatusOk;
  int reads = 0;
  int commSends = 0;
  std::atomic<int> runtimes{0};
  // A read after the comm was sent again finds its devices.
  void commSent() {
    std::lock_guard<std::mutex> hold(m);
    ++commSends;
    read = rtStatusOk;
  }
};

class NodeRuntime : public FakeControllerRT {
 public:
  explicit NodeRuntime(std::shared_ptr<NodeAnswers> answers) : answers_(std::move(answers)) { ++answers_->runtimes; }
  ~NodeRuntime() override { --answers_->runtimes; }
  RTStatus DevGetBulkV(DefCord, const std::vector<int32_t>& indexes, int32_t& count,
                       std::vector<float>& values) override {
    const RTStatus s = answer();
    count = static_cast<int32_t>(indexes.size());
    values.assign(indexes.size(), kNodeValue);
    return s;
  }
  RTStatus DevGetV(DefCord, float& value) override {
    value = kNodeValue;
    return answer();
  }
  RTStatus DevGetHistData(DefCord, uint64_t, uint64_t, int32_t, NameList*, CountedPtr<Blob>&) override {
    return answer();
  }
  RTStatus CommSyncDef(DefCord, CommDef*, AsyncProgressMonitor* m) override {
    answers_->commSent();
    m->progress(1, 1);
    m->complete();
    return rtStatusOk;
  }
  RTStatus CtrlGetStatus(CtrlStatus&) override { return rtStatusOk; }
  RTStatus DevGetStatus(DefCord, bool&) override { return rtStatusOk; }

 private:
  RTStatus answer() {
    ++answers_->entered;
    answers_->gate.pass();
    std::lock_guard<std::mutex> hold(answers_->m);
    ++answers_->reads;
    return answers_->read;
  }
  std::shared_ptr<NodeAnswers> answers_;
};

// The plant with line2 of five devices, each shown by a numeric field on
// "Overview" and on "Boiler", saved to path.
void writeNodePlant(const std::string& path) {
  buildPlantProject();
  CommDef* line = commNamed(plant::kNode, plant::kNodeComm);
  ASSERT_NE(line, nullptr);
  for (int32_t a = 5; line->deviceCount() < kNodeDevices; ++a) {
    const std::string name = "Room" + std::to_string(a);
    line->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(17, name.c_str(), a, 0)), -1);
  }
  for (const char* name : {plant::kPage1, plant::kPage2}) {
    PageDef* page = theProject->getPage(theProject->findPage(name));
    for (int32_t i = 0; i < line->deviceCount(); ++i) {
      CountedPtr<FncBlkDef> block = line->getDeviceAt(i)->getBlockAt(0);
      ASSERT_TRUE(block.isSet());
      page->addItem(CountedPtr<PageItemDef>(new NumericItemDef(page, 8000, 8000 + i * 14000, 0, 0, block.get(), 0)));
    }
  }
  const char* error = nullptr;
  ASSERT_TRUE(theProject->saveAs(path.c_str(), &error)) << (error != nullptr ? error : "");
  theProject.release();
}

class RunModeOnANode : public PagePaneBench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    setControllerRuntimeFactory(&factory);
    const std::string path = folder / "node.prj";
    writeNodePlant(path);
    ASSERT_NO_FATAL_FAILURE(startOnPages(path));
    select(loc({4, 0}));
    ASSERT_NE(pane->Page(), nullptr);
    bar = dynamic_cast<FrmToolBarType*>(pane->Intl()->Wrapper(kPagePaneToolbar));
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    answers->gate.open();
    setMainForm(nullptr);
    Workbench::TearDown();
    // The reads of pages that went end on their own threads and let their
    // runtimes go.
    EXPECT_TRUE(eventually([&] { return answers->runtimes.load() == 0; }));
    setControllerRuntimeFactory(installControllerRuntimeFactory());
    g_itemPasteBuffer = CountedPtr<ItemPasteBuffer>();
  }
  // The tool bar's buttons as a click delivers them: 1 "Run Mode", 2 "Pointer".
  void press(int button) {
    QAction* action = bar->ActionOf(kPagePaneToolbar + button);
    ASSERT_NE(action, nullptr);
    action->trigger();
  }
  QWidget* viewerWindow() { return widgetOf(pane, kWorkbenchViewerControlId); }
  // One tick of the pane's 50 ms timer and what it posted.
  void tick() {
    pane->timer();
    QApplication::processEvents();
    clock.AdvanceMs(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Ticks until the condition holds (at most 4000 ticks).
  bool tickUntil(const std::function<bool()>& ok) {
    for (int i = 0; i < 4000; ++i) {
      if (ok()) return true;
      tick();
    }
    return ok();
  }
  int reads() {
    std::lock_guard<std::mutex> hold(answers->m);
    return answers->reads;
  }
  int commSends() {
    std::lock_guard<std::mutex> hold(answers->m);
    return answers->commSends;
  }
  void answerReads(int32_t code, const char* text) {
    std::lock_guard<std::mutex> hold(answers->m);
    answers->read.Set(code, text);
  }
  // Five seconds on: the page reads its devices again.
  void nextRound() {
    const int before = reads();
    clock.AdvanceMs(5000);
    ASSERT_TRUE(tickUntil([&] { return reads() >= before + kNodeDevices; }));
    for (int i = 0; i < 5; ++i) tick();
  }

  std::shared_ptr<NodeAnswers> answers = std::make_shared<NodeAnswers>();
  // The program's runtimes, except that Plant2 is played by the test.
  StandInNodeFactory factory{installControllerRuntimeFactory(), [this] { return new NodeRuntime(answers); }};
  FakeClock clock;
  FrmToolBarType* bar = nullptr;
};

// Plant2 holds every read. Run Mode shows the page at once, and Run Mode
// left, entered again, another page and Close Project all return while the
// reads are still held; the gate opens on its own only after a long while.
// No page's read goes out there while an earlier one is held.
TEST_F(RunModeOnANode, NothingWaitsForReadsThatAreHeld) {
  answers->gate.close();
  GateValve valve(answers->gate, std::chrono::seconds(10));
  press(1);
  ASSERT_FALSE(valve.fired.load()) << "Run Mode waited for a read";
  EXPECT_TRUE(pane->RunMode());
  ASSERT_NE(viewerWindow(), nullptr);
  EXPECT_EQ(viewerWindow()->pos(), QPoint(0, 55));
  EXPECT_EQ(viewer()->ItemCount(), static_cast<size_t>(kNodeDevices));
  // The page's own reads reach the held device.
  ASSERT_TRUE(tickUntil([&] { return answers->entered.load() > 0; }));
  EXPECT_TRUE(renderForm(pane, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/page_pane_run_mode_held.png"));

  press(2);
  EXPECT_FALSE(pane->RunMode());
  press(1);
  // The page shown again starts no read on Plant2 while the left page's is
  // out there: nothing queues behind it.
  for (int i = 0; i < 100; ++i) tick();
  EXPECT_EQ(answers->entered.load(), 1) << "a read queued behind the held one";
  select(loc({4, 1}));
  EXPECT_STREQ(pane->Page()->getName(), plant::kPage2);
  EXPECT_TRUE(pane->RunMode());
  for (int i = 0; i < 20; ++i) tick();
  const char* error = nullptr;
  ASSERT_TRUE(theProject->saveFile(&error)) << (error != nullptr ? error : "");
  ASSERT_TRUE(main->lifecycle().closeProject());
  EXPECT_EQ(pane->Page(), nullptr);
  EXPECT_FALSE(valve.fired.load()) << "the window waited for a held read";
  EXPECT_EQ(reads(), 0) << "a read got past the closed gate";
}

// Boiler carries a trend chart of two of Plant2's devices as well, whose
// device poll and history read Plant2 holds like every read. Run Mode,
// Run Mode left and entered again, another page and Close Project all
// return while they are held; the chart's readers then end on their own
// threads and let the runtimes go (TearDown).
TEST_F(RunModeOnANode, LeavingAChartsPageWhileItsReadsAreHeldReturnsAtOnce) {
  PageDef* boiler = theProject->getPage(theProject->findPage(plant::kPage2));
  CommDef* line = commNamed(plant::kNode, plant::kNodeComm);
  ASSERT_NE(boiler, nullptr);
  ASSERT_NE(line, nullptr);
  auto* chart = new GraphItemDef(boiler, 8000, 80000, 60000, 30000);
  for (int32_t i = 0; i < 2; ++i) {
    DefCord cord;
    line->getDeviceAt(i)->getBlockAt(0)->getCord(cord);
    chart->cords.push_back(cord);
  }
  boiler->addItem(CountedPtr<PageItemDef>(chart));
  const char* error = nullptr;
  ASSERT_TRUE(theProject->saveFile(&error)) << (error != nullptr ? error : "");
  answers->gate.close();
  GateValve valve(answers->gate, std::chrono::seconds(10));
  select(loc({4, 1}));
  press(1);
  // The page's value read and the chart's first read (its device poll,
  // which its history read follows on the chart's thread) are held.
  ASSERT_TRUE(tickUntil([&] { return answers->entered.load() >= 2; }));
  for (int i = 0; i < 20; ++i) tick();  // the chart asks on
  press(2);
  press(1);
  for (int i = 0; i < 20; ++i) tick();
  select(loc({4, 0}));
  for (int i = 0; i < 20; ++i) tick();
  ASSERT_TRUE(main->lifecycle().closeProject());
  EXPECT_EQ(pane->Page(), nullptr);
  EXPECT_FALSE(valve.fired.load()) << "the window waited for a held read";
  EXPECT_EQ(answers->entered.load(), 2) << "a read queued behind the held ones";
  EXPECT_EQ(reads(), 0) << "a read got past the closed gate";
}

// The running comm lacks all five devices (added since it was sent): one
// question for the comm, not one a device, and after Cancel none again in
// this Run Mode, however often the page reads. A new Run Mode asks again;
// OK sends the comm and the page reads its devices again at once.
TEST_F(RunModeOnANode, ACommMissingFiveDevicesIsAskedAboutOnceAndNotAgainAfterCancel) {
  answerReads(kRtNoDevice, "Device(4) not found");
  DialogWatch watch;  // answers Cancel
  press(1);
  EXPECT_TRUE(pane->RunMode());
  ASSERT_TRUE(tickUntil([&] { return !watch.seen().empty(); }));
  nextRound();
  nextRound();
  ASSERT_EQ(watch.seen().size(), 1u) << watch.seen().back().caption;
  EXPECT_EQ(watch.seen()[0].caption, "Comm upload ?");
  EXPECT_EQ(watch.seen()[0].text,
            "The line2 is not in sync with the server.\n\nDo you want to sync this definition to the server?");
  EXPECT_EQ(commSends(), 0);
  EXPECT_EQ(pane->LinkLine(), "");

  press(2);
  watch.answer(IDD_OK_CANCEL, IDC_DLG_OK);
  press(1);
  ASSERT_TRUE(tickUntil([&] { return commSends() > 0; }));
  EXPECT_EQ(watch.seen().size(), 2u);
  // The values show without waiting for the next round's five seconds.
  ASSERT_TRUE(tickUntil([&] {
    PointFetch* fetch = viewer()->Fetch();
    return fetch != nullptr && fetch->manager->GetValue(kNodeDevices - 1) == kNodeValue;
  }));
  EXPECT_EQ(commSends(), 1);
  EXPECT_EQ(watch.seen().size(), 2u);
}

// The link to Plant2 fails: nothing is asked; one line in the pane names
// the controller and the runtime's text, until Run Mode is left.
TEST_F(RunModeOnANode, ALinkFailureAsksNothingAndOneLineNamesTheController) {
  answerReads(kRtLinkFailed, "Receive timeout");
  DialogWatch watch;
  press(1);
  ASSERT_TRUE(tickUntil([&] { return !pane->LinkLine().empty(); }));
  EXPECT_EQ(pane->LinkLine(), "Controller Plant2: Receive timeout");
  QWidget* line = widgetOf(pane, kPageLinkLine);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isVisible());
  nextRound();
  EXPECT_TRUE(watch.seen().empty()) << watch.seen().front().caption;
  EXPECT_TRUE(renderForm(pane, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/page_pane_link_failed.png"));
  answerReads(kRtOk, "");
  nextRound();
  EXPECT_EQ(pane->LinkLine(), "");
  answerReads(kRtLinkFailed, "Receive timeout");
  nextRound();
  EXPECT_FALSE(pane->LinkLine().empty());
  press(2);
  EXPECT_EQ(pane->LinkLine(), "");
}

}  // namespace
