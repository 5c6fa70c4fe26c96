// The flashing form over a runtime that takes the job and leaves the test
// to report through theProgressMonitor, as the runtime's thread would.
#include <thread>
#include <vector>

#include "testing/holdgate.h"
#include "xferui_fixture.h"

using namespace xfertest;

namespace {

class FlashRuntime : public FakeControllerRT {
 public:
  std::vector<RTStatus> answers;  // DevInitFlash, in turn; then success
  std::atomic<int> flashes{0}, disconnects{0}, cancels{0};
  std::atomic<AsyncProgressMonitor*> monitor{nullptr};
  RTStatus DevInitFlash(DefCord, AsyncProgressMonitor* m, const uint8_t*, int32_t) override {
    monitor.store(m);
    const int n = flashes.fetch_add(1);
    return n < static_cast<int>(answers.size()) ? answers[static_cast<size_t>(n)] : rtStatusOk;
  }
  RTStatus Disconnect() override {
    disconnects.fetch_add(1);
    return rtStatusOk;
  }
  RTStatus CancelFlash(DefCord) override {
    cancels.fetch_add(1);
    return rtStatusOk;
  }
};

// A main window that notes on which thread it was asked.
class ThreadNotingMainForm : public ResyncingMainForm {
 public:
  std::thread::id askedOn;
  bool checkSync(DefCord c, ControllerRT* r, RTStatus s) override {
    askedOn = std::this_thread::get_id();
    return ResyncingMainForm::checkSync(c, r, s);
  }
};

// A runtime whose line is stalled: the queueing, the disconnect and the
// cancel each wait at the gate, as for a transfer's time-outs.
class StalledRuntime : public FakeControllerRT {
 public:
  HoldGate gate;
  std::atomic<int> entered{0}, done{0}, disconnects{0}, cancels{0};
  std::atomic<int> firstByte{-1};
  RTStatus DevInitFlash(DefCord, AsyncProgressMonitor*, const uint8_t* image, int32_t length) override {
    entered.fetch_add(1);
    gate.pass();
    if (length > 0) firstByte.store(image[0]);
    done.fetch_add(1);
    return rtStatusOk;
  }
  RTStatus Disconnect() override {
    gate.pass();
    disconnects.fetch_add(1);
    return rtStatusOk;
  }
  RTStatus CancelFlash(DefCord) override {
    gate.pass();
    cancels.fetch_add(1);
    return rtStatusOk;
  }
};

const uint8_t kImage[256] = {};

class Flashing : public XferForms {
 protected:
  CountedPtr<DeviceDef> device{newDefaultDevice(17, "Office", 4, 0)};
  FlashRuntime rt;
  int leaves = 0;  // forms closed by Close, Cancel or Abort
  bool flash() { return leaveCounted(runFlashForm(parent.get(), &rt, device.get(), kImage, sizeof kImage)); }
  bool leaveCounted(bool flashed) {
    if (!flashed) ++leaves;
    return flashed;
  }
  bool queued() { return rt.flashes.load() > 0 && openForm(IDD_FLASH_DEVICE) != nullptr; }
  // A closed form leaves the line on a worker of its own, which still calls
  // the runtime: the test's runtime outlives it.
  void TearDown() override {
    EXPECT_TRUE(waitUntil([&] { return rt.disconnects.load() >= leaves; }, 5000));
    XferForms::TearDown();
  }
};

}  // namespace

