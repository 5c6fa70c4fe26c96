// The re-definition forms: through the local runtime (which rebuilds at
// once), and over runtimes that refuse, hold or script the readiness poll.
#include <thread>

#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "runtime/ctrlrtlocal.h"
#include "xferui_fixture.h"

using namespace xfertest;

namespace {

// Passes the re-definition calls to the local runtime through a monitor
// that holds completion until the test has looked; the readiness poll
// answers as scripted.
class Holding : public FakeControllerRT, public AsyncProgressMonitor {
 public:
  explicit Holding(ControllerRT* inner) : inner_(inner) { completion.close(); }
  HoldGate completion;
  std::vector<int32_t> readiness;  // codes of the polls, then success
  std::atomic<int> polls{0};
  RTStatus CommSyncDef(DefCord cord, CommDef* def, AsyncProgressMonitor* m) override {
    outer_ = m;
    return inner_->CommSyncDef(cord, def, this);
  }
  RTStatus SyncDef(ControllerDef* def, AsyncProgressMonitor* m) override {
    outer_ = m;
    return inner_->SyncDef(def, this);
  }
  RTStatus CtrlGetStatus(CtrlStatus&) override {
    const int n = polls.fetch_add(1);
    RTStatus s = rtStatusOk;
    if (n < static_cast<int>(readiness.size())) s.Set(readiness[static_cast<size_t>(n)], "busy reconfigering");
    return s;
  }
  void progress(int32_t d, int32_t t) override { outer_->progress(d, t); }
  void error(const char* x, int32_t p, int32_t n) override { outer_->error(x, p, n); }
  void complete() override {
    completion.pass();
    outer_->complete();
  }

 private:
  ControllerRT* inner_;
  AsyncProgressMonitor* outer_ = nullptr;
};

// Refuses the call without a report, or reports and then blocks.
class Refusing : public FakeControllerRT {
 public:
  Refusing() { release.close(); }
  HoldGate release;
  bool hold = false;
  RTStatus CommSyncDef(DefCord, CommDef*, AsyncProgressMonitor* m) override {
    if (!hold) {
      RTStatus s;
      s.Set(kRtBusy, "busy reconfigering");
      return s;
    }
    m->progress(0, 4);
    release.pass();
    m->progress(1, 4);
    return rtStatusOk;
  }
};

class Redefinition : public XferForms {
 protected:
  void SetUp() override {
    XferForms::SetUp();
    ctrl.reset(newControllerDef(CT_LOCAL, 0, "Ctrl"));
    ctrl->addComm(CountedPtr<CommDef>(newCommDef(PK_SIMULATED, 0, "Sim1")), -1);
    LocalRTSetup setup;
    setup.useProgramRecorder = false;
    local.reset(CreateControllerRTLocalWith(ctrl.get(), setup));
  }
  void TearDown() override {
    local.reset();
    XferForms::TearDown();
  }
  CommDef* sim() { return ctrl->getCommAt(ctrl->findComm("Sim1")); }
  // What the form showed once the runtime reported its last page.
  struct Seen {
    std::string text;
    int bar = -1;
    bool close = false;
  };
  void lookAtLastPage(Holding& rt, Seen& seen) {
    whenText(IDD_STARTING_UPLOAD, IDC_XFER_STATUS, "Reconfiguring with new definition ...", [&](Form* f) {
      seen.text = textOf(f, IDC_XFER_STATUS);
      seen.bar = plainBarOf(f, IDC_XFER_PROGRESS);
      seen.close = shown(f, IDC_XFER_CLOSE);
      renderAs(f, "dialog_258_reconfiguring");
      rt.completion.open();
    });
  }
  CountedPtr<ControllerDef> ctrl;
  std::unique_ptr<ControllerRTLocal> local;
};

}  // namespace

TEST_F(Redefinition, ACommOfALocalControllerClosesByItself) {
  Holding rt(local.get());
  Seen seen;
  lookAtLastPage(rt, seen);
  EXPECT_TRUE(runSetCommDef(&rt, sim(), parent.get()));
  EXPECT_EQ(seen.text, "Reconfiguring with new definition ...");
  EXPECT_EQ(seen.bar, 100);
  EXPECT_TRUE(seen.close);
}

TEST_F(Redefinition, AControllerClosesAfterItsFirstReadyPollAndBusyPollsKeepItOpen) {
  Holding rt(local.get());
  rt.readiness = {kRtBusy, kRtBusy};
  Seen seen;
  lookAtLastPage(rt, seen);
  EXPECT_TRUE(runSetControllerDef(&rt, ctrl.get(), true, parent.get()));
  EXPECT_EQ(seen.text, "Reconfiguring with new definition ...");
  EXPECT_EQ(rt.polls.load(), 3) << "two busy answers, then ready";
}

