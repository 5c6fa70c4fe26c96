// The single-device upload: over a runtime that keeps the monitor (the
// form's behaviour while the transfer runs), and through the local runtime
// to an emulated controller on its serial line.
#include <algorithm>
#include <iterator>
#include <thread>

#include "model/controllerdef.h"
#include "qvtoolslib/bytes.h"
#include "runtime/ctrlrtlocal.h"
#include "runtime/qvnet.h"
#include "testing/fakes/logcapture.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"
#include "xferui_fixture.h"

using namespace xfertest;

namespace {

// The test device, the runtime's model code and the emulated controller all derive from this one
// type, so the model precheck passes unless a test changes one side.
constexpr int32_t kType = 14;

// Takes the upload and keeps the monitor for the test to report through.
class HeldUpload : public XferRuntime {
 public:
  // Null until an upload passes the prechecks and reaches the runtime; the tests use this both to
  // know when to report and to prove that nothing was sent.
  std::atomic<AsyncProgressMonitor*> monitor{nullptr};
  HeldUpload() {
    preconfig.model = 14;
    model = devModelCode(kType);
  }
  // The monitor is stored before the base call, so a test may see it while that call is still
  // running.
  RTStatus DevInitUpload(DefCord c, AsyncProgressMonitor* m, HwProgBuf* p) override {
    monitor.store(m);
    return XferRuntime::DevInitUpload(c, m, p);
  }
};

// Reads the upper half of the 16-byte stamp, lowest byte first: if bytes 8 and 9 are 01 and 02 and
// the rest are zero, the result is 0x0201, or 513.
uint64_t deviceProgramStamp(DeviceDef* d) {
  uint8_t s[16];
  d->getStamp(s);
  return loadLE64(s + 8);
}

class Uploading : public XferForms {
 protected:
  CountedPtr<DeviceDef> device{newDefaultDevice(kType, "PC", 11, 0)};
  HeldUpload rt;
  // Blocks until the form has closed, so each test must register its once and whenText steps
  // before calling it.
  bool upload() { return uploadProgram(parent.get(), 400, 300, &rt, device.get(), "", ""); }
  // Both halves are needed: the steps report through the monitor and also read or press the open
  // form.
  bool taken() { return rt.monitor.load() != nullptr && openForm(IDD_STARTING_UPLOAD) != nullptr; }
};

}  // namespace

TEST_F(Uploading, EscapeDuringTheTransferDoesNothing) {
  std::string caption, first;
  bool stillOpen = false;
  once([&] { return taken(); },
       [&] {
         Form* f = openForm(IDD_STARTING_UPLOAD);
         caption = captionOf(f);
         first = textOf(f, IDC_XFER_STATUS);
         rt.monitor.load()->progress(2, 8);
       });
  whenText(IDD_STARTING_UPLOAD, IDC_XFER_STATUS, "Page 2 of 8", [&](Form* f) {
    // 2 of 8 pages is 25 percent.
    EXPECT_EQ(plainBarOf(f, IDC_XFER_PROGRESS), 25);
    renderAs(f, "dialog_258_uploading");
    QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape);
    press(f, 2);
    stillOpen = openForm(IDD_STARTING_UPLOAD) == f;
    // Reports from a second thread, as a runtime would. The join blocks the user-interface thread,
    // so complete() must return without waiting for that thread.
    std::thread([m = rt.monitor.load()] { m->complete(); }).join();
  });
  EXPECT_TRUE(upload());
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(caption, "Uploading program to PC(11) ...");
  EXPECT_EQ(first, "Starting upload...");
}

TEST_F(Uploading, AnErrorDuringTheTransferWaitsForClose) {
  std::string text;
  // The first step reports the failure; the second waits until the form shows it, since the text
  // may appear only later.
  once([&] { return taken(); }, [&] { rt.monitor.load()->error("no reply", 3, 8); });
  once([&] { return shown(openForm(IDD_STARTING_UPLOAD), IDC_XFER_ERROR); },
       [&] {
         Form* f = openForm(IDD_STARTING_UPLOAD);
         text = textOf(f, IDC_XFER_ERROR);
         EXPECT_TRUE(shown(f, IDC_XFER_CLOSE));
         EXPECT_FALSE(shown(f, IDC_XFER_STATUS));
         renderAs(f, "dialog_258_error");
         QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape);  // closes now
       });
  EXPECT_FALSE(upload());
  EXPECT_EQ(text, "Error:no reply, Uploading page 3 of 8.");
}

