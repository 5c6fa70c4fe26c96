// The workbench's forms that wait for an answer hold the whole main window,
// whatever opened them: the main window itself, a pane, a tab of a pane, or
// a re-synchronisation under the run's first flashing form. While a form
// runs the main window refuses input and its close box, and the form is the
// main window's dialog (kept above it); once it closes the main window is
// enabled and active again.
#include <QCloseEvent>
#include <QWindow>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

#include "Quorvel/commpane/commpane_ids.h"
#include "Quorvel/devdlgs/devdlgs.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/mainwnd/aboutform.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "Quorvel/scanlist/scandlg.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "common_dlgs/commondlgs.h"
#include "main_fixture.h"
#include "testing/fakes/model/fakecontrollerrt.h"

using platform::ui::UiWindow;

namespace {

// The close box as a window manager presses it: a close event to the
// native window.
void pressWindowCloseBox(QWidget* window) {
  QCloseEvent close;
  QCoreApplication::sendEvent(window->windowHandle(), &close);
}

// A batch whose every step holds (as a device that cannot be added does),
// until Stop.
class HeldBatch : public ScanDlgParent {
 public:
  bool processDevice(ScanDlg* dlg, char* msg, int msgLen, int) override {
    dlg->pause();
    std::snprintf(msg, static_cast<size_t>(msgLen), "held");
    return true;
  }
};

// The runtime of a program just started: the first flash finds the
// controller out of sync, which the main window brings up to date (its
// re-definition form runs over the flashing form); the flash is then
// refused, and the form waits with the error.
class FirstFlashRuntime : public FakeControllerRT {
 public:
  std::atomic<int> flashes{0};
  int syncs = 0;
  RTStatus DevInitFlash(DefCord, AsyncProgressMonitor*, const uint8_t*, int32_t) override {
    RTStatus s;
    if (flashes.fetch_add(1) == 0) {
      s.Set(kRtControllerNotSynced, "controller");
    } else {
      s.Set(kRtNotConnected, "no line");
    }
    return s;
  }
  RTStatus SyncDef(ControllerDef*, AsyncProgressMonitor* m) override {
    ++syncs;
    m->progress(1, 1);
    m->complete();
    return rtStatusOk;
  }
  RTStatus CtrlGetStatus(CtrlStatus&) override { return rtStatusOk; }
};

const uint8_t kImage[64] = {};

class ModalForms : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    start(Oem::kShipped, fixture("plant", "plant.prj"));
    setMainForm(main);  // as the program installs it: the panes' services
    theProject->addPage("Extra");  // unsaved: a close box taken would ask
  }
  void TearDown() override {
    setMainForm(nullptr);
    Workbench::TearDown();
  }

  // The panes a form is opened from: the serial comm's, and the
  // identification tab of its first device.
  Form* commPane() {
    select(loc({0}));
    QApplication::processEvents();
    return openForm(IDD_COMM_PANE);
  }
  Form* identTab() {
    select(loc({0, 0}));
    QApplication::processEvents();
    return openForm(IDD_IODEV_IDENT);
  }
  DeviceDef* firstDevice() { return commNamed("DefaultController", plant::kSerialComm)->getDeviceAt(0); }

 public:
  // What the test saw while the form ran.
  struct Held {
    bool seen = false;
    bool mainEnabled = true;
    bool closeBoxAsked = true;  // the main window's close box took the press
    bool aboveMain = false;     // the form is the main window's dialog
  };

  // Looks at the main window while the form runs, then closes the form by
  // its close box, or by the button closeId.
  void lookThenClose(Form* form, int closeId, Held& held) {
    const Formintl* mainIntl = main->Intl();
    UiWindow* mainWindow = mainIntl->Window();
    held.seen = true;
    held.mainEnabled = mainWindow->isEnabled();
    // A question the close box asks is answered Cancel, so that nothing closes.
    auto done = std::make_shared<bool>(false);
    bool asked = false;
    once([done] { return *done || openForm(IDD_YES_NO_CANCEL) != nullptr; },
         [done, &asked] {
           if (*done) return;
           asked = true;
           press(openForm(IDD_YES_NO_CANCEL), IDC_DLG_CANCEL);
         });
    pressWindowCloseBox(mainWindow);
    QApplication::processEvents();
    *done = true;
    held.closeBoxAsked = asked || !theFormApp.Contains(mainIntl);
    UiWindow* w = form->Intl()->Window();
    held.aboveMain = w->windowType() == Qt::Dialog && w->windowHandle() != nullptr &&
                     w->windowHandle()->transientParent() == mainWindow->windowHandle();
    if (closeId == 0) {
      pressWindowCloseBox(w);
    } else {
      press(form, closeId);
    }
  }

  void expectHeld(const Held& held, const char* what) {
    EXPECT_TRUE(held.seen) << what;
    EXPECT_FALSE(held.mainEnabled) << what;
    EXPECT_FALSE(held.closeBoxAsked) << what;
    EXPECT_TRUE(held.aboveMain) << what;
  }
  void expectGivenBack(const char* what) {
    ASSERT_TRUE(theFormApp.Contains(main->Intl())) << what;
    UiWindow* mainWindow = main->Intl()->Window();
    EXPECT_TRUE(mainWindow->isEnabled()) << what;
    EXPECT_TRUE(waitUntil([mainWindow] { return QApplication::activeWindow() == mainWindow; }, 2000)) << what;
  }
};