TEST_F(Redefinition, AReadinessPollThatFailsShowsItsText) {
  Holding rt(local.get());
  rt.readiness = {kRtDeviceComm};
  rt.completion.open();
  std::string text;
  once([&] { return shown(openForm(IDD_STARTING_UPLOAD), IDC_XFER_ERROR); },
       [&] {
         text = textOf(openForm(IDD_STARTING_UPLOAD), IDC_XFER_ERROR);
         press(openForm(IDD_STARTING_UPLOAD), IDC_XFER_CLOSE);
       });
  EXPECT_FALSE(runSetControllerDef(&rt, ctrl.get(), true, parent.get()));
  EXPECT_EQ(text, "Error:busy reconfigering");
}

TEST_F(Redefinition, ARefusalWithoutAReportShowsItsTextAndClose) {
  Refusing rt;
  std::string text;
  bool close = false;
  once([&] { return shown(openForm(IDD_STARTING_UPLOAD), IDC_XFER_ERROR); },
       [&] {
         Form* f = openForm(IDD_STARTING_UPLOAD);
         text = textOf(f, IDC_XFER_ERROR);
         close = shown(f, IDC_XFER_CLOSE);
         press(f, IDC_XFER_CLOSE);
       });
  EXPECT_FALSE(runSetCommDef(&rt, sim(), parent.get()));
  EXPECT_EQ(text, "Error:busy reconfigering");
  EXPECT_TRUE(close);
}

TEST_F(Redefinition, ClosingBeforeCompletionReturnsFalse) {
  Refusing rt;
  rt.hold = true;
  whenText(IDD_STARTING_UPLOAD, IDC_XFER_STATUS, "Starting upload...", [&](Form* f) {
    QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape);
    rt.release.open();
  });
  EXPECT_FALSE(runSetCommDef(&rt, sim(), parent.get()));
}

TEST_F(Redefinition, ChunksOfANetworkControllerShowTheirPages) {
  struct Chunks : FakeControllerRT {
    Chunks() { last.close(); }
    HoldGate last;
    RTStatus SetDef(ControllerDef*, AsyncProgressMonitor* m) override {
      m->progress(0, 3);
      m->progress(1, 3);
      last.pass();
      m->error("error controller def. to large", 2, 3);
      return rtStatusOk;
    }
  } rt;
  std::string error;
  whenText(IDD_STARTING_UPLOAD, IDC_XFER_STATUS, "Page 1 of 3", [&](Form*) { rt.last.open(); });
  once([&] { return shown(openForm(IDD_STARTING_UPLOAD), IDC_XFER_ERROR); },
       [&] {
         error = textOf(openForm(IDD_STARTING_UPLOAD), IDC_XFER_ERROR);
         press(openForm(IDD_STARTING_UPLOAD), IDC_XFER_CLOSE);
       });
  EXPECT_FALSE(runSetControllerDef(&rt, ctrl.get(), false, parent.get()));
  EXPECT_EQ(error, "Error:error controller def. to large, Uploading page 2 of 3.");
}

namespace {

// A network controller's definition sent in chunks: the first chunk hangs
// (a controller that stopped answering) until the test lets it go; the
// transfer then checks whether the form gave it up before the next chunk.
struct HangingChunks : FakeControllerRT {
  HangingChunks() { gate.close(); }
  HoldGate gate;
  std::atomic<bool> ended{false}, sawCancel{false}, sentSecond{false};
  RTStatus SetDef(ControllerDef*, AsyncProgressMonitor* m) override {
    m->progress(0, 3);
    m->progress(1, 3);
    gate.pass();
    if (m->cancelled()) {
      sawCancel.store(true);
      m->error("transfer cancelled", 2, 3);
    } else {
      sentSecond.store(true);
      m->progress(2, 3);
      m->complete();
    }
    ended.store(true);
    return rtStatusOk;
  }
};

}  // namespace

// Closing the form while the controller call hangs returns at once: the
// call is asked to stop before its next chunk and ends on its own thread,
// reaching nothing of the closed form.
TEST_F(Redefinition, ClosingDuringAHangingCallReturnsAndTheCallStopsBeforeItsNextChunk) {
  auto rt = std::make_unique<HangingChunks>();
  whenText(IDD_STARTING_UPLOAD, IDC_XFER_STATUS, "Page 1 of 3", [&](Form* f) {
    rt->gate.waitInside();
    QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape);
  });
  {
    GateValve valve(rt->gate);
    EXPECT_FALSE(runSetControllerDef(rt.get(), ctrl.get(), false, parent.get()));
    EXPECT_FALSE(valve.fired.load()) << "the form waited for the hanging call";
  }
  rt->gate.open();
  while (!rt->ended.load()) std::this_thread::yield();
  EXPECT_TRUE(rt->sawCancel.load());
  EXPECT_FALSE(rt->sentSecond.load());
}
