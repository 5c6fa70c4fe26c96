// The program pane over a fake project: controller "Home" run by a fake
// runtime, a comm with two devices (Dev1 of type 20 at address 7 with three
// analog values, Dev2 of type 14 at address 9 with one), a main window whose
// program check answers as told, a shown host form, and the real canvas with
// its mode operations written down.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/iodev_prog/iodevprog.h"
#include "editor/tests/editor_helpers.h"
#include "editor/ui/devprogqv_impl.h"
#include "forms_src/cctrl.h"
#include "forms_src/form_toolbar.h"
#include "forms_src/form_wrapbar.h"
#include "forms_src/formintl.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/fakes/model/fakeproject.h"
#include "testing/holdgate.h"

// Replaces the canvas's mode operations with a mode change and a line in calls. Tests can then
// check both the resulting mode and which operation the pane asked for.
class PaneCanvas : public DevProgqvImpl {
 public:
  explicit PaneCanvas(QWidget* window) : DevProgqvImpl(window) {}
  std::vector<std::string> calls;
  // Running totals since the canvas was made; nothing resets them, so tests compare differences or
  // wait for a total.
  int ticks = 0, ready = 0;
  void SetRunMode() override { note(kModeRun, "run"); }
  void SetPageScrollMode() override { note(kModePageScroll, "scroll"); }
  void SetEditMode() override { note(kModeEdit, "edit"); }
  void BeginInsertBlock(int32_t type) override { note(kModeInsert, "insert " + std::to_string(type)); }
  void AnimateTick() override { ++ticks; }
  void LiveValuesReady() override {
    ++ready;
    calls.push_back("ready");
  }
  void note(int32_t mode, const std::string& what) {
    SetMode(mode);
    calls.push_back(what);
  }
};

// Registered for the canvas control id, so the pane builds this canvas by its normal route and
// canvas() can cast to it.
struct PaneCanvasFactory : CctrlFactory {
  Cctrl* Create(int, QWidget* window, void*) override { return new PaneCanvas(window); }
};

// Thread-safe: the reader calls the reads, the user-interface thread the rest.
struct PaneRuntime : FakeControllerRT {
  // Guards the plain fields below, which the test changes while the reader may be using them. The
  // gate is used without it.
  std::mutex m;
  HoldGate gate;  // holds DevGetBulkV when closed
  // These defaults satisfy each condition for Run Mode, so a pane shown on a device starts running
  // unless a test changes them first.
  bool offline = false, dataReady = true;
  int32_t statusCode = kRtOk, bulkCode = kRtOk;
  int reads = 0, cancels = 0;
  std::vector<std::string> writes;
  DefCord lastRead;

  bool IsOffline() override {
    std::lock_guard<std::mutex> lk(m);
    return offline;
  }
  RTStatus DevGetStatus(DefCord, bool& ready) override {
    std::lock_guard<std::mutex> lk(m);
    ready = dataReady;
    return RTStatus{statusCode, {}};
  }
  // The request is recorded before the gate and the answer is chosen after it. A test can
  // therefore see a read that is still held, and a bulkCode set meanwhile applies to that read.
  RTStatus DevGetBulkV(DefCord cord, const std::vector<int32_t>& indexes, int32_t& count,
                       std::vector<float>& values) override {
    {
      std::lock_guard<std::mutex> lk(m);
      ++reads;
      lastRead = cord;
    }
    // Passed without the mutex. Holding it here would block the test's own thread in set, get or
    // IsOffline, and the gate would then never be opened.
    gate.pass();
    std::lock_guard<std::mutex> lk(m);
    // A failure leaves count and values untouched, so the caller keeps whatever it had put in the
    // table.
    if (bulkCode != kRtOk) {
      RTStatus s{bulkCode, {}};
      std::snprintf(s.text, sizeof(s.text), "failed %d", bulkCode);
      return s;
    }
    count = static_cast<int32_t>(indexes.size());
    // The value tells which index it was read for: index 2 gives 102. The loop stops at the
    // shorter of the two lists.
    for (size_t i = 0; i < indexes.size() && i < values.size(); ++i) values[i] = 100.0f + static_cast<float>(indexes[i]);
    return rtStatusOk;
  }
  // Reports the first block alone as switched. The caller's table must hold at least one entry;
  // the reader passes one of full size. No shared field is used, so no lock is taken.
  RTStatus DevGetBlukAutoManV(DefCord, int32_t& count, std::vector<uint8_t>& states) override {
    count = 1;
    states[0] = 1;
    return rtStatusOk;
  }
  RTStatus CancelTempScan(DefCord) override {
    std::lock_guard<std::mutex> lk(m);
    ++cancels;
    return rtStatusOk;
  }
  RTStatus DevSetV(DefCord cord, float value) override {
    std::lock_guard<std::mutex> lk(m);
    // The fraction is dropped, so 12.0 is written down as "value AV1 12".
    writes.push_back(std::string("value ") + cord.blockName + " " + std::to_string(static_cast<int>(value)));
    return rtStatusOk;
  }
  RTStatus DevSetBlkAutoManV(DefCord cord, uint8_t mode) override {
    std::lock_guard<std::mutex> lk(m);
    writes.push_back(std::string("manual ") + cord.blockName + " " + std::to_string(mode));
    return rtStatusOk;
  }
  // Runs f under the mutex, so several fields change together as the reader sees them. The mutex
  // is not recursive: f must assign the fields directly and not call get, set or a method that
  // locks.
  template <class F>
  void set(F f) {
    std::lock_guard<std::mutex> lk(m);
    f();
  }
  // Returns a copy made while the mutex is held. The argument is a reference, so naming the field
  // at the call does not read it yet.
  template <class T>
  T get(const T& field) {
    std::lock_guard<std::mutex> lk(m);
    return field;
  }
};

