// The comm pane in the main window over the plant fixture: the port kinds
// and their sub-forms with the OEM's comm options, renames at every
// keystroke, Apply through the re-definition job, and the pictures of
// dialog 211.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Quorvel/commpane/commpane.h"
#include "Quorvel/commpane/commpane_ids.h"
#include "Quorvel/panes.h"
#include "common_dlgs/commondlgs_ids.h"
#include "mainform/mainform.h"
#include "main_fixture.h"
#include "model/asyncprogress.h"
#include "model/commportdef.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "testing/fakes/model/fakecontrollerrt.h"

namespace {

// Accepts every message box as it shows and records its caption and text.
class CommPaneBoxWatch {
 public:
  // A message box runs its own event loop, and this timer still fires inside it. So the statement
  // in the test that raised the box returns without a hand, within a few timer ticks of 5 ms.
  CommPaneBoxWatch() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this]() {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // Caption and text are recorded before the accept, so the entry exists by the time the
        // test's own code goes on. The order in the vector is the order the boxes appeared.
        boxes.emplace_back(box->windowTitle().toStdString(), box->text().toStdString());
        box->accept();
      }
    });
    timer_.start();
  }
  std::vector<std::pair<std::string, std::string>> boxes;

 private:
  QTimer timer_;
};

// A runtime whose comm re-definition completes at once, or is refused.
class CommPaneRedefRuntime : public FakeControllerRT {
 public:
  explicit CommPaneRedefRuntime(bool accept) : accept_(accept) {}
  // Counts every request, refused ones too. A refusal returns its status and leaves the monitor
  // untouched. Otherwise the monitor hears 1 of 1 and then completion before the call returns, so
  // the job has nothing to wait for.
  RTStatus CommSyncDef(DefCord, CommDef*, AsyncProgressMonitor* m) override {
    ++calls;
    if (!accept_) {
      RTStatus s;
      s.Set(kRtBusy, "busy reconfiguring");
      return s;
    }
    m->progress(1, 1);
    m->complete();
    return rtStatusOk;
  }
  // Static because the factory makes the runtimes and the tests hold no pointer to one. The count
  // lives on between tests in one process, so a test that checks it sets it to 0 first.
  static inline int calls = 0;

 private:
  bool accept_;
};

// Registers itself for as long as it lives, so a test declares it ahead of open() to have the
// project's runtimes made here. Each runtime copies the flag when it is made: changing accept
// affects only runtimes created afterwards.
struct CommPaneRedefFactory : ControllerRuntimeFactory {
  bool accept = true;
  CommPaneRedefFactory() { setControllerRuntimeFactory(this); }
  ~CommPaneRedefFactory() override { setControllerRuntimeFactory(nullptr); }
  // A copy going out of scope would clear the registration while the first factory is still in
  // use.
  CommPaneRedefFactory(const CommPaneRedefFactory&) = delete;
  CommPaneRedefFactory& operator=(const CommPaneRedefFactory&) = delete;
  ControllerRT* CreateControllerRTLocal(ControllerDef*, int32_t) override { return new CommPaneRedefRuntime(accept); }
  ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return new CommPaneRedefRuntime(accept); }
  ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override {
    return new CommPaneRedefRuntime(accept);
  }
  void startHistoryRecorder(int32_t, int32_t) override {}
};

