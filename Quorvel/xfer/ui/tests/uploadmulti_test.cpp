// The multi-device upload over a runtime that answers each upload on a
// thread of its own, as the comm's thread does, and through the local
// runtime to emulated controllers on their serial line.
#include <map>
#include <thread>
#include <vector>

#include "model/controllerdef.h"
#include "qvtoolslib/bytes.h"
#include "runtime/ctrlrtlocal.h"
#include "runtime/qvnet.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"
#include "xferui_fixture.h"

using namespace xfertest;

namespace {

// Uploads complete on a reporter thread, except to the addresses told to
// fail (an error report) or to hang (no report until the test says).
class ThreadedUploads : public XferRuntime {
 public:
  std::vector<int32_t> failing;
  int32_t hanging = -1;
  std::atomic<AsyncProgressMonitor*> held{nullptr};
  std::vector<std::thread> reporters;
  ThreadedUploads() {
    preconfig.model = 14;
    model = devModelCode(14);
  }
  ~ThreadedUploads() override {
    for (std::thread& t : reporters) t.join();
  }
  RTStatus DevInitUpload(DefCord cord, AsyncProgressMonitor* m, HwProgBuf*) override {
    if (cord.deviceAddress == hanging) {
      held.store(m);
      return rtStatusOk;
    }
    const bool fail = std::find(failing.begin(), failing.end(), cord.deviceAddress) != failing.end();
    reporters.emplace_back([m, fail] {
      m->progress(0, 4);
      m->progress(2, 4);
      if (fail)
        m->error("no reply", 2, 4);
      else
        m->complete();
    });
    return rtStatusOk;
  }
};

class Rescans : public UploadsDlgParent {
 public:
  std::vector<int32_t> addresses;
  void rescanDevice(DeviceDef* device) override { addresses.push_back(device->getAddress()); }
};

class MultiUpload : public XferForms {
 protected:
  std::vector<CountedPtr<DeviceDef>> owned;
  std::vector<DeviceDef*> devices(std::initializer_list<int32_t> addresses) {
    std::vector<DeviceDef*> out;
    for (int32_t a : addresses) {
      owned.emplace_back(newDefaultDevice(14, "PC", a, 0));
      out.push_back(owned.back().get());
    }
    return out;
  }
};

}  // namespace

TEST_F(MultiUpload, OneFailingDeviceOfThree) {
  ThreadedUploads rt;
  rt.failing = {9};
  Rescans owner;
  char result[256] = {};
  bool rendered = false;
  once([&] { return openForm(IDD_UPLOAD_MULTI) != nullptr; },
       [&] {
         renderAs(openForm(IDD_UPLOAD_MULTI), "dialog_555_started");
         rendered = true;
       });
  EXPECT_FALSE(runUploadMulti(parent.get(), &owner, 30, 40, &rt, devices({3, 9, 12}), "", "", result));
  EXPECT_TRUE(rendered);
  EXPECT_STREQ(result, "1/3 Failed\nDevice (9) failed to complete uploading ");
  EXPECT_EQ(owner.addresses, (std::vector<int32_t>{3, 12}));
}

TEST_F(MultiUpload, AllGoodGivesTrueAndNoText) {
  ThreadedUploads rt;
  Rescans owner;
  char result[256] = "unchanged?";
  EXPECT_TRUE(runUploadMulti(parent.get(), &owner, 30, 40, &rt, devices({1, 2}), "", "", result));
  EXPECT_STREQ(result, "");
}

TEST_F(MultiUpload, PrecheckFailuresCountAsFailedWithoutTheirText) {
  ThreadedUploads rt;
  rt.model = devModelCode(8);  // every device the wrong hardware
  Rescans owner;
  char result[256] = {};
  EXPECT_FALSE(runUploadMulti(parent.get(), &owner, 30, 40, &rt, devices({4, 5}), "", "", result));
  EXPECT_STREQ(result, "2/2 Failed\nDevices (4, 5) failed to complete uploading ");
  EXPECT_TRUE(rt.reporters.empty());
}

