/*
 * Builds real windows from a small dialog template and checks what the ui layer reports back, then
 * checks the file choosers' filter texts, packed results and queued answers. A window test hands a
 * handler to UiWindow::create; the handler turns callbacks into short log lines, and the test
 * drives the window and searches the log. The handler is declared before the window and outlives
 * it, because deleting the window still calls it. Maker, key hook and chooser answers are shared
 * by the whole process, so a test that sets one also clears or uses it up.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

#include "platform/ui/uidialogs.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

using namespace platform;
using namespace platform::ui;

namespace {

constexpr uint32_t kChildVis = kWsChild | kWsVisible;

// Positions and sizes are dialog units, not pixels, so expected geometry has to be computed from
// the font's base units. Tests address the controls by id: 1 is the default button, 1002 the edit
// field.
DialogTemplate sampleDialog() {
  DialogTemplate t;
  t.cx = 200;
  t.cy = 100;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Sample";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls = {
      {"BUTTON", "OK", 1, kChildVis | kBsDefPushButton, 0, 10, 80, 50, 14},
      {"BUTTON", "Check", 1001, kChildVis | kBsAutoCheckBox, 0, 10, 10, 60, 10},
      {"EDIT", "", 1002, kChildVis, 0, 10, 30, 80, 12},
      {"STATIC", "Label", 1003, kChildVis, 0, 100, 10, 40, 8},
      {"msctls_trackbar32", "", 1004, kChildVis, 0, 100, 30, 80, 15},
      {"SysTreeView32", "", 1005, kChildVis, 0, 100, 50, 60, 40},
  };
  return t;
}

// Flattens each logged callback to one string, such as "cmd 1 0" for control 1 with notice value
// 0, so a test can look up an event without caring what else arrived around it. Timer ticks are
// only counted and destruction only sets a flag.
struct Recorder : UiWindowHandler {
  std::vector<std::string> log;
  // The answer uiDialogKey gives: true means the key was used up and the focused widget does not
  // get it.
  bool takeKeys = true;
  void uiInitDialog(UiWindow& w) override { log.push_back("init " + std::to_string(w.controls().size())); }
  void uiCommand(UiControl& c, Notice n) override {
    log.push_back("cmd " + std::to_string(c.id) + " " + std::to_string(static_cast<int>(n)));
  }
  void uiMenuCommand(int id) override { log.push_back("menu " + std::to_string(id)); }
  void uiScroll(UiControl& c, ScrollRequest r, int pos) override {
    log.push_back("scroll " + std::to_string(c.id) + " " + std::to_string(static_cast<int>(r)) + " " +
                  std::to_string(pos));
  }
  void uiFocus(UiControl& c, bool g) override { log.push_back("focus " + std::to_string(c.id) + (g ? " 1" : " 0")); }
  void uiTimer() override { ++ticks; }
  void uiUserMessage(intptr_t w, intptr_t l) override {
    log.push_back("user " + std::to_string(w) + " " + std::to_string(l));
  }
  void uiResized(int w, int h) override { log.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); }
  bool uiDialogKey(DialogKey k, UiControl*) override {
    log.push_back(k == DialogKey::Enter ? "enter" : "escape");
    return takeKeys;
  }
  void uiCloseRequest() override { log.push_back("close"); }
  void uiDestroyed() override { destroyed = true; }
  int ticks = 0;
  bool destroyed = false;
};

// Polls every 10 ms while Qt's event loop runs, so queued messages and timers get delivered in
// between. The condition is tested once more at the end, which lets an event from the last wait
// still count; the default allows at most 500 waits.
template <class F>
bool waitFor(F pred, int ms = 5000) {
  for (int waited = 0; !pred() && waited < ms; waited += 10) QTest::qWait(10);
  return pred();
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(UiWindow, BuildsControlsInDialogUnits) {
  Recorder r;
  UiWindow* w = UiWindow::create(sampleDialog(), nullptr, nullptr, &r);
  ASSERT_EQ(w->controls().size(), 6u);
  // The init callback comes first and already sees all six controls.
  EXPECT_EQ(r.log.front(), "init 6");
  int bx = 0, by = 0;
  dialogBaseUnits(dialogFont(sampleDialog()), bx, by);
  UiControl* ok = w->control(1);
  ASSERT_NE(ok, nullptr);
  // Horizontal units are quarters of the base width, vertical ones eighths of the base height,
  // rounded by adding half the divisor. With a base of 6 by 13, x = (10 * 6 + 2) / 4 = 15 and y =
  // (80 * 13 + 4) / 8 = 130.
  EXPECT_EQ(ok->widget->geometry(), QRect((10 * bx + 2) / 4, (80 * by + 4) / 8, (50 * bx + 2) / 4, (14 * by + 4) / 8));
  int cw = 0, ch = 0;
  w->clientRect(cw, ch);
  EXPECT_EQ(cw, (200 * bx + 2) / 4);
  EXPECT_EQ(ch, (100 * by + 4) / 8);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Sample"));
  delete w;
  EXPECT_TRUE(r.destroyed);
}

// A maker of the kind the forms framework installs: push buttons for class
// "BUTTON", whose clicks it reports; the layer places what it makes.
static QWidget* testMaker(UiControl& c, const DialogControl& d, QWidget* parent, QRect& place) {
  // Null hands the control back to the layer, which makes its own widget. The style is not looked
  // at, so the check box 1001 becomes a push button here too.
  if (d.className != "BUTTON") return nullptr;
  auto* b = new QPushButton(QString::fromLatin1(d.text.c_str()), parent);
  UiControl* control = &c;
  // The window is the connection's context object, so the connection ends with the window;
  // c.window must therefore be set before a maker is called.
  QObject::connect(b, &QPushButton::clicked, c.window,
                   [control]() { control->window->report(*control, Notice::Clicked); });
  // The rectangle is passed by reference, so the halved height has to show up in the final
  // geometry: with a base height of 13, 23 pixels become 11.
  place.setHeight(place.height() / 2);
  return b;
}

TEST(UiWindow, MakerWidgetsArePlacedAndReport) {
  setControlMaker(&testMaker);
  Recorder r;
  UiWindow* w = UiWindow::create(sampleDialog(), nullptr, nullptr, &r);
  // The maker is needed only while the controls are created; left in place it would also serve the
  // windows of later tests.
  setControlMaker(nullptr);
  int bx = 0, by = 0;
  dialogBaseUnits(dialogFont(sampleDialog()), bx, by);
  ASSERT_NE(qobject_cast<QPushButton*>(w->control(1)->widget), nullptr);
  EXPECT_EQ(w->control(1)->widget->height(), ((14 * by + 4) / 8) / 2);
  EXPECT_EQ(qobject_cast<QPushButton*>(w->control(1002)->widget), nullptr);  // no maker's kind: a plain widget
  QTest::mouseClick(w->control(1)->widget, Qt::LeftButton);
  EXPECT_TRUE(contains(r.log, "cmd 1 0"));
  delete w;
}

TEST(UiWindow, MenuCommandsAndItemOperations) {
  Recorder r;
  MenuTemplate m;
  MenuItem file{"&File", 0, kMenuPopup, {}};
  file.children.push_back({"Open", 40013, 0, {}});
  file.children.push_back({"", 0, kMenuSeparator, {}});
  file.children.push_back({"Exit", 40014, kMenuGrayed, {}});
  // push_back copies the popup, so its children must be added before this.
  m.items.push_back(file);
  UiWindow* w = UiWindow::create(sampleDialog(), &m, nullptr, &r);
  ASSERT_TRUE(w->hasMenu());
  ASSERT_NE(w->menuAction(40013), nullptr);
  EXPECT_FALSE(w->menuAction(40014)->isEnabled());
  w->menuAction(40013)->trigger();
  EXPECT_TRUE(contains(r.log, "menu 40013"));
  EXPECT_TRUE(w->menuEnable(40014, true));
  EXPECT_TRUE(w->menuAction(40014)->isEnabled());
  EXPECT_TRUE(w->menuSetText(40014, "Quit"));
  EXPECT_EQ(w->menuAction(40014)->text(), QStringLiteral("Quit"));
  EXPECT_TRUE(w->menuDelete(40014));
  EXPECT_EQ(w->menuAction(40014), nullptr);
  // The id is gone after the first delete, so a second one reports failure.
  EXPECT_FALSE(w->menuDelete(40014));
  delete w;
}

TEST(UiWindow, UserMessageFromWorkerThread) {
  Recorder r;
  UiWindow* w = UiWindow::create(sampleDialog(), nullptr, nullptr, &r);
  std::thread t([w]() { EXPECT_TRUE(UiWindow::postUserMessage(w, 7, 9)); });
  // The worker has ended before the event loop runs, so the message must survive in the queue
  // until this thread delivers it.
  t.join();
  EXPECT_TRUE(waitFor([&] { return contains(r.log, "user 7 9"); }));
  delete w;
  EXPECT_FALSE(UiWindow::postUserMessage(w, 1, 2));
}

TEST(UiWindow, DialogKeysGoToTheHook) {
  Recorder r;
  UiWindow* w = UiWindow::create(sampleDialog(), nullptr, nullptr, &r);
  setDialogKeyHook([](UiWindow* win, const UiKeyPress& k) {
    // The hook is offered other mapped keys as well; false lets those go on to the widget.
    if (k.virtualKey != kVkReturn && k.virtualKey != kVkEscape) return false;
    return win->handler()->uiDialogKey(k.virtualKey == kVkReturn ? DialogKey::Enter : DialogKey::Escape, nullptr);
  });
  QTest::keyClick(w->control(1002)->widget, Qt::Key_Return);
  QTest::keyClick(w->control(1002)->widget, Qt::Key_Escape);
  EXPECT_TRUE(contains(r.log, "enter"));
  EXPECT_TRUE(contains(r.log, "escape"));
  setDialogKeyHook(nullptr);
  delete w;
}

TEST(UiWindow, CloseBoxAndTimer) {
  Recorder r;
  UiWindow* w = UiWindow::create(sampleDialog(), nullptr, nullptr, &r);
  // The close box only sends a request: the window stays visible until the program destroys it.
  w->close();
  EXPECT_TRUE(contains(r.log, "close"));
  EXPECT_TRUE(w->isVisible());
  w->startTimer50();
  EXPECT_TRUE(waitFor([&] { return r.ticks >= 2; }));
  w->destroyLater();
  flushDeferredDeletes();
  EXPECT_FALSE(r.destroyed);  // the handler was dropped first
}

TEST(UiDialogs, FilterAndPacking) {
  auto f = parseFileFilter("Projects\0*.prj\0All\0*.*;*.bak\0\0");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], "Projects (*.prj)");
  EXPECT_EQ(f[1], "All (*.* *.bak)");
  char buf[32];
  ASSERT_TRUE(packChosenFiles({"/a/b/one.prj", "/a/b/two.prj"}, buf, sizeof buf));
  // Folder first, then bare names, each ended by a NUL: 5 + 8 + 8 = 21 bytes. An empty string
  // closes the list, hence the further NUL at index 21.
  EXPECT_EQ(std::string(buf, 21), std::string("/a/b\0one.prj\0two.prj\0", 21));
  EXPECT_EQ(buf[21], '\0');
  EXPECT_FALSE(packChosenFiles({std::string(40, 'x')}, buf, sizeof buf));
}

// A description that already names its patterns shows them once; the
// chooser still matches the real patterns.
TEST(UiDialogs, FilterLabelsNameTheirPatternsOnce) {
  // Patterns are compared without regard to case, and a description naming other patterns than the
  // real ones has them replaced, as with *.bmp.
  struct Case {
    const char* filter;
    std::string label;
  } cases[] = {
      {"Text Files (*.TXT)\0*.txt\0\0", "Text Files (*.TXT)"},
      {"Text Files (*.TXT)\0*.TXT\0\0", "Text Files (*.TXT)"},
      {"Images (*.bmp)\0*.png;*.jpg\0\0", "Images (*.png *.jpg)"},
      {"Projects\0*.prj\0\0", "Projects (*.prj)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string> f = parseFileFilter(c.filter);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], c.label);
  }
  // The save chooser as the user sees it.
  ensureApplication();
  QStringList shown;
  // The chooser blocks in its own event loop, so this is queued beforehand and runs inside it;
  // rejecting the dialog is what lets the call return.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dlg == nullptr) return;
    shown = dlg->nameFilters();
    dlg->reject();
  });
  char buf[256] = {};
  EXPECT_FALSE(chooseSaveFile(nullptr, buf, sizeof buf, "Text Files (*.TXT)\0*.txt\0\0", nullptr));
  EXPECT_EQ(shown, QStringList{"Text Files (*.TXT)"});
}

// Queued answers stand in for the choosers' dialogs, oldest first, and a
// cancel answers like the Cancel button.
TEST(UiDialogs, QueuedChooserAnswers) {
  // Drops answers left over from elsewhere, so that the counts below hold.
  clearChooserAnswers();
  queueChooserAnswer("/data/plant.prj");
  queueChooserCancel();
  queueChooserAnswer("/data/out.prj");
  queueChooserAnswer("/data/exports");
  queueChooserAnswer(std::string(40, 'x'));
  EXPECT_EQ(pendingChooserAnswers(), 5u);
  char buf[32] = "preset";
  ASSERT_TRUE(chooseOpenFile(nullptr, buf, sizeof buf, "Projects\0*.prj\0\0", nullptr, false));
  EXPECT_STREQ(buf, "/data/plant.prj");
  EXPECT_FALSE(chooseSaveFile(nullptr, buf, sizeof buf, nullptr, nullptr));
  ASSERT_TRUE(chooseSaveFile(nullptr, buf, sizeof buf, nullptr, nullptr));
  EXPECT_STREQ(buf, "/data/out.prj");
  std::string folder;
  ASSERT_TRUE(chooseFolder("Export to", nullptr, folder));
  EXPECT_EQ(folder, "/data/exports");
  // An answer that does not fit the caller's buffer is refused.
  EXPECT_FALSE(chooseOpenFile(nullptr, buf, sizeof buf, nullptr, nullptr, false));
  // The refused answer was used up as well, so nothing is left of the five.
  EXPECT_EQ(pendingChooserAnswers(), 0u);
  queueChooserCancel();
  EXPECT_FALSE(chooseFolder("Export to", nullptr, folder));
  // A cancel leaves the caller's folder as it was.
  EXPECT_EQ(folder, "/data/exports");
}
