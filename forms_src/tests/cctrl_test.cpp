// Hosted custom controls: factories, the routing of window events to the
// control, reports to the form, and the splitter.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include "forms_src/cctrl.h"
#include "forms_src/grcolor.h"
#include "forms_src/hsplitter.h"
#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

constexpr int kHostTpl = 150;
constexpr int kHostPaneTpl = 151;  // the same controls in a pane
constexpr int kProbeId = 3001;
constexpr int kSplitId = 3002;
constexpr int kInertId = 3003;

// The controls and their ids are the same in both forms of the template; the pane flag changes
// just the window style, from a captioned popup to a child that can sit inside another form.
platform::DialogTemplate hostTemplate(bool pane = false) {
  platform::DialogTemplate t;
  t.cx = 300;
  t.cy = 150;
  t.style = pane ? kWsChild | kWsVisible : kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Host";
  t.fontName = "MS Shell Dlg";
  t.controls = {
      {"BUTTON", "Cancel", 2, kWsChild, 0, 240, 130, 50, 14},
      {"EDIT", "", 1002, kVis, 0, 10, 130, 60, 12},
      {"formcctrl", "", kProbeId, kVis | kWsTabStop, 0, 10, 10, 100, 100},
      {"formcctrl", "", kSplitId, kVis, 0, 150, 10, 6, 100},
      {"formcctrl", "", kInertId, kVis, 0, 200, 10, 40, 40},
  };
  return t;
}

// Records what its window hands it.
class ProbeCtrl : public Cctrl {
 public:
  // The log may be null; add then drops the entry, which lets a test build a probe that is bound
  // to nothing.
  explicit ProbeCtrl(QWidget* w, std::vector<std::string>* log) : Cctrl(w), log_(log) {}
  void Init(Form* form, const int* parameter) override {
    // Writes 1 for a form that is present, then the number the parameter points to, so a form with
    // the parameter 7 gives "Init 1 7".
    add("Init " + std::to_string(form != nullptr) + " " + (parameter ? std::to_string(*parameter) : "none"));
  }
  void OnDestroy() override { add("OnDestroy"); }
  void KeyDown(int vk, int) override { add("KeyDown " + std::to_string(vk)); }
  void Char(int ch) override { add("Char " + std::to_string(ch)); }
  void Mouse(int button, int event, int x, int y, int ks) override {
    add("Mouse " + std::to_string(button) + " " + std::to_string(event) + " " + std::to_string(x) + " " +
        std::to_string(y) + " " + std::to_string(ks));
  }
  void UserMessage(int m, intptr_t w, intptr_t l) override {
    add("UserMessage " + std::to_string(m) + " " + std::to_string(w) + " " + std::to_string(l));
  }
  bool PreTranslate(intptr_t& result, int message, intptr_t, intptr_t) override {
    // The initial -1 equals none of the message numbers sent here, so nothing is swallowed until a
    // test sets the field. A swallowed message leaves no log entry; the sender sees it by the
    // result 77.
    if (message != swallow) return false;
    result = 77;
    return true;
  }
  void SetNum(int v, int ix) override { add("SetNum " + std::to_string(v) + " " + std::to_string(ix)); }
  void* Query(void* x) override { return x; }
  int swallow = -1;

 private:
  void add(const std::string& s) {
    if (log_) log_->push_back(s);
  }
  std::vector<std::string>* log_;
};

std::vector<std::string> g_ctrlLog;
// The probe created last. Building a second form with a probe overwrites this pointer, so a test
// that does so must keep the earlier one itself.
ProbeCtrl* g_probe = nullptr;

// Declines every request but counts it, which shows both that it was asked and that the search
// went on to the next factory.
class NoneFactory : public CctrlFactory {
 public:
  Cctrl* Create(int, QWidget*, void*) override {
    ++asked;
    return nullptr;
  }
  int asked = 0;
};

