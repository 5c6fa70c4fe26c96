// The node pane's tests: a main window over the plant fixture whose
// controllers run on a scripted runtime (one script for every runtime the
// project makes), a watcher that answers and records the questions, boxes
// and error dialogs, and the node Plant2 selected in the tree.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Quorvel/nodepane/nodeident.h"
#include "Quorvel/nodepane/nodepane.h"
#include "Quorvel/nodepane/nodepane_ids.h"
#include "Quorvel/panes.h"
#include "mainform/mainform.h"
#include "forms_src/form_pictures.h"
#include "main_fixture.h"
#include "model/asyncprogress.h"
#include "testing/fakes/model/fakecontrollerrt.h"

// What every runtime of the project answers.
struct NodeScript {
  std::mutex lock;
  CtrlStatus status;
  RTStatus statusAnswer = rtStatusOk;
  int failPing = 0;  // the ping that fails (1-based; 0 none)
  std::atomic<int> pings{0};
  std::atomic<int> resets{0};
  std::atomic<int> setDefs{0};
  CountedPtr<ControllerDef> served;  // what GetDef answers
  std::vector<std::string> made;     // "local", "direct host:port", "cloud name"
  RTStatus recordAnswer = rtStatusOk;
  std::vector<std::pair<uint64_t, uint64_t>> stamps;  // of StartRecord and StopRecord
  std::vector<DefCord> nvCords;
  std::vector<int32_t> rates;
  bool offline = false;
  // Non-null: remote runtimes are made by this instead (the real one).
  std::function<ControllerRT*(const char*, int32_t, const char*)> direct;
};

inline NodeScript& nodeScript() {
  static NodeScript s;
  return s;
}

// How many of the script's runtimes are alive.
inline std::atomic<int>& liveNodeRuntimes() {
  static std::atomic<int> n{0};
  return n;
}

class NodeRuntime : public FakeControllerRT {
 public:
  NodeRuntime() { ++liveNodeRuntimes(); }
  ~NodeRuntime() override { --liveNodeRuntimes(); }
  RTStatus CtrlGetStatus(CtrlStatus& out) override {
    std::lock_guard<std::mutex> hold(nodeScript().lock);
    if (nodeScript().statusAnswer.IsOk()) out = nodeScript().status;
    return nodeScript().statusAnswer;
  }
  RTStatus Ping() override {
    const int n = ++nodeScript().pings;
    if (n == nodeScript().failPing) return RTStatus{kRtTransactionFailed, "ping lost on the way"};
    return rtStatusOk;
  }
  RTStatus Reset() override {
    ++nodeScript().resets;
    return rtStatusOk;
  }
  RTStatus SetDef(ControllerDef*, AsyncProgressMonitor* m) override {
    ++nodeScript().setDefs;
    m->progress(1, 1);
    m->complete();
    return rtStatusOk;
  }
  RTStatus GetDef(ControllerDef*& out) override {
    out = nodeScript().served.get();
    return out != nullptr ? rtStatusOk : RTStatus{kRtNotFound, "no definition"};
  }
  RTStatus StartRecord(uint64_t expected, uint64_t now) override {
    nodeScript().stamps.emplace_back(expected, now);
    return nodeScript().recordAnswer;
  }
  RTStatus StopRecord(uint64_t expected, uint64_t now) override {
    nodeScript().stamps.emplace_back(expected, now);
    return nodeScript().recordAnswer;
  }
  RTStatus SetRecordingRate(int32_t rate, uint64_t expected, uint64_t now) override {
    nodeScript().rates.push_back(rate);
    nodeScript().stamps.emplace_back(expected, now);
    return nodeScript().recordAnswer;
  }
  bool IsOffline() override { return nodeScript().offline; }
  RTStatus DevSaveNV(DefCord cord) override {
    nodeScript().nvCords.push_back(cord);
    return rtStatusOk;
  }
  RTStatus DevClearNV(DefCord cord) override {
    nodeScript().nvCords.push_back(cord);
    return rtStatusOk;
  }
};

struct NodeFactory : ControllerRuntimeFactory {
  NodeFactory() { setControllerRuntimeFactory(this); }
  ~NodeFactory() override { setControllerRuntimeFactory(nullptr); }
  NodeFactory(const NodeFactory&) = delete;
  NodeFactory& operator=(const NodeFactory&) = delete;
  ControllerRT* CreateControllerRTLocal(ControllerDef*, int32_t) override {
    nodeScript().made.push_back("local");
    return new NodeRuntime;
  }
  ControllerRT* newControllerRTRemoteViaCloud(const char* name, const char*) override {
    nodeScript().made.push_back(std::string("cloud ") + name);
    return new NodeRuntime;
  }
  ControllerRT* newControllerRTRemoteDirect(const char* host, int32_t port, const char* client) override {
    nodeScript().made.push_back(std::string("direct ") + host + ":" + std::to_string(port));
    if (nodeScript().direct) return nodeScript().direct(host, port, client);
    return new NodeRuntime;
  }
  void startHistoryRecorder(int32_t, int32_t) override {}
};

