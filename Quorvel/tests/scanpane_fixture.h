// The comm pane's scan list over a scripted runtime: a project of one local
// controller whose comm "line" holds the test's devices, the pane on a
// parent form, a main window that answers the non-volatile services, and a
// scanning form stand-in that records what a step does to it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Quorvel/commpane/commpane.h"
#include "Quorvel/commpane/commpane_ids.h"
#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "mainform/mainform.h"
#include "forms_src/form_listview.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "model/project_mgr.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/textutil.h"
#include "runtime/nvlist.h"
#include "shell_helpers.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/fakes/model/fakeproject.h"
#include "testing/fakes/xfer/xferfakes.h"
#include "testing/forms/formdriver.h"
#include "testing/holdgate.h"

namespace scanpane {

// Answers by address: function 3 unless silent, the ident scan with the
// record set for the address (else a failure), and the other device
// operations as set; records what it was asked.
class ScriptedRuntime : public FakeControllerRT {
 public:
  std::set<int32_t> silent;
  std::map<int32_t, DeviceIdentRecord> idents;
  std::map<int32_t, RTStatus> identFailures;
  std::map<int32_t, int> repeatIdents;  // "scan again" answers before the ident
  HoldGate identGate;                   // holds the ident scan of gateAddress
  int32_t gateAddress = -1;
  std::set<int32_t> scanned;
  std::map<int32_t, RTStatus> resetAnswers;
  std::map<int32_t, RTStatus> modeAnswers;
  RTStatus flashAnswer = rtStatusOk;
  // The comm's flash job as FlashStatus reports it: the device count
  // (negative: no job) and the running flag.
  uint32_t flashDevices = 0xFFFFFFFFu;
  uint32_t flashRunning = 0;
  std::vector<std::string> calls;
  std::vector<std::array<uint64_t, 2>> modeStamps;

  RTStatus CommMBTransaction(DefCord, int32_t address, const uint8_t*, int32_t, MBResult*& out, bool) override {
    calls.push_back("read " + std::to_string(address));
    out = newMBResultError("", silent.count(address) != 0 ? kMBTimeOut : kMBComplete);
    return rtStatusOk;
  }
  RTStatus CommScanIdent(DefCord, int32_t address, DeviceIdentRecord& out) override {
    calls.push_back("ident " + std::to_string(address));
    if (address == gateAddress) identGate.pass();
    if (repeatIdents[address] > 0) {
      --repeatIdents[address];
      return statusOf(kRtRepeatIdent, "again");
    }
    if (identFailures.count(address) != 0) return identFailures[address];
    if (idents.count(address) == 0) return statusOf(kRtDeviceComm, "no ident");
    out = idents[address];
    return rtStatusOk;
  }
  RTStatus DevGetStatus(DefCord cord, bool& ready) override {
    ready = scanned.count(cord.deviceAddress) != 0;
    return rtStatusOk;
  }
  RTStatus CommSendReset(DefCord, int32_t address) override {
    calls.push_back("reset " + std::to_string(address));
    return resetAnswers.count(address) != 0 ? resetAnswers[address] : rtStatusOk;
  }
  RTStatus SetScanMode(DefCord cord, int32_t mode, uint64_t expected, uint64_t now) override {
    calls.push_back("mode " + std::to_string(cord.deviceAddress) + " " + std::to_string(mode));
    modeStamps.push_back({expected, now});
    return modeAnswers.count(cord.deviceAddress) != 0 ? modeAnswers[cord.deviceAddress] : rtStatusOk;
  }
  RTStatus DevSyncDef(DefCord cord, DeviceDef*) override {
    calls.push_back("sync " + std::to_string(cord.deviceAddress));
    return rtStatusOk;
  }
  RTStatus FlashStatus(DefCord, FlashState& out) override {
    out = {static_cast<int32_t>(flashDevices), 0, 0, 0, static_cast<int32_t>(flashRunning)};
    return flashAnswer;
  }
};

// The main window as the scan list sees it: the non-volatile services
// answer as set (a read stores a list in the device), the tree records the
// items added.
class ScanMainForm : public QVMainForm {
 public:
  std::map<int32_t, RTStatus> nvFailures;
  std::vector<std::string> calls;
  std::vector<DefCord> treeItems;