class CommPane : public Workbench {
 protected:
  // The watch's timer stops first and the global main form pointer is cleared next, so neither is
  // still in force while the base fixture tears down.
  void TearDown() override {
    watch.reset();
    setMainForm(nullptr);
    Workbench::TearDown();
  }
  // The options go in before the window is built. All are turned on first and oemText is laid over
  // that, so a test names just the ones it changes. The box watch starts last, once the pane is
  // known to exist.
  void open(const std::string& oemText = "") {
    const std::string at = fixture("plant", "plant.prj");
    applyOem(Oem::kAllOn);
    if (!oemText.empty()) applyOemText(oemText.c_str());
    main = new QVMainFormImpl(at.c_str(), defaultPaneFactories());
    setMainForm(main);  // the tree services the pane calls
    main->Show();
    QApplication::processEvents();
    control = dynamic_cast<FrmTreeType*>(main->treeControl());
    pane = dynamic_cast<COMMEditorImpl*>(main->pane(kCommPane));
    ASSERT_NE(pane, nullptr);
    watch = std::make_unique<CommPaneBoxWatch>();
  }
  // The tree's item of a comm of the default controller, selected.
  TreeLoc showComm(const char* name) {
    // Matches the start of the label, since a label can carry more than the name; the first
    // top-level item that fits wins. A missing comm is recorded as a failure, and the first item's
    // place is returned so that callers still get a location.
    for (int i = 0; control->NodeAt(loc({i})) != nullptr; ++i) {
      if (text(loc({i})).rfind(name, 0) == 0) {
        select(loc({i}));
        QApplication::processEvents();
        return loc({i});
      }
    }
    ADD_FAILURE() << "no comm " << name;
    return loc({0});
  }
  // Icons have no comparison of their own; as images of one fixed size they can be compared pixel
  // by pixel.
  QImage treePicture(const TreeLoc& at) { return control->NodeAt(at)->icon(0).pixmap(16, 16).toImage(); }
  QWidget* item(int id) { return widgetOf(pane, id); }
  bool applyOn() { return item(IDC_CPANE_APPLY)->isEnabled(); }
  bool checked(int id) { return qobject_cast<QAbstractButton*>(item(id))->isChecked(); }
  void click(int id) {
    qobject_cast<QAbstractButton*>(item(id))->click();
    QApplication::processEvents();
  }
  // Sends real key events one at a time after the text already there, so the pane sees each
  // intermediate name. Setting the whole text would give it a single change.
  void type(const char* keys) {
    auto* edit = qobject_cast<QLineEdit*>(item(IDC_CPANE_NAME));
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, keys);
    QApplication::processEvents();
  }
  // Works from wherever the cursor is. With a selection, one backspace removes all of the selected
  // text.
  void backspaces(int n) {
    for (int i = 0; i < n; ++i) QTest::keyClick(item(IDC_CPANE_NAME), Qt::Key_Backspace);
    QApplication::processEvents();
  }
  std::string nameText() { return textOf(pane, IDC_CPANE_NAME); }
  // Sends the pane the change notice for its own comm, which turns Apply off. Tests use it to
  // start from a known state.
  void disableApply() { pane->defChanged(cordOf(pane->comm())); }
  void png(const std::string& name) { renderForm(pane, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/" + name); }

  COMMEditorImpl* pane = nullptr;
  std::unique_ptr<CommPaneBoxWatch> watch;  // no message box waits for a hand
};

}  // namespace