class ProbeFactory : public CctrlFactory {
 public:
  Cctrl* Create(int, QWidget* w, void*) override {
    g_probe = new ProbeCtrl(w, &g_ctrlLog);
    return g_probe;
  }
};

NoneFactory g_none;
ProbeFactory g_probeFactory;
const CctrlItemDef kProbeDef(kProbeId, 7, 0);
const ItemDef* const kHostDefs[] = {&kProbeDef, nullptr};

class Parent : public HSplitterqvParent {
 public:
  void splitterMoved(int offset) override { moved.push_back(offset); }
  bool splitterCanMove(int offset) override {
    asked.push_back(offset);
    // The limit itself is still accepted, and offsets to the left, being negative, pass as long as
    // the limit is not negative.
    return offset <= limit;
  }
  std::vector<int> moved, asked;
  int limit = 1000;
};

// Builds a fresh host form for each test. The factory table, the log and the probe pointer are
// globals, so they are reset around every test to keep one from seeing the leftovers of another.
class HostedControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
    registerDialogTemplate(kHostTpl, hostTemplate());
    registerDialogTemplate(kHostPaneTpl, hostTemplate(true));
    clearCctrlFactories();
    g_ctrlLog.clear();
    g_none.asked = 0;
    // The order of registration counts: the declining factory comes first for the same id, so the
    // probe exists only if the search continues. All factories must be registered before the form
    // is built, because its controls are created then.
    registerCctrlFactory(&g_none, kProbeId);
    registerCctrlFactory(&g_probeFactory, kProbeId);
    registerCctrlFactory(&HSplitterqvFactory::instance(), kSplitId);
    form = std::make_unique<RecordingForm>(kHostTpl, kHostDefs);
  }
  void TearDown() override {
    // The form and its windows go first, since the window still calls OnDestroy on its control;
    // deleting the probe earlier would leave that call with a dead object.
    form.reset();
    closeAll();
    delete g_probe;  // the framework never deletes a control
    g_probe = nullptr;
    clearCctrlFactories();
  }
  // The cast is unchecked, so the id must belong to a "formcctrl" entry of the template.
  CctrlWindow* window(int id) { return static_cast<CctrlWindow*>(form->widget(id)); }
  // Delivers the event synchronously, so its effects can be checked on the next line. The argument
  // b is the button that changed, while held is the state after the event: a left release passes
  // LeftButton and NoButton.
  static void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  std::unique_ptr<RecordingForm> form;
};

TEST_F(HostedControls, SecondFactoryAskedWhenTheFirstGivesNone) {
  EXPECT_EQ(g_none.asked, 1);
  ASSERT_NE(g_probe, nullptr);
  EXPECT_EQ(window(kProbeId)->Control(), g_probe);
  EXPECT_EQ(g_ctrlLog.at(0), "Init 1 7");  // bound with the definition's parameter
  // A control without a factory is an inert plain control.
  Cctrl* inert = window(kInertId)->Control();
  ASSERT_NE(inert, nullptr);
  EXPECT_EQ(typeid(*inert), typeid(Cctrl));
  EXPECT_EQ(window(kInertId)->SendMessage(kCmGetDlgCode, 0, 0), kCctrlDlgCode);
}

TEST_F(HostedControls, TableHoldsTenEntries) {
  clearCctrlFactories();
  // Registers the ids 4000 to 4010, one more than fits. 4009 is the tenth and is found; 4010 is
  // the eleventh and is dropped, so asking for it leaves the count at 1.
  for (int i = 0; i < 11; ++i) registerCctrlFactory(&g_none, 4000 + i);
  g_none.asked = 0;
  EXPECT_EQ(createCctrlFromFactories(4009, nullptr), nullptr);
  EXPECT_EQ(g_none.asked, 1);
  EXPECT_EQ(createCctrlFromFactories(4010, nullptr), nullptr);
  EXPECT_EQ(g_none.asked, 1);  // the eleventh was never registered
}