TEST_F(Uploading, AFailedPrecheckShowsItsTextAtPageZero) {
  // A type 8 model against the type 14 device fails the comparison before DevInitUpload is called,
  // so the monitor stays null and no page has been counted.
  rt.model = devModelCode(8);
  std::string text;
  once([&] { return shown(openForm(IDD_STARTING_UPLOAD), IDC_XFER_ERROR); },
       [&] {
         text = textOf(openForm(IDD_STARTING_UPLOAD), IDC_XFER_ERROR);
         press(openForm(IDD_STARTING_UPLOAD), IDC_XFER_CLOSE);
       });
  EXPECT_FALSE(upload());
  EXPECT_EQ(text, "Error:Device HW model miss-match, Uploading page 0 of 0.");
  EXPECT_EQ(rt.monitor.load(), nullptr) << "nothing was sent";
}

// The whole road: prechecks, compilation and the pages through the local
// runtime's comm thread to the emulated controller, which then identifies
// with the image's stamp. The passwords reach no log line.
TEST_F(Uploading, ToAnEmulatedControllerThroughTheLocalRuntime) {
  ScratchFolder folder("qvxfer");
  EmuLine line;
  ASSERT_TRUE(line.ready()) << "no pseudo-terminal";
  qvNet::SetRequestPauseMs(0);
  CountedPtr<ControllerDef> ctrl(newControllerDef(CT_LOCAL, 0, "Ctrl"));
  CountedPtr<CommDef> comm = emulatedLineComm(line.path());
  CountedPtr<DeviceDef> pc(newDefaultDevice(kType, "PC", 11, 0));
  pc->setScanMode(SCAN_ON);
  // Same password as the first one given to uploadProgram below; the second, different one is
  // looked for in the stored image.
  pc->setPassword("Dev0pw");
  comm->addDevice(pc, -1);
  ctrl->addComm(comm, -1);
  DeviceDef* d = comm->getDeviceAt(0);
  EmuDevice& emu = line.Devices().Add(11, static_cast<uint16_t>(devModelCode(kType)));
  emu.SetPreConfig({14, 0, 0, 0, 0}, "");
  emu.SetUploadStamp(deviceProgramStamp(d));

  LocalRTSetup setup;
  setup.useProgramRecorder = false;
  LogCapture log;
  std::unique_ptr<ControllerRTLocal> runtime(CreateControllerRTLocalWith(ctrl.get(), setup));
  std::vector<std::string> texts;
  // Runs on the event loop while the form is open and samples its status text. Repeats are stored
  // once, and a page that passes between two ticks is missed, so the test asks only for some page
  // text, not for each.
  auto* watch = new QTimer;
  watch->setInterval(1);
  QObject::connect(watch, &QTimer::timeout, [&] {
    Form* f = openForm(IDD_STARTING_UPLOAD);
    if (f == nullptr) return;
    const std::string t = textOf(f, IDC_XFER_STATUS);
    if (texts.empty() || texts.back() != t) texts.push_back(t);
  });
  watch->start();
  const bool ok = uploadProgram(parent.get(), 400, 300, runtime.get(), d, "Dev0pw", "Secr3t");
  watch->stop();
  delete watch;
  EXPECT_TRUE(ok);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Starting upload...");
  bool paged = false;
  for (const std::string& t : texts) paged = paged || t.rfind("Page ", 0) == 0;
  EXPECT_TRUE(paged) << "the pages were shown";
  EXPECT_EQ(openForm(IDD_STARTING_UPLOAD), nullptr) << "the form closed itself";
  EXPECT_EQ(emu.Log().programs, 1);
  DefCord cord;
  d->getCord(cord);
  DeviceIdentRecord ident;
  ASSERT_TRUE(runtime->CommScanIdent(cord, 11, ident).IsOk());
  EXPECT_EQ(ident.stamp, deviceProgramStamp(d));
  const std::vector<uint8_t> stored = emu.Program();
  EXPECT_NE(std::search(stored.begin(), stored.end(), std::begin("Secr3t"), std::end("Secr3t") - 1), stored.end())
      << "the image carries the password";
  // Ended while the log is still captured, so that lines written during shutdown are searched for
  // the passwords too.
  runtime.reset();
  EXPECT_FALSE(log->Contains("Secr3t"));
  EXPECT_FALSE(log->Contains("Dev0pw"));
  qvNet::SetRequestPauseMs(20);
}