  bool readNonVolatiles(ControllerRT*, DeviceDef* device, RTStatus& status) override {
    if (!answer("nvread", device, status)) return false;
    std::unique_ptr<NonVolatileWriter> writer(CreateNonVolatileWriter());
    writer->Add("Setpoint", 21.5f);
    int32_t length = 0;
    std::unique_ptr<uint8_t[]> record = writer->Save(length);
    device->setAux("NVInfo", record.get(), length, 0);
    return true;
  }
  bool writeNonVolatiles(ControllerRT*, DeviceDef* device, RTStatus& status) override {
    return answer("nvwrite", device, status);
  }
  bool clearNonVolatiles(ControllerRT*, DeviceDef* device, RTStatus& status) override {
    return answer("nvclear", device, status);
  }
  void addTreeItem(DefCord cord) override { treeItems.push_back(cord); }
  bool syncDeviceProgram(ControllerRT*, DeviceDef*) override { return true; }
  void enableBlockCommands(bool) override {}
  void enablePasteBlocks() override {}
  char* getProjectName(char* buffer, int size) override {
    if (size > 0) buffer[0] = 0;
    return buffer;
  }

 private:
  bool answer(const char* what, DeviceDef* device, RTStatus& status) {
    calls.push_back(std::string(what) + " " + std::to_string(device->getAddress()));
    const auto failure = nvFailures.find(device->getAddress());
    if (failure == nvFailures.end()) {
      status.SetOk();
      return true;
    }
    status = failure->second;
    return false;
  }
};

// What a step does to its scanning form.
class RecordingScanDlg : public ScanDlg {
 public:
  void setText(const char* text) override { texts.push_back(text); }
  void pause() override {
    paused = true;
    ++pauses;
  }
  void resume() override { paused = false; }
  void resize(int, int) override {}
  std::vector<std::string> texts;
  bool paused = false;
  int pauses = 0;
};

// The pane, with the flashing forms' opening recorded.
class RecordingCommPane : public COMMEditorImpl {
 public:
  using COMMEditorImpl::COMMEditorImpl;
  struct Flashing {
    DefCord comm;
    std::vector<FirmwareGroup> groups;
    bool view;
    std::string viewText;
  };
  std::vector<Flashing> flashings;
  bool openForms = false;  // the forms themselves open as well

 protected:
  void openFirmwareFlashing(ControllerRT* rt, DefCord commCord, const std::vector<FirmwareGroup>& groups,
                            const char* viewText) override {
    flashings.push_back({commCord, groups, viewText != nullptr, viewText != nullptr ? viewText : ""});
    if (openForms) COMMEditorImpl::openFirmwareFlashing(rt, commCord, groups, viewText);
  }
};

constexpr int kScanOwnerTpl = 9211;

// Polls the open forms every few milliseconds while it lives and acts on
// each new one of the template.
class FormWatch {
 public:
  FormWatch(int tpl, std::function<void(Form*)> act) : tpl_(tpl), act_(std::move(act)) {
    timer_.setInterval(3);
    QObject::connect(&timer_, &QTimer::timeout, [this]() {
      for (int i = theFormApp.Count() - 1; i >= 0; --i) {
        Formintl* f = theFormApp.At(i);
        if (f->TemplateId() != tpl_ || seen_.count(f->Serial()) != 0) continue;
        seen_.insert(f->Serial());
        ++count;
        act_(f->Owner());
        return;
      }
    });
    timer_.start();
  }
  int count = 0;