TEST_F(HostedControls, MouseEnterMoveLeaveCodes) {
  CctrlWindow* w = window(kProbeId);
  g_ctrlLog.clear();
  send(w, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
  send(w, QEvent::MouseMove, {7, 8}, Qt::NoButton, Qt::NoButton);
  send(w, QEvent::MouseButtonPress, {7, 8}, Qt::LeftButton, Qt::LeftButton);
  send(w, QEvent::MouseMove, {9, 8}, Qt::NoButton, Qt::LeftButton);
  send(w, QEvent::MouseButtonRelease, {9, 8}, Qt::LeftButton, Qt::NoButton);
  send(w, QEvent::MouseButtonDblClick, {9, 8}, Qt::LeftButton, Qt::LeftButton);
  send(w, QEvent::MouseButtonPress, {1, 2}, Qt::RightButton, Qt::RightButton);
  send(w, QEvent::MouseButtonRelease, {1, 2}, Qt::RightButton, Qt::NoButton);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(w, &leave);
  send(w, QEvent::MouseMove, {3, 4}, Qt::NoButton, Qt::NoButton);
  // The first number is 0 for the left button, 1 for the right, 2 for entering, 3 for moving and 4
  // for leaving. For a button the second is 1 on press, 0 on release and 2 on a double click. Then
  // come x, y and the held buttons, 1 for left and 2 for right. The first move after a leave
  // counts as entering again, hence the last entry.
  std::vector<std::string> expected = {
      "Mouse 2 0 5 6 0", "Mouse 3 0 7 8 0", "Mouse 0 1 7 8 1", "Mouse 3 1 9 8 1", "Mouse 0 0 9 8 0",
      "Mouse 0 2 9 8 1", "Mouse 1 1 1 2 2", "Mouse 1 0 1 2 0", "Mouse 4 0 0 0 0", "Mouse 2 0 3 4 0",
  };
  EXPECT_EQ(g_ctrlLog, expected);
}

TEST_F(HostedControls, AllKeysReachTheFocusedControl) {
  // Focus must be on the probe before the log is cleared, so that the entries below come from the
  // keys alone.
  focusControl(*form, kProbeId);
  QWidget* w = window(kProbeId);
  ASSERT_TRUE(w->hasFocus());
  g_ctrlLog.clear();
  QTest::keyClick(w, Qt::Key_Tab);
  QTest::keyClick(w, Qt::Key_Return);
  QTest::keyClick(w, Qt::Key_Escape);
  QTest::keyClick(w, Qt::Key_A);
  EXPECT_TRUE(w->hasFocus());
  EXPECT_TRUE(form->log.empty());  // Escape did not reach the dialog as Cancel
  // Each key gives its virtual key code and then its character. For the letter key these differ:
  // 65 names the key, 97 is the lower-case "a" typed without Shift.
  std::vector<std::string> expected = {"KeyDown 9",  "Char 9",  "KeyDown 13", "Char 13",
                                       "KeyDown 27", "Char 27", "KeyDown 65", "Char 97"};
  EXPECT_EQ(g_ctrlLog, expected);
}

// An Escape the control has no use for closes the window whose form holds it
// (the stand-alone viewer's), but never leaves a pane for the window around it.
TEST_F(HostedControls, UnusedEscapeIsTheCancelOfItsOwnWindowOnly) {
  // The form accepts the action, and the result of NotifyEscape is true; id 2 is that of the
  // template's Cancel button.
  form->onAction = [](int) { return true; };
  EXPECT_TRUE(g_probe->NotifyEscape());
  EXPECT_EQ(form->log, std::vector<std::string>{"Action 2"});
  ProbeCtrl* hostProbe = g_probe;
  ProbeCtrl* paneProbe = nullptr;
  {
    // Building the pane runs the probe factory again and replaces g_probe, which is why the host's
    // probe was saved first.
    RecordingForm pane(kHostPaneTpl, kHostDefs, form.get(), true);
    paneProbe = g_probe;
    ASSERT_NE(paneProbe, hostProbe);
    EXPECT_FALSE(paneProbe->NotifyEscape());
    EXPECT_TRUE(pane.log.empty());
    EXPECT_EQ(form->log.size(), 1u);
  }
  flushDeferredDeletes();  // the pane's window goes before its control
  // TearDown deletes just the probe that g_probe names, so the pointer goes back to the host's one
  // and the pane's is deleted here.
  g_probe = hostProbe;
  delete paneProbe;
}

TEST_F(HostedControls, UserMessagesAndPreTranslate) {
  CctrlWindow* w = window(kProbeId);
  g_ctrlLog.clear();
  w->SendMessage(0x3FF, 1, 2);  // below the user range: nothing
  w->SendMessage(0x401, 3, 4);
  g_probe->swallow = 0x402;
  EXPECT_EQ(w->SendMessage(0x402, 5, 6), 77);
  // 0x401 is 1025 in decimal. The message below the user range and the swallowed one leave no
  // trace, so one entry remains.
  EXPECT_EQ(g_ctrlLog, std::vector<std::string>{"UserMessage 1025 3 4"});
}

TEST_F(HostedControls, ReportsReachTheFormOnlyWhenBound) {
  // -1 stands for the control's own id and arrives as 3001; another number, such as 55, is passed
  // on as it is.
  EXPECT_TRUE(g_probe->NotifyAction(-1));
  EXPECT_TRUE(g_probe->NotifyAction(55));
  g_probe->NotifySelect(1, 4);
  g_probe->NotifyReal(2.5, 3);
  g_probe->NotifyText("abc", 2);
  g_probe->NotifyUserValue(3, 1, std::string(300, 'x').c_str(), 9);
  // NotifySelect(1, 4) is logged as "4 1", the other way round. The real value arrives as text
  // with six decimals, and the 300 characters of the user value are cut to 255.
  std::vector<std::string> expected = {"Action 3001", "Action 55", "newselect 3001 4 1",
                                       "newvalue 3001 '2.500000' 3", "newvalue 3001 'abc' 2",
                                       "newvalue 3001 '" + std::string(255, 'x') + "' 1"};
  EXPECT_EQ(form->log, expected);
  // With neither window nor log, the probe has no form to report to: the notifications return
  // false instead of failing.
  ProbeCtrl loose(nullptr, nullptr);
  EXPECT_FALSE(loose.NotifyAction(-1));
  EXPECT_FALSE(loose.NotifyText("x", 0));
  loose.MoveTo(5, 5);  // unbound: nothing
}

TEST_F(HostedControls, FormOperationsArriveThroughTheWrapper) {
  g_ctrlLog.clear();
  form->SetNum(kProbeId, 12, 3);
  EXPECT_EQ(g_ctrlLog, std::vector<std::string>{"SetNum 12 3"});
  int marker = 0;
  // The probe's Query returns its argument, so getting the same address back shows that the
  // pointer went through the form and the wrapper unchanged.
  EXPECT_EQ(form->Query(kProbeId, &marker), &marker);
  EXPECT_EQ(form->ItemLeft(kProbeId), window(kProbeId)->geometry().left());
  form->ShowItem(kInertId, false);  // default Show hides and disables
  EXPECT_FALSE(window(kInertId)->isVisibleTo(form->window()));
  EXPECT_FALSE(window(kInertId)->isEnabled());
  form->ShowItem(kInertId, true);
  EXPECT_TRUE(window(kInertId)->isEnabled());
}

TEST_F(HostedControls, DestroyingTheFormTellsTheControl) {
  form.reset();
  closeAll();
  // The control outlives its window here: the framework calls it a last time, and TearDown deletes
  // it afterwards.
  EXPECT_EQ(g_ctrlLog.back(), "OnDestroy");
}

TEST_F(HostedControls, SplitterRefusesMovesPastItsLimitsAndReportsTheTotal) {
  EXPECT_EQ(g_stdPalette[2].toColorRef(), 0x808080u);
  EXPECT_EQ(g_stdPalette[3].toColorRef(), 0xE0E0E0u);
  Parent parent;
  // Query hands the splitter its parent, which is asked before a move and told the total at the
  // end, so it must outlive the drags below.
  void* iface = form->Query(kSplitId, &parent);
  ASSERT_NE(iface, nullptr);
  CctrlWindow* w = window(kSplitId);
  EXPECT_EQ(w->cursor().shape(), Qt::SizeHorCursor);
  int start = w->geometry().left();
  parent.limit = 25;
  // The drag is gripped at x 2. Positions are relative to the splitter, which moves along, so a
  // move to x 12 means another 10 pixels each time.
  send(w, QEvent::MouseButtonPress, {2, 5}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(static_cast<HSplitterqvImpl*>(w->Control())->Dragging());
  send(w, QEvent::MouseMove, {12, 5}, Qt::NoButton, Qt::LeftButton);  // +10
  EXPECT_EQ(w->geometry().left(), start + 10);
  send(w, QEvent::MouseMove, {12, 5}, Qt::NoButton, Qt::LeftButton);  // +20
  EXPECT_EQ(w->geometry().left(), start + 20);
  // The parent is asked about the total offset, 30, which exceeds its limit of 25; the splitter
  // stays at 20.
  send(w, QEvent::MouseMove, {12, 5}, Qt::NoButton, Qt::LeftButton);  // +30: refused by the parent
  EXPECT_EQ(w->geometry().left(), start + 20);
  EXPECT_EQ(parent.asked, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(form->ItemLeft(kSplitId), start + 20);  // the stored rectangle follows
  send(w, QEvent::MouseButtonRelease, {2, 5}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(parent.moved, std::vector<int>{20});  // the total, not the last step
  EXPECT_FALSE(static_cast<HSplitterqvImpl*>(w->Control())->Dragging());
  // Far to the left: a left edge below 1 is refused; the last accepted stays.
  int now = w->geometry().left();
  send(w, QEvent::MouseButtonPress, {2, 5}, Qt::LeftButton, Qt::LeftButton);
  // The shift is x minus the grip of 2, here 3 - now, which puts the left edge at 3. The next
  // moves shift by -2 to 1, and by -1 to 0, which is refused.
  send(w, QEvent::MouseMove, {2 - (now - 3), 5}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(w->geometry().left(), 3);
  send(w, QEvent::MouseMove, {0, 5}, Qt::NoButton, Qt::LeftButton);  // would be 1
  EXPECT_EQ(w->geometry().left(), 1);
  send(w, QEvent::MouseMove, {1, 5}, Qt::NoButton, Qt::LeftButton);  // would be 0
  EXPECT_EQ(w->geometry().left(), 1);
  send(w, QEvent::MouseButtonRelease, {1, 5}, Qt::LeftButton, Qt::NoButton);
  // The offset is counted from where this second drag began, so a move to the left is reported as
  // a negative number.
  EXPECT_EQ(parent.moved.back(), 1 - now);
  // Right button and keys are ignored.
  send(w, QEvent::MouseButtonPress, {2, 5}, Qt::RightButton, Qt::RightButton);
  EXPECT_FALSE(static_cast<HSplitterqvImpl*>(w->Control())->Dragging());
  // The drag hatch shows while dragging.
  send(w, QEvent::MouseButtonPress, {2, 5}, Qt::LeftButton, Qt::LeftButton);
  QImage img = w->grab().toImage();
  QColor c = img.pixelColor(0, 0);
  // The hatch mixes both palette greys checked above, 0x80 = 128 and 0xE0 = 224, and either may
  // fall on the corner pixel.
  EXPECT_TRUE(c == QColor(128, 128, 128) || c == QColor(224, 224, 224)) << c.name().toStdString();
  send(w, QEvent::MouseButtonRelease, {2, 5}, Qt::LeftButton, Qt::NoButton);
}

}  // namespace
