// The device panes over a fake project: controller "Home" run by a scripted
// runtime, comm "comm1" with Dev1 (type 14, address 5, blocks AV1..AV3) and
// Dev2 (type 20, address 6, block X1), a shown host form, the hosted
// controls registered, and a main window that answers nothing.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <deque>
#include <set>
#include <vector>
#include <QWidget>
#include <memory>
#include <string>

#include "Graphics/devhistqv.h"
#include "Quorvel/faceplate/ui/devtmplqv.h"
#include "mainform/mainform.h"
#include "editor/ui/devprogqv.h"
#include "forms_src/form.h"
#include "common_dlgs/commondlgs_ids.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/qvdef.h"
#include "testing/forms/dialogwatch.h"
#include "model/blk_value.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "platform/resources.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"
#include "testing/fakes/model/anyblock.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/fakes/model/fakeproject.h"
#include "testing/forms/formdriver.h"

namespace iodevtest {

// Answers the device status and the off-line question as told.
struct PaneRuntime : FakeControllerRT {
  bool offline = false;
  int32_t statusCode = kRtOk;
  int statusCalls = 0;
  int32_t scanMode = -1;
  int32_t syncCode = kRtOk;
  int syncCalls = 0;
  // The call is counted before it is answered, so a refused one counts too. Any code but kRtOk
  // comes with the text "refused", which a test can look for in the error box.
  RTStatus DevSyncDef(DefCord, DeviceDef*) override {
    ++syncCalls;
    RTStatus s;
    s.Set(syncCode, syncCode == kRtOk ? "" : "refused");
    return s;
  }
  uint64_t expectedStamp = 0, newStamp = 0;
  bool IsOffline() override { return offline; }
  // Accepts every mode and keeps both stamps, so a test can compare them with the comm's stamp
  // read before and after the change.
  RTStatus SetScanMode(DefCord, int32_t mode, uint64_t expected, uint64_t next) override {
    scanMode = mode;
    expectedStamp = expected;
    newStamp = next;
    return rtStatusOk;
  }
  // ready is set even when statusCode is a failure, so a test makes a device fail by the code
  // alone.
  RTStatus DevGetStatus(DefCord, bool& ready) override {
    ++statusCalls;
    ready = true;
    RTStatus s;
    s.Set(statusCode, statusCode == kRtOk ? "" : "no device");
    return s;
  }
};

struct QuietMainForm : QVMainForm {
  bool syncDeviceProgram(ControllerRT*, DeviceDef*) override { return true; }
  void enableBlockCommands(bool) override {}
  void enablePasteBlocks() override {}
  char* getProjectName(char* buffer, int size) override {
    if (size > 0) buffer[0] = '\0';
    return buffer;
  }
};

constexpr int kHostTemplate = 9137;

inline void registerPaneControls() {
  // The initializer of a local static runs once per process, so the controls and the host template
  // are registered a single time however many suites call this.
  static const bool done = [] {
    platform::ui::ensureApplication();
    registerDevHistqvControl(kDevHistqvControlId);
    registerDevTmplqvControl(kDevTmplqvControlId);
    registerDevProgqvControl(kDevProgqvControlId);
    platform::DialogTemplate t;
    t.cx = 700;
    t.cy = 420;
    t.style = platform::ui::kWsPopup | platform::ui::kWsCaption | platform::ui::kWsVisible;
    t.caption = "Device";
    t.fontName = "MS Shell Dlg";
    t.pointSize = 8;
    registerDialogTemplate(kHostTemplate, t);
    return true;
  }();
  (void)done;
}

inline DeviceDef* addDevice(CommDef& comm, int32_t type, const char* name, int32_t address,
                            std::initializer_list<const char*> blocks) {
  // A default device may bring blocks of its own. They are taken out from the front until none is
  // left, so the device has just the blocks named by the caller.
  CountedPtr<DeviceDef> d(newDefaultDevice(type, name, address, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  for (const char* b : blocks) d->addBlock(CountedPtr<FncBlkDef>(newAnyBlock(BT_AV, b)));
  comm.addDevice(d, -1);
  // Read back from the comm by the last index, so the test works on the device the comm holds.
  return comm.getDeviceAt(comm.deviceCount() - 1);
}

struct PaneFixture : ::testing::Test {
  FakeProject project;
  PaneRuntime* runtime = new PaneRuntime;  // the project's from SetUp on
  QuietMainForm mainForm;
  std::unique_ptr<Form> host;
  CommDef* comm = nullptr;
  DeviceDef* dev1 = nullptr;
  DeviceDef* dev2 = nullptr;

  static void SetUpTestSuite() { registerPaneControls(); }

  // A derived fixture calls this before it makes its pane, which needs the host form and the
  // devices made here.
  void SetUp() override {
    setMainForm(&mainForm);
    project.addController("Home", runtime);
    ControllerDef* home = theProject->controllerOfCord(DefCord::forController("Home"));
    ASSERT_NE(home, nullptr);
    CountedPtr<CommDef> c(newCommDef(0, 0, "comm1"));
    home->addComm(c, -1);
    comm = home->getCommAt(home->commCount() - 1);
    dev1 = addDevice(*comm, 14, "Dev1", 5, {"AV1", "AV2", "AV3"});
    dev2 = addDevice(*comm, 20, "Dev2", 6, {"X1"});
    host = std::make_unique<Form>(kHostTemplate);
    host->Show();
  }
  // A derived fixture drops its pane first, as the pane was made on this host. The events still
  // queued are run here, while the project and the main form, both members, are still alive.
  void TearDown() override {
    host.reset();
    setMainForm(nullptr);
    QCoreApplication::processEvents();
  }
  static void settle() { QCoreApplication::processEvents(); }
};

}  // namespace iodevtest