TEST_F(CommPane, EachPortKindShowsItsRadioAndSubForm) {
  open();
  CommDef* comm = commNamed("DefaultController", plant::kSerialComm);
  ASSERT_NE(comm, nullptr);
  showComm(plant::kSerialComm);
  ASSERT_EQ(pane->comm(), comm);
  struct Case {
    int32_t kind;
    int radio;
    const char* png;
  } cases[] = {
      {PK_SERIAL, IDC_CPANE_SERIAL, "comm_pane_serial.png"},
      {PK_MBGATEWAY, IDC_CPANE_MBGATEWAY, "comm_pane_mbgateway.png"},
      {PK_VEYNET, IDC_CPANE_VEYNET, "comm_pane_veynet.png"},
      {PK_LARKMESH, IDC_CPANE_LARKMESH, "comm_pane_larkmesh.png"},
      {PK_SERVERGATEWAY, IDC_CPANE_SERVERGATEWAY, "comm_pane_servergateway.png"},
      {PK_SIMULATED, IDC_CPANE_SIMULATED, "comm_pane_simulated.png"},
      {9, IDC_CPANE_SIMULATED, nullptr},  // an unknown kind is shown simulated
  };
  for (const Case& c : cases) {
    // The kind is written behind the pane's back, so the cord has to be set again for the pane to
    // read it.
    comm->getPortDef()->setPortKind(c.kind);
    pane->setCord(cordOf(comm));
    QApplication::processEvents();
    for (int id : {IDC_CPANE_SERIAL, IDC_CPANE_MBGATEWAY, IDC_CPANE_VEYNET, IDC_CPANE_SIMULATED, IDC_CPANE_LARKMESH,
                   IDC_CPANE_SERVERGATEWAY}) {
      EXPECT_EQ(checked(id), id == c.radio) << c.kind << " radio " << id;
    }
    ASSERT_NE(pane->shownSubForm(), nullptr);
    EXPECT_EQ(pane->shownSubForm(), pane->subFormOfKind(c.kind)) << c.kind;
    // With the check before it, this pins kinds above the last known one to the simulated form:
    // asking for kind 9 and for PK_SIMULATED must give the same object.
    EXPECT_EQ(pane->shownSubForm(), pane->subFormOfKind(c.kind <= PK_SERVERGATEWAY ? c.kind : PK_SIMULATED));
    // The sub-form lies over the hidden frame.
    auto* sub = dynamic_cast<Form*>(pane->shownSubForm());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->Intl()->Window()->isVisible());
    // The frame is hidden but keeps its geometry, so it serves as the marker for where a sub-form
    // goes.
    EXPECT_EQ(sub->Intl()->Window()->x(), item(IDC_CPANE_SUBFORM_AREA)->x());
    EXPECT_EQ(sub->Intl()->Window()->y(), item(IDC_CPANE_SUBFORM_AREA)->y());
    EXPECT_FALSE(item(IDC_CPANE_SUBFORM_AREA)->isVisible());
    if (c.png != nullptr) png(c.png);
  }
}

TEST_F(CommPane, WithoutVeyNetSimulatedTakesItsPlaceAndAVeyNetCommStillShowsIt) {
  open("VeyNetCommOption=0\n");
  CommDef* comm = commNamed("DefaultController", plant::kSerialComm);
  comm->getPortDef()->setPortKind(PK_VEYNET);
  showComm(plant::kSerialComm);
  pane->setCord(cordOf(comm));
  QApplication::processEvents();
  EXPECT_FALSE(item(IDC_CPANE_VEYNET)->isVisible());
  // A hidden radio keeps its position, which lets the two be compared.
  EXPECT_EQ(item(IDC_CPANE_SIMULATED)->pos(), item(IDC_CPANE_VEYNET)->pos());
  EXPECT_TRUE(item(IDC_CPANE_SIMULATED)->isVisible());
  EXPECT_TRUE(checked(IDC_CPANE_VEYNET));
  EXPECT_EQ(pane->shownSubForm(), pane->subFormOfKind(PK_VEYNET));
  png("comm_pane_no_veynet.png");
}

TEST_F(CommPane, OemOptionsAndVeyNetName) {
  open("VeyNetName=Skylink\nLarkMeshWirelessCommOption=0\nTCPIPServerGatewayCommOption=0\n");
  showComm(plant::kSerialComm);
  EXPECT_EQ(textOf(pane, IDC_CPANE_VEYNET), "Skylink");
  EXPECT_TRUE(item(IDC_CPANE_VEYNET)->isVisible());
  EXPECT_FALSE(item(IDC_CPANE_LARKMESH)->isVisible());
  EXPECT_FALSE(item(IDC_CPANE_SERVERGATEWAY)->isVisible());
}