// Cancel while the runtime uploads: the form goes, the upload under way is
// not stopped, its later reports reach no form (AddressSanitizer watches),
// devices not reached are neither uploaded nor failed.
TEST_F(MultiUpload, CancelMidUploadLeavesLateReportsNowhere) {
  ThreadedUploads rt;
  rt.hanging = 2;
  Rescans owner;
  char result[256] = {};
  std::string cancelling;
  once([&] { return rt.held.load() != nullptr && openForm(IDD_UPLOAD_MULTI) != nullptr; },
       [&] {
         Form* f = openForm(IDD_UPLOAD_MULTI);
         rt.held.load()->progress(1, 4);
         EXPECT_FALSE(rt.held.load()->cancelled());
         press(f, 2);
         EXPECT_FALSE(rt.held.load()->cancelled()) << "the upload under way goes on";
         cancelling = textOf(f, IDC_XFER_DEVICE_TEXT);
         renderAs(f, "dialog_555_cancelling");
       });
  EXPECT_TRUE(runUploadMulti(parent.get(), &owner, 30, 40, &rt, devices({1, 2, 3}), "", "", result));
  EXPECT_EQ(cancelling, "Canceling uploads...");
  EXPECT_EQ(owner.addresses, (std::vector<int32_t>{1}));
  std::thread late([m = rt.held.load()] {
    m->progress(3, 4);
    m->complete();
  });
  late.join();
  EXPECT_EQ(std::count(rt.calls.begin(), rt.calls.end(), "CommScanIdent"), 2) << "device 3 never reached";
}

namespace {

uint64_t programStamp(DeviceDef* d) {
  uint8_t s[16];
  d->getStamp(s);
  return loadLE64(s + 8);
}

}  // namespace

// Cancel while the second of three devices takes its pages: that device
// still gets its whole program (no controller is left with part of one),
// the third is never reached, and with no device failed the run reports
// success with no text. The second device's replies come late, so that
// Cancel meets its upload under way.
TEST_F(MultiUpload, CancelDuringTheSecondUploadLetsItFinishAndLeavesTheThird) {
  ScratchFolder folder("qvxfer");
  EmuLine line;
  ASSERT_TRUE(line.ready()) << "no pseudo-terminal";
  qvNet::SetRequestPauseMs(0);
  CountedPtr<ControllerDef> ctrl(newControllerDef(CT_LOCAL, 0, "Ctrl"));
  CountedPtr<CommDef> comm = emulatedLineComm(line.path());
  for (int32_t a : {11, 12, 13}) {
    CountedPtr<DeviceDef> d(newDefaultDevice(14, "PC", a, 0));
    d->setScanMode(SCAN_ON);
    comm->addDevice(d, -1);
    EmuDevice& emu = line.Devices().Add(static_cast<uint8_t>(a), static_cast<uint16_t>(devModelCode(14)));
    emu.SetPreConfig({14, 0, 0, 0, 0}, "");
    emu.SetUploadStamp(programStamp(comm->getDeviceAt(comm->indexOfAddress(a))));
  }
  ctrl->addComm(comm, -1);
  std::vector<DeviceDef*> list;
  for (int32_t a : {11, 12, 13}) list.push_back(comm->getDeviceAt(comm->indexOfAddress(a)));
  EmuDevice& second = *line.Devices().Find(12);
  EmuDevice& third = *line.Devices().Find(13);
  line.Inject(12, EmuFault::kLate, 1000, 40);

  LocalRTSetup setup;
  setup.useProgramRecorder = false;
  std::unique_ptr<ControllerRTLocal> runtime(CreateControllerRTLocalWith(ctrl.get(), setup));
  Rescans owner;
  char result[256] = "unchanged?";
  int pagesAtCancel = -1;
  once([&] { return openForm(IDD_UPLOAD_MULTI) != nullptr && second.Log().uploadPages >= 1; },
       [&] {
         pagesAtCancel = second.Log().uploadPages;
         press(openForm(IDD_UPLOAD_MULTI), 2);
       });
  EXPECT_TRUE(runUploadMulti(parent.get(), &owner, 30, 40, runtime.get(), list, "", "", result));
  EXPECT_STREQ(result, "");
  ASSERT_GE(pagesAtCancel, 1);
  for (int i = 0; i < 1000 && second.Log().programs == 0; ++i) QTest::qWait(10);
  const std::vector<uint8_t> program = second.Program();
  EXPECT_EQ(second.Log().programs, 1) << "the upload under way ran to its end";
  EXPECT_GT(static_cast<int>(program.size()), pagesAtCancel * 64) << "pages went after Cancel";
  EXPECT_EQ(line.Devices().Find(11)->Log().programs, 1);
  EXPECT_EQ(third.Log().uploadPages, 0) << "the third device was never reached";
  EXPECT_TRUE(third.Program().empty());
  EXPECT_EQ(std::count(owner.addresses.begin(), owner.addresses.end(), 13), 0);
  runtime.reset();
  qvNet::SetRequestPauseMs(20);
}