class NodePaneTest : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    NodeScript& s = nodeScript();
    s.status = CtrlStatus();
    s.statusAnswer = rtStatusOk;
    s.failPing = 0;
    s.pings = 0;
    s.resets = 0;
    s.setDefs = 0;
    s.served.reset();
    s.made.clear();
    s.direct = nullptr;
    s.recordAnswer = rtStatusOk;
    s.stamps.clear();
    s.nvCords.clear();
    s.rates.clear();
    s.offline = false;
  }
  void TearDown() override {
    watch.reset();
    setMainForm(nullptr);
    setProjectScanJob(nullptr);
    setSpeedTestStopwatch(nullptr);
    Workbench::TearDown();
    nodeScript().served.reset();
    nodeScript().direct = nullptr;
  }
  // The plant in a main window, Plant2 selected; hook runs before the
  // selection (settings the node shows from the start).
  void open(const std::function<void(ControllerDef*)>& hook = nullptr) {
    const std::string at = fixture("plant", "plant.prj");
    applyOem(Oem::kAllOn);
    main = new QVMainFormImpl(at.c_str(), defaultPaneFactories());
    setMainForm(main);
    main->Show();
    QApplication::processEvents();
    control = dynamic_cast<FrmTreeType*>(main->treeControl());
    editor = dynamic_cast<ControllerDefEditor*>(main->pane(kNodePane));
    ASSERT_NE(editor, nullptr);
    ident = editor->ident();
    if (hook) hook(node());
    if (hook) theProject->rebuildRuntime(DefCord::forController(plant::kNode));
    selectNode();
    watch = std::make_unique<DialogWatch>(true);
  }
  void selectNode() {
    for (int i = 0; control->NodeAt(loc({i})) != nullptr; ++i) {
      if (text(loc({i})).rfind(plant::kNode, 0) == 0) {
        select(loc({i}));
        QApplication::processEvents();
        return;
      }
    }
    ADD_FAILURE() << "no node " << plant::kNode;
  }
  // Selects the node's device named Office... in the tree, so that the I/O
  // device pane shows it; false when the tree has none.
  bool selectOfficeDevice() {
    for (int i = 0; control->NodeAt(loc({i})) != nullptr; ++i) {
      for (int j = 0; control->NodeAt(loc({i, j})) != nullptr; ++j) {
        for (int k = 0; control->NodeAt(loc({i, j, k})) != nullptr; ++k) {
          if (text(loc({i, j, k})).rfind("Office", 0) != 0) continue;
          select(loc({i, j, k}));
          QApplication::processEvents();
          return true;
        }
      }
    }
    return false;
  }
  ControllerDef* node() { return theProject->controllerOfCord(DefCord::forController(plant::kNode)); }
  QWidget* item(int id) { return widgetOf(ident, id); }
  bool shown(int id) { return !item(id)->isHidden(); }
  bool on(int id) { return item(id)->isEnabled(); }
  int icon(int id) {
    auto* i = dynamic_cast<FrmIconType*>(ident->Intl()->Item(id));
    return i != nullptr ? i->IconId() : -1;
  }
  void click(int id) {
    qobject_cast<QAbstractButton*>(item(id))->click();
    QApplication::processEvents();
  }
  // Replaces the edit's text key by key and commits it with Enter.
  void retype(int id, const char* keys) {
    typeOnly(id, keys);
    QTest::keyClick(qobject_cast<QLineEdit*>(item(id)), Qt::Key_Return);
    QApplication::processEvents();
  }
  // The same without the commit.
  void typeOnly(int id, const char* keys) {
    auto* edit = qobject_cast<QLineEdit*>(item(id));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, keys);
    QApplication::processEvents();
  }
  // The status edit shows line breaks as "\n" alone.
  std::string status() { return textOf(ident, IDC_NI_STATUS_TEXT); }
  static std::string lf(std::string text) {
    std::string out;
    for (char c : text) {
      if (c != '\r') out += c;
    }
    return out;
  }
  void png(const std::string& name, Form* form) {
    renderForm(form, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/" + name);
  }

  NodeFactory factory;
  ControllerDefEditor* editor = nullptr;
  ControllerDefIdent* ident = nullptr;
  std::unique_ptr<DialogWatch> watch;
};