TEST_F(CommPane, ChoosingAKindWritesItAndTheTreeFollows) {
  open();
  const TreeLoc at = showComm(plant::kSerialComm);
  CommDef* comm = pane->comm();
  const std::string before = text(at);
  const QImage picture = treePicture(at);
  // Apply must be off beforehand, or the next click could not show that choosing the same kind
  // leaves it off.
  disableApply();
  ASSERT_FALSE(applyOn());
  // The kind it has: Apply stays off, the sub-form is shown again.
  click(IDC_CPANE_SERIAL);
  EXPECT_FALSE(applyOn());
  EXPECT_EQ(pane->shownSubForm(), pane->subFormOfKind(PK_SERIAL));
  EXPECT_EQ(text(at), before);
  EXPECT_EQ(treePicture(at), picture);
  click(IDC_CPANE_MBGATEWAY);
  EXPECT_TRUE(applyOn());
  // The kind is in the definition at once; Apply has not been pressed.
  EXPECT_EQ(comm->getPortDef()->getPortKind(), PK_MBGATEWAY);
  EXPECT_EQ(pane->shownSubForm(), pane->subFormOfKind(PK_MBGATEWAY));
  EXPECT_EQ(text(at), before);
  EXPECT_NE(treePicture(at), picture);  // the gateway's picture
  EXPECT_TRUE(checked(IDC_CPANE_MBGATEWAY));
}

TEST_F(CommPane, ANameThatSpellsAnotherCommOnTheWayIsRefusedAtThatKeystroke) {
  open();
  showComm(plant::kSimComm);
  CommDef* comm = pane->comm();
  // The blank edit gives no name to store, so the last single letter stays.
  backspaces(4);  // "sim", "si", "s", then blank: the comm keeps "s"
  EXPECT_STREQ(comm->getName(), "s");
  EXPECT_EQ(nameText(), "");
  type("gateway");  // on the way to "gateway12"
  EXPECT_STREQ(comm->getName(), "gateway");
  EXPECT_TRUE(watch->boxes.empty());
  type("1");  // "gateway1" is the other comm's name
  ASSERT_EQ(watch->boxes.size(), 1u);
  EXPECT_EQ(watch->boxes[0], std::make_pair(std::string("Node name must be Unique"),
                                           std::string("Node name must be Unique")));
  // The refused key is taken back out of the edit, so the next key follows "gateway" and the
  // result is "gateway2", not "gateway12".
  EXPECT_EQ(nameText(), "gateway");
  EXPECT_STREQ(comm->getName(), "gateway");
  type("2");
  EXPECT_STREQ(comm->getName(), "gateway2");
}

TEST_F(CommPane, RenameKeepsPageItemsBoundAndTheTreeLabelFollows) {
  open();
  const TreeLoc at = showComm(plant::kSerialComm);
  CommDef* comm = pane->comm();
  DeviceDef* room = comm->getDeviceAt(0);
  ASSERT_NE(room, nullptr);
  ASSERT_GT(room->countBlocks(63), 0);
  FncBlkDef* block = room->getBlockAt(0).get();
  PageDef* page = theProject->getPage(theProject->findPage(plant::kPage1));
  ASSERT_NE(page, nullptr);
  page->addItem(CountedPtr<PageItemDef>(new NumericItemDef(page, 0, 0, 10, 10, block, 0)));
  // Items are appended, so the last one is the numeric item just added.
  auto* point = dynamic_cast<PointItemDef*>(page->getItemAt(page->itemCount() - 1));
  ASSERT_NE(point, nullptr);
  ASSERT_EQ(theProject->blockOfCord(point->cord), block);
  disableApply();

  type("x");
  EXPECT_STREQ(comm->getName(), "comm1x");
  // The item finds its block through names held in its cord, so the rename has to rewrite them.
  // Resolving to the same block pointer then shows the binding survived.
  EXPECT_STREQ(point->cord.commName, "comm1x");
  EXPECT_EQ(theProject->blockOfCord(point->cord), block);
  EXPECT_EQ(text(at).rfind("comm1x", 0), 0u) << text(at);
  EXPECT_TRUE(applyOn());
}