struct FormRow {
  const char* what;
  int tpl;
  int closeId;  // 0: the close box
  std::function<void(Form* comm, Form* ident)> open;
  bool fromComm;  // the comm pane is shown (else the identification tab)
};

}  // namespace

// The forms a person opens from the main window, the comm pane and the
// identification tab.
TEST_F(ModalForms, EachHoldsTheMainWindowUntilItCloses) {
  FakeControllerRT rt;  // every device call "Not Implemented Yet"
  HeldBatch batch;
  const FormRow rows[] = {
      {"About, from the main window", IDD_ABOUT, 0, [this](Form*, Form*) { showAbout(main); }, true},
      {"Adding devices, from the comm pane", IDD_SCANNING, 0,
       [&batch](Form* comm, Form*) { runScanningForm(comm, &batch, "Adding devices ...", 5); }, true},
      {"scan mode, from the comm pane", IDD_SET_SCANMODE, 0, [](Form* comm, Form*) { (void)runSetScanMode(comm); },
       true},
      {"set password, from the comm pane", IDD_SET_PASSWORD, 0,
       [](Form* comm, Form*) {
         char previous[16] = {}, fresh[16] = {};
         bool useDefined = false;
         (void)runSetPassword(comm, previous, fresh, &useDefined, false);
       },
       true},
      {"program upload, from the identification tab", IDD_STARTING_UPLOAD, IDC_XFER_CLOSE,
       [this, &rt](Form*, Form* ident) { (void)uploadProgram(ident, 300, 300, &rt, firstDevice(), "", ""); }, false},
      {"baud rate, from the identification tab", IDD_SET_BAUDRATE, 0,
       [this, &rt](Form*, Form* ident) { runSetBaudRate(ident, &rt, cordOf(firstDevice())); }, false},
      {"a question, from the identification tab", IDD_OK_CANCEL, IDC_DLG_CANCEL,
       [](Form*, Form* ident) { (void)askOkCancel("Sure?", 0, "Go on?", ident, 0, "OK"); }, false},
  };
  for (const FormRow& row : rows) {
    Form* comm = row.fromComm ? commPane() : nullptr;
    Form* ident = row.fromComm ? nullptr : identTab();
    ASSERT_NE(row.fromComm ? comm : ident, nullptr) << row.what;
    Held held;
    whenShown(row.tpl, [&](Form* f) { lookThenClose(f, row.closeId, held); });
    row.open(comm, ident);
    expectHeld(held, row.what);
    expectGivenBack(row.what);
  }
}

// The run's first flashing form: the controller is brought up to date by a
// re-definition form that runs over it first, and when that one closes the
// main window stays held beneath the flashing form.
TEST_F(ModalForms, TheFirstFlashingFormOfTheRunHoldsTheMainWindowAfterTheResynchronisation) {
  FirstFlashRuntime rt;
  Form* ident = identTab();
  ASSERT_NE(ident, nullptr);
  Held held;
  // Looked at once the flash has been refused: after the re-definition.
  once([] {
    Form* f = openForm(IDD_FLASH_DEVICE);
    return f != nullptr && !textOf(f, IDC_XFER_ERROR).empty();
  },
       [&] { lookThenClose(openForm(IDD_FLASH_DEVICE), IDC_XFER_CLOSE, held); });
  EXPECT_FALSE(runFlashForm(ident, &rt, firstDevice(), kImage, sizeof kImage));
  EXPECT_EQ(rt.syncs, 1);
  EXPECT_EQ(rt.flashes.load(), 2);
  expectHeld(held, "the first flashing form");
  expectGivenBack("the first flashing form");
}