TEST_F(Flashing, PagesThenCompletionClosesTheForm) {
  std::string first, caption;
  int firstBar = -1;
  std::thread reporter;
  once([&] { return queued(); },
       [&] {
         Form* f = openForm(IDD_FLASH_DEVICE);
         first = textOf(f, IDC_XFER_STATUS);
         firstBar = barOf(f, IDC_XFER_PROGRESS);
         caption = captionOf(f);
         reporter = std::thread([&] { theProgressMonitor.progress(3, 10); });
       });
  std::string paged;
  int pagedBar = -1;
  whenText(IDD_FLASH_DEVICE, IDC_XFER_STATUS, "Page 3 of 10", [&](Form* f) {
    paged = textOf(f, IDC_XFER_STATUS);
    pagedBar = barOf(f, IDC_XFER_PROGRESS);
    renderAs(f, "dialog_589_flashing");
    theProgressMonitor.progress(4, 0);  // no page count: back to the start text
  });
  once([&] { return !paged.empty() && textOf(openForm(IDD_FLASH_DEVICE), IDC_XFER_STATUS) == "Starting Flash..."; },
       [&] { theProgressMonitor.complete(); });
  EXPECT_TRUE(flash());
  reporter.join();
  EXPECT_EQ(caption, "Flashing device Office(04) ...");
  EXPECT_EQ(first, "Starting Flash...");
  EXPECT_EQ(firstBar, 0);
  EXPECT_EQ(pagedBar, 30);
  EXPECT_EQ(rt.disconnects.load(), 0);
}

TEST_F(Flashing, ARefusedJobShowsTheRuntimesTextAndWaitsForClose) {
  RTStatus busy;
  busy.Set(kRtJobRunning, "Device flashing already in progress.");
  rt.answers = {busy};
  std::string text;
  bool closeShown = false, statusHidden = false;
  once([&] { return shown(openForm(IDD_FLASH_DEVICE), IDC_XFER_ERROR); },
       [&] {
         Form* f = openForm(IDD_FLASH_DEVICE);
         text = textOf(f, IDC_XFER_ERROR);
         closeShown = shown(f, IDC_XFER_CLOSE);
         statusHidden = !shown(f, IDC_XFER_STATUS) && !shown(f, IDC_XFER_PROGRESS);
         renderAs(f, "dialog_589_refused");
         press(f, IDC_XFER_CLOSE);
       });
  EXPECT_FALSE(flash());
  EXPECT_EQ(text, "Error:Device flashing already in progress.");
  EXPECT_TRUE(closeShown);
  EXPECT_TRUE(statusHidden);
}

TEST_F(Flashing, ErrorTextsWithAndWithoutPages) {
  struct Case {
    int page, pages;
    const char* shown;
  } cases[] = {{7, 20, "Error:line lost, Flashing page 7 of 20."}, {0, 0, "Error:line lost"}};
  for (const Case& c : cases) {
    std::string text;
    once([&] { return queued(); }, [&] { theProgressMonitor.error("line lost", c.page, c.pages); });
    once([&] { return shown(openForm(IDD_FLASH_DEVICE), IDC_XFER_ERROR); },
         [&] {
           text = textOf(openForm(IDD_FLASH_DEVICE), IDC_XFER_ERROR);
           press(openForm(IDD_FLASH_DEVICE), 2);
         });
    EXPECT_FALSE(flash());
    EXPECT_EQ(text, c.shown);
    rt.flashes.store(0);
  }
}

TEST_F(Flashing, CloseAndAbortLeaveTheJobsLaterReportsUnheard) {
  struct Case {
    int button;
    int cancels;
  } cases[] = {{IDC_XFER_CLOSE, 0}, {2, 0}, {IDC_XFER_ABORT, 1}};
  for (const Case& c : cases) {
    FlashRuntime fresh;
    once([&] { return fresh.flashes.load() > 0 && openForm(IDD_FLASH_DEVICE) != nullptr; },
         [&] { press(openForm(IDD_FLASH_DEVICE), c.button); });
    EXPECT_FALSE(runFlashForm(parent.get(), &fresh, device.get(), kImage, sizeof kImage));
    // Off the user-interface thread: the form does not wait for them.
    EXPECT_TRUE(waitUntil([&] { return fresh.disconnects.load() == 1 && fresh.cancels.load() == c.cancels; }, 5000));
    // The runtime goes on and reports into the cleared forwarder.
    std::thread late([&] {
      fresh.monitor.load()->progress(5, 10);
      fresh.monitor.load()->complete();
    });
    late.join();
  }
}

