// Drives the demonstration program through the framework: its resource
// templates, the program start, modeless and modal forms, a worker's user
// messages and the end of the loop with the last form.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "forms_src/tests/demo/demo_forms.h"
#include "forms_src/tests/demo/demo_ids.h"
#include "forms_src/tests/recording_form.h"
#include "platform/ui/uiwindow.h"

using formtest::waitFor;
using platform::ui::UiWindow;

namespace {

UiWindow* lastFormWindow() { return theFormApp.At(theFormApp.Count() - 1)->Window(); }

void clickAt(QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, {}, p); }

}  // namespace

TEST(Demo, TemplatesComeFromTheProgramResources) {
  platform::DialogTemplate main;
  ASSERT_TRUE(loadDialogTemplate(IDD_DEMO_MAIN, main));
  EXPECT_EQ(main.cx, 619);
  EXPECT_EQ(main.cy, 375);
  EXPECT_EQ(main.menuId, IDM_DEMO_MAIN);
  EXPECT_EQ(main.controls.size(), 8u);
  platform::MenuTemplate menu;
  ASSERT_TRUE(loadMenuTemplate(IDM_DEMO_MAIN, menu));
  EXPECT_EQ(menu.items.size(), 5u);
  platform::DialogTemplate none;
  EXPECT_FALSE(loadDialogTemplate(4711, none));
}

TEST(Demo, RunsFromStartToTheLastClose) {
  platform::ui::ensureApplication();
  g_demo.reset();
  bool driven = false;
  QTimer::singleShot(0, [&] {
    DemoMainForm* m = demoMainForm();
    ASSERT_NE(m, nullptr);
    UiWindow* w = m->Intl()->Window();
    EXPECT_EQ(w->windowTitle().toStdString(), "Demo V4 Device Configurator (plant.prj)");
    EXPECT_FALSE(w->menuAction(40004)->isEnabled());
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_EQ(m->Intl()->SmallIcon(), IDI_DEMO);

    // A modeless settings form: typed text is committed by Enter.
    w->menuAction(CMD_NEW_PROJECT)->trigger();
    ASSERT_EQ(theFormApp.Count(), 2);
    UiWindow* s = lastFormWindow();
    EXPECT_EQ(s->windowTitle().toStdString(), "Comm Settings");
    EXPECT_FALSE(s->windowIcon().isNull());  // from its form definition
    QWidget* name = s->control(IDC_DEMO_NAME)->widget;
    s->activateWindow();
    QApplication::setActiveWindow(s);
    name->setFocus();
    QTest::keyClicks(name, "Boiler");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(theFormApp.Count(), 2);  // Enter committed the edit, OK was not pressed
    auto* baud = static_cast<QComboBox*>(s->control(IDC_DEMO_BAUD)->widget);
    EXPECT_EQ(baud->count(), 3);
    baud->setCurrentIndex(2);
    Q_EMIT baud->activated(2);
    QWidget* enabled = s->control(IDC_DEMO_ENABLED)->widget;
    clickAt(enabled, QPoint(6, enabled->height() / 2));
    QTest::mouseClick(s->control(1)->widget, Qt::LeftButton);
    EXPECT_EQ(theFormApp.Count(), 1);

    // A worker's progress arrives as user messages on this thread.
    w->menuAction(CMD_OPEN_PROJECT)->trigger();
    EXPECT_TRUE(waitFor([] { return g_demo.loaded; }));
    EXPECT_EQ(w->windowTitle().toStdString(), "Loaded");

    // A modal about box: the main window is disabled while it runs.
    QTimer::singleShot(0, [w] {
      EXPECT_FALSE(w->isEnabled());
      EXPECT_EQ(theFormApp.LoopDepth(), 2);
      UiWindow* about = lastFormWindow();
      QTest::keyClick(about->control(1)->widget, Qt::Key_Escape);  // no Cancel, no menu: stays
      EXPECT_EQ(theFormApp.Count(), 2);
      QTest::mouseClick(about->control(1)->widget, Qt::LeftButton);
    });
    w->menuAction(CMD_ABOUT)->trigger();
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(g_demo.aboutShown, 1);
    EXPECT_TRUE(waitFor([] { return g_demo.mainTicks > 0; }));  // the 50 ms timer runs
    driven = true;
    w->menuAction(CMD_EXIT)->trigger();
  });
  char arg0[] = "qvforms_demo", arg1[] = "plant.prj";
  char* argv[] = {arg0, arg1, nullptr};
  EXPECT_EQ(runWinMain(2, argv, &demoAppInit), 0);
  EXPECT_TRUE(driven);
  EXPECT_EQ(theFormApp.Count(), 0);
  EXPECT_EQ(demoMainForm(), nullptr);  // the self-owned main form was deleted
  EXPECT_EQ(g_demo.commandLine, "plant.prj");
  EXPECT_TRUE(g_demo.settingsSaved);
  EXPECT_EQ(g_demo.settingsName, "Boiler");
  EXPECT_EQ(g_demo.settingsBaud, "38400");
  EXPECT_TRUE(g_demo.settingsEnabled);
  std::vector<int> progress = {0, 25, 50, 75, 100};
  EXPECT_EQ(g_demo.progress, progress);
}