 private:
  int tpl_;
  std::function<void(Form*)> act_;
  // By serial: a new form may take the address of one already freed.
  std::set<uint64_t> seen_;
  QTimer timer_;
};

struct DeviceSpec {
  int32_t type;
  const char* name;
  int32_t address;
};

class ScanPane : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::ensureApplication();
    registerDialogTemplate(kScanOwnerTpl, ownerTemplate());
    runtime = new ScriptedRuntime;
    project = std::make_unique<FakeProject>();
    project->addController("Ctrl", runtime);
    node = theProject->controllerOfCord(DefCord::forController("Ctrl"));
    CountedPtr<CommDef> made(newCommDef(0, 0, "line"));
    node->addComm(made, -1);
    comm = made.get();
    setMainForm(&mainForm);
    owner = std::make_unique<Form>(kScanOwnerTpl);
    owner->Show();
    pane = new RecordingCommPane(owner.get());
    pane->place(0, 0, 760, 600);
  }
  void TearDown() override {
    delete pane;
    pane = nullptr;
    owner.reset();
    while (theFormApp.Count() > 0) theFormApp.At(0)->Owner()->Close();
    platform::ui::flushDeferredDeletes();
    setMainForm(nullptr);
    project.reset();
  }

  void addDevices(std::initializer_list<DeviceSpec> devices) {
    for (const DeviceSpec& d : devices) {
      comm->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(d.type, d.name, d.address, 0)), -1);
    }
  }
  DeviceDef* device(int32_t address) {
    const int32_t i = comm->indexOfAddress(address);
    return i < 0 ? nullptr : comm->getDeviceAt(i);
  }
  // The ident of a device that runs its project program (or, for an
  // address without a device, of the type given).
  DeviceIdentRecord identOf(int32_t address, int32_t type = 0, const char* name = "") {
    DeviceIdentRecord ident;
    if (DeviceDef* d = device(address)) {
      uint8_t stamp[16] = {};
      d->getStamp(stamp);
      ident.stamp = stampHalf(stamp, 1);
      type = d->getDevType();
    }
    ident.model = static_cast<uint8_t>(devModelCode(type));
    ident.versionMajor = 4;
    ident.versionMinor = 7;
    copyString(ident.text1, "Plant", sizeof ident.text1);
    copyString(ident.text2, name, sizeof ident.text2);
    return ident;
  }
  void showComm() { pane->setCord(cordOf(comm)); }
  // Builds the list from the project's devices (or a range) and stops the
  // scanning form before its first step.
  void buildLines(const char* range = nullptr) {
    showComm();
    FormWatch stop(IDD_SCANNING, [](Form* f) { press(f, 2); });
    if (range != nullptr) {
      typeRange(range);
      pane->Action(IDC_CPANE_SCAN_RANGE);
    } else {
      pane->Action(IDC_CPANE_SCAN_PROJECT);
    }
  }
  void typeRange(const char* text) {
    TextValue v(text);
    pane->newvalue(IDC_CPANE_RANGE_TEXT, v, -1);
  }
  std::vector<int32_t> addresses() const {
    std::vector<int32_t> out;
    for (const ScanListEntry& l : pane->scanLines()) out.push_back(l.address);
    return out;
  }
  void selectRows(std::initializer_list<int> rows) {
    for (int r : rows) pane->Select(IDC_CPANE_SCAN_LIST, r);
  }
  // Runs the operation's steps from the first selected line (every line
  // for operation 0) as the scanning form would, until a step ends the
  // batch or a failure holds it paused; the messages of the steps.
  std::vector<std::string> steps(int32_t op) {
    pane->setCurrentLine(op == kScanOpScan ? 0 : firstSelectedLine(pane->scanLines()));
    std::vector<std::string> out;
    char msg[256];
    for (;;) {
      const bool more = pane->processDevice(&dlg, msg, sizeof msg, op);
      out.emplace_back(msg);
      if (!more || dlg.paused) return out;
    }
  }
  QTreeWidget* list() { return static_cast<QTreeWidget*>(widgetOf(pane, IDC_CPANE_SCAN_LIST)); }
  FrmListType* listWrapper() { return dynamic_cast<FrmListType*>(pane->Intl()->Wrapper(IDC_CPANE_SCAN_LIST)); }
  std::string cell(int row, int column) {
    QTreeWidgetItem* it = list()->topLevelItem(row);
    return it != nullptr ? it->text(column).toStdString() : "<none>";
  }

  ScriptedRuntime* runtime = nullptr;  // the project's
  std::unique_ptr<FakeProject> project;
  ControllerDef* node = nullptr;
  CommDef* comm = nullptr;
  ScanMainForm mainForm;
  std::unique_ptr<Form> owner;
  RecordingCommPane* pane = nullptr;
  RecordingScanDlg dlg;
};

}  // namespace scanpane