TEST_F(CommPane, ATooLongNameStaysInTheEditOnly) {
  open();
  showComm(plant::kSerialComm);
  CommDef* comm = pane->comm();
  // The 5 is the length of "comm1": 47 - 5 leaves 42 letters, which fills the name to exactly the
  // longest one accepted.
  const std::string rest(kMaxNodeNameLength - 5, 'a');  // "comm1" + rest: 47 characters
  type(rest.c_str());
  EXPECT_EQ(std::string(comm->getName()), "comm1" + rest);
  type("b");  // 48: kept in the edit only
  EXPECT_EQ(std::string(comm->getName()), "comm1" + rest);
  EXPECT_EQ(nameText(), "comm1" + rest + "b");
  backspaces(1);  // back to the name the comm kept: no box
  EXPECT_EQ(std::string(comm->getName()), "comm1" + rest);
  EXPECT_TRUE(watch->boxes.empty());
  qobject_cast<QLineEdit*>(item(IDC_CPANE_NAME))->selectAll();
  backspaces(1);
  type("  ");  // blank: the comm keeps its name
  EXPECT_EQ(std::string(comm->getName()), "comm1" + rest);
  EXPECT_EQ(nameText(), "  ");
  type("n");
  // The leading blanks are kept: a name counts as blank only while it holds nothing else.
  EXPECT_STREQ(comm->getName(), "  n");
  EXPECT_TRUE(watch->boxes.empty());
}

TEST_F(CommPane, ApplyRunsTheJobAndAFailedJobLeavesItOn) {
  CommPaneRedefFactory factory;
  CommPaneRedefRuntime::calls = 0;
  open();
  showComm(plant::kSerialComm);
  type("z");
  ASSERT_TRUE(applyOn());
  click(IDC_CPANE_APPLY);
  EXPECT_EQ(CommPaneRedefRuntime::calls, 1);
  EXPECT_FALSE(applyOn());

  // A refusing runtime: the job reports the error and Apply stays on.
  factory.accept = false;
  // The runtime in use still carries the old flag; rebuilding makes a new one through the factory,
  // and that one refuses.
  theProject->rebuildRuntime(cordOf(pane->comm()));
  type("y");
  // Has to be arranged before the click, because the dialog opens while the click is still being
  // handled.
  escapeWhenShown(IDD_STARTING_UPLOAD);
  click(IDC_CPANE_APPLY);
  EXPECT_EQ(CommPaneRedefRuntime::calls, 2);
  EXPECT_TRUE(applyOn());
}

TEST_F(CommPane, DefChangedOfAnotherCommChangesNothing) {
  open();
  showComm(plant::kSerialComm);
  type("q");
  ASSERT_TRUE(applyOn());
  pane->defChanged(cordOf(commNamed("DefaultController", plant::kGatewayComm)));
  EXPECT_TRUE(applyOn());
  pane->defChanged(cordOf(pane->comm()));
  EXPECT_FALSE(applyOn());
}

TEST_F(CommPane, AnEmptyCordForgetsTheCommAndTheLarkMeshSubForm) {
  open();
  showComm(plant::kSerialComm);
  ASSERT_NE(pane->subFormOfKind(PK_LARKMESH), nullptr);
  DefCord none;
  none.clear();
  pane->setCord(none);
  EXPECT_TRUE(pane->noComm());
  EXPECT_EQ(pane->comm(), nullptr);
  // The same lookup gave a form while a comm was shown, so it is the empty cord that dropped it.
  EXPECT_EQ(pane->subFormOfKind(PK_LARKMESH), nullptr);
  type("k");  // no comm: nothing to rename
  EXPECT_STREQ(commNamed("DefaultController", plant::kSerialComm)->getName(), plant::kSerialComm);
}

// A comm renamed in its pane is an edit of the project: applied or not, the
// new name is not lost without the save question.
TEST_F(CommPane, ARenameMarksTheProjectModified) {
  CommPaneRedefFactory factory;
  open();
  showComm(plant::kSerialComm);
  // Opening the project and showing a comm are not edits; without this check the later one would
  // prove nothing about the rename.
  ASSERT_FALSE(theProject->isDirty());
  type("x");
  EXPECT_STREQ(pane->comm()->getName(), "comm1x");
  EXPECT_TRUE(theProject->isDirty());
  click(IDC_CPANE_APPLY);
  EXPECT_FALSE(applyOn());
  // Apply hands the definition to the runtime but does not save the project, so the change is
  // still pending.
  EXPECT_TRUE(theProject->isDirty());
}