// Answers the pane's question whether the device runs the current program. With inSync true, Run
// Mode is granted even when the device status has no ready data.
struct SyncingMainForm : ScopedMainForm {
  bool inSync = true;
  int syncCalls = 0;
  bool syncDeviceProgram(ControllerRT*, DeviceDef*) override {
    ++syncCalls;
    return inSync;
  }
};

constexpr int kHostTemplate = 9564;

// The runtime is handed to the project in SetUp and the devices are held by its comm, so the raw
// pointers here own nothing and stay usable after a test has destroyed the pane.
struct PaneFixture : ::testing::Test {
  FakeProject project;
  PaneRuntime* runtime = new PaneRuntime;  // the project's from SetUp on
  SyncingMainForm mainForm;
  std::unique_ptr<Form> host;
  std::unique_ptr<IODEVProg> pane;
  DeviceDef* dev1 = nullptr;
  DeviceDef* dev2 = nullptr;

  static void SetUpTestSuite() {
    // An application object must exist before any widget is made. The factory is static because
    // its registration outlasts this function.
    platform::ui::ensureApplication();
    static PaneCanvasFactory factory;
    registerCctrlFactory(&factory, kDevProgqvControlId);
    platform::DialogTemplate t;
    t.cx = 700;
    t.cy = 320;
    t.style = platform::ui::kWsPopup | platform::ui::kWsCaption | platform::ui::kWsVisible;
    t.caption = "Device";
    t.fontName = "MS Shell Dlg";
    t.pointSize = 8;
    registerDialogTemplate(kHostTemplate, t);
  }

  void SetUp() override {
    project.addController("Home", runtime);
    ControllerDef* home = theProject->controllerOfCord(DefCord::forController("Home"));
    ASSERT_NE(home, nullptr);
    CountedPtr<CommDef> comm(newCommDef(0, 0, "comm1"));
    CountedPtr<DeviceDef> d1(newDefaultDevice(20, "Dev1", 7, 0)), d2(newDefaultDevice(14, "Dev2", 9, 0));
    // Gives AV1, AV2 and AV3 at 0, 20000 and 40000, spaced so that they do not share a position.
    for (int i = 0; i < 3; ++i) addLogic(d1.get(), BT_AV, ("AV" + std::to_string(i + 1)).c_str(), 20000 * i, 10000);
    addLogic(d2.get(), BT_AV, "Other", 20000, 10000);
    comm->addDevice(d1, -1);
    comm->addDevice(d2, -1);
    home->addComm(comm, -1);
    // The comm keeps counted references to both devices, so these pointers stay valid when the
    // local ones end with SetUp.
    dev1 = d1.get();
    dev2 = d2.get();
    host = std::make_unique<Form>(kHostTemplate);
    host->Show();
    pane.reset(static_cast<IODEVProg*>(makeIODEVProg(host.get())));
  }
  void TearDown() override {
    // The pane goes before the form it was built on. Events still queued are then run while the
    // project and its runtime exist.
    pane.reset();
    host.reset();
    QCoreApplication::processEvents();
  }

  PaneCanvas* canvas() { return dynamic_cast<PaneCanvas*>(pane->Canvas()); }
  FrmToolBarType* toolbar() { return dynamic_cast<FrmToolBarType*>(pane->Intl()->Wrapper(kIODEVProgToolbar)); }
  WrapToolBar* toolbarWidget() {
    for (QWidget* w : pane->Intl()->Window()->findChildren<QWidget*>()) {
      if (auto* bar = dynamic_cast<WrapToolBar*>(w)) return bar;
    }
    return nullptr;
  }
  // -1 means there is no tool bar, as distinct from a bar without buttons.
  int toolbarActions() {
    WrapToolBar* bar = toolbarWidget();
    return bar != nullptr ? static_cast<int>(bar->actions().size()) : -1;
  }
  // The index is the row in the button table: 0 Adjust View, 1 Run Mode, 2 Edit Mode, 3 Page
  // Scroll, and blocks from 4 on. The result is null for a button the device type hides.
  QAction* button(int index) { return toolbar()->ActionOf(kIODEVProgToolbar + index); }
  int checkedButton() { return toolbar()->RememberedRadio(); }
  // With null the cord stays as constructed and names no device, which takes the pane off its
  // current one.
  void select(DeviceDef* d) {
    DefCord c;
    if (d != nullptr) d->getCord(c);
    pane->setCord(c);
  }
  // Shows the pane on a device.
  void showOn(DeviceDef* d) {
    select(d);
    pane->place(0, 0, 1100, 400);
    QCoreApplication::processEvents();
  }
  void settle() { QCoreApplication::processEvents(); }
  bool waitReady(int n) {
    // n is the total number of rounds, not the number still to come. Events keep running during
    // the wait, and after ten seconds it gives up and returns false.
    return QTest::qWaitFor([&] { return canvas()->ready >= n; }, 10000);
  }
  // Gives the block's position in the pane's contents, or -1 when the name is not found or no
  // device is shown.
  int32_t indexOf(const char* name) {
    ProqvContents* c = pane->Contents();
    for (int32_t i = 0; c != nullptr && i < c->GetBlockCount(); ++i) {
      if (std::strcmp(c->GetBlock(i)->GetName(), name) == 0) return i;
    }
    return -1;
  }
};