TEST_F(Flashing, AnOutOfSyncAnswerIsResolvedOnTheUserInterfaceThreadAndQueuedAgain) {
  ThreadNotingMainForm main;
  setMainForm(&main);
  RTStatus stale;
  stale.Set(kRtProgramNotSynced, "program out of sync");
  rt.answers = {stale};
  once([&] { return rt.flashes.load() == 2 && openForm(IDD_FLASH_DEVICE) != nullptr; },
       [&] { theProgressMonitor.complete(); });
  EXPECT_TRUE(flash());
  EXPECT_EQ(main.resyncs, 1);
  EXPECT_EQ(main.askedOn, std::this_thread::get_id());
}

TEST_F(Flashing, ARuntimeThatStaysOutOfSyncEndsInItsLastStatus) {
  ResyncingMainForm main;
  setMainForm(&main);
  RTStatus stale;
  stale.Set(kRtProgramNotSynced, "program out of sync");
  rt.answers = {stale, stale, stale, stale, stale, stale};
  std::string text;
  once([&] { return shown(openForm(IDD_FLASH_DEVICE), IDC_XFER_ERROR); },
       [&] {
         text = textOf(openForm(IDD_FLASH_DEVICE), IDC_XFER_ERROR);
         press(openForm(IDD_FLASH_DEVICE), IDC_XFER_CLOSE);
       });
  EXPECT_FALSE(flash());
  EXPECT_EQ(main.resyncs, kMostResyncs);
  EXPECT_EQ(rt.flashes.load(), 1 + kMostResyncs);
  EXPECT_EQ(text, "Error:program out of sync");
}

// Close and Abort during a transfer stalled on the wire return at once: the
// queueing, the disconnect and the cancel end later on threads of their
// own, and the image the queueing reads outlives the caller's.
TEST_F(Flashing, ClosingNeverWaitsOnAStalledTransfer) {
  for (int button : {IDC_XFER_CLOSE, IDC_XFER_ABORT}) {
    SCOPED_TRACE(button);
    StalledRuntime stalled;
    stalled.gate.close();
    bool waited = false;
    {
      GateValve valve(stalled.gate);
      std::vector<uint8_t> image(256, 0x5A);
      once([&] { return stalled.entered.load() > 0 && openForm(IDD_FLASH_DEVICE) != nullptr; },
           [&] { press(openForm(IDD_FLASH_DEVICE), button); });
      EXPECT_FALSE(runFlashForm(parent.get(), &stalled, device.get(), image.data(), static_cast<int32_t>(image.size())));
      waited = valve.fired.load();
      image.assign(image.size(), 0);
    }
    EXPECT_FALSE(waited) << "the form waited for the stalled line";
    stalled.gate.open();
    const int cancels = button == IDC_XFER_ABORT ? 1 : 0;
    EXPECT_TRUE(waitUntil(
        [&] { return stalled.done.load() == 1 && stalled.disconnects.load() == 1 && stalled.cancels.load() == cancels; },
        5000));
    EXPECT_EQ(stalled.firstByte.load(), 0x5A) << "the queueing read its own copy";
  }
}

// Opened from a pane (a sub-form of the window), the flashing form is owned
// by the window itself: the whole window is disabled beneath it.
TEST_F(Flashing, TheWindowAroundThePaneIsDisabledBeneathTheForm) {
  constexpr int kPaneTpl = 30589;
  platform::DialogTemplate tpl = ownerTemplate();
  tpl.style = platform::ui::kWsChild | platform::ui::kWsVisible;
  registerDialogTemplate(kPaneTpl, tpl);
  auto pane = std::make_unique<Form>(kPaneTpl, nullptr, parent.get(), true);
  bool windowDisabled = false;
  once([&] { return queued(); },
       [&] {
         windowDisabled = !parent->Intl()->Window()->isEnabled();
         press(openForm(IDD_FLASH_DEVICE), IDC_XFER_CLOSE);
       });
  EXPECT_FALSE(leaveCounted(runFlashForm(pane.get(), &rt, device.get(), kImage, sizeof kImage)));
  EXPECT_TRUE(windowDisabled);
  EXPECT_TRUE(parent->Intl()->Window()->isEnabled());
  pane->Close();
}
