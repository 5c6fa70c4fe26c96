// Escape is the Cancel (command 2) of the window a form belongs to, a dialog
// or a main window alike, once nothing over it takes the key: an open menu,
// drop-down list, message box or chooser closes first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

int actionsOf(const RecordingForm& f, int id) {
  return static_cast<int>(std::count(f.log.begin(), f.log.end(), "Action " + std::to_string(id)));
}

// Opens the first menu of the form's menu bar as a click on its title does.
QMenu* openFirstMenu(RecordingForm& f) {
  QMenuBar* bar = f.window()->menuBar();
  if (bar == nullptr || bar->actions().isEmpty()) return nullptr;
  QMenu* menu = bar->actions().first()->menu();
  if (menu == nullptr) return nullptr;
  menu->popup(bar->mapToGlobal(QPoint(0, bar->height())));
  waitFor([menu] { return menu->isVisible(); }, 2000);
  return menu;
}

class EscapeKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
  }
  void TearDown() override { closeAll(); }
};

}  // namespace

TEST_F(EscapeKey, AMainWindowTakesItAsCommand2AsItsCloseBoxDoes) {
  RecordingForm main(kMainTpl);
  main.onAction = [](int) { return true; };  // the program decides: here it stays
  QTest::keyClick(main.widget(1002), Qt::Key_Escape);
  EXPECT_EQ(actionsOf(main, 2), 1);
  main.window()->close();  // the close box
  EXPECT_EQ(actionsOf(main, 2), 2);
  main.onAction = nullptr;  // the default closes on command 2
  QTest::keyClick(main.widget(1002), Qt::Key_Escape);
  EXPECT_EQ(actionsOf(main, 2), 3);
  EXPECT_FALSE(theFormApp.Contains(main.Intl()));
}

TEST_F(EscapeKey, WithAMenuOpenItClosesTheMenuOnly) {
  RecordingForm main(kMainTpl);
  main.Show();
  QMenu* menu = openFirstMenu(main);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->isVisible());
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(actionsOf(main, 2), 0);
  EXPECT_TRUE(theFormApp.Contains(main.Intl()));

  // The same in a dialog: the menu goes, the dialog stays.
  RecordingForm dialog(kMainTpl, nullptr, &main, true);
  dialog.Show();
  menu = openFirstMenu(dialog);
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(actionsOf(dialog, 2), 0);
  EXPECT_TRUE(theFormApp.Contains(dialog.Intl()));
}

TEST_F(EscapeKey, WithADropDownListOpenItClosesTheListOnly) {
  RecordingForm main(kMainTpl);
  RecordingForm dialog(kMainTpl, nullptr, &main, true);
  for (RecordingForm* f : {&dialog, &main}) {
    f->Show();
    auto* combo = qobject_cast<QComboBox*>(f->widget(1020));
    ASSERT_NE(combo, nullptr);
    combo->addItem("one");
    combo->addItem("two");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);  // the key that opens the list
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(waitFor([popup] { return popup->isVisible(); }, 2000));
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(actionsOf(*f, 2), 0);
    EXPECT_TRUE(theFormApp.Contains(f->Intl()));
  }
}

TEST_F(EscapeKey, ADialogIsCancelled) {
  RecordingForm main(kMainTpl);
  RecordingForm dialog(kMainTpl, nullptr, &main, false);  // modeless, but a dialog of the main window
  QTest::keyClick(dialog.widget(1002), Qt::Key_Escape);
  EXPECT_EQ(actionsOf(dialog, 2), 1);
  EXPECT_FALSE(theFormApp.Contains(dialog.Intl()));
  EXPECT_TRUE(theFormApp.Contains(main.Intl()));
}

TEST_F(EscapeKey, AFormRunModallyIsADialogEvenWithoutAParent) {
  RecordingForm modal(kMainTpl);
  bool listedAfter = true;
  QTimer::singleShot(0, [&] { QTest::keyClick(modal.widget(1002), Qt::Key_Escape); });
  modal.DoModal();
  listedAfter = theFormApp.Contains(modal.Intl());
  EXPECT_EQ(actionsOf(modal, 2), 1);
  EXPECT_FALSE(listedAfter);
}

TEST_F(EscapeKey, InASubFormItCancelsTheDialogAroundIt) {
  RecordingForm main(kMainTpl);
  RecordingForm dialog(kMainTpl, nullptr, &main, true);
  dialog.onAction = [](int) { return true; };
  RecordingForm sub(kChildTpl, nullptr, &dialog, true);
  QTest::keyClick(sub.widget(1002), Qt::Key_Escape);
  EXPECT_EQ(actionsOf(sub, 2), 0);
  EXPECT_EQ(actionsOf(dialog, 2), 1);
  EXPECT_TRUE(theFormApp.Contains(sub.Intl()));
}

TEST_F(EscapeKey, InAPaneOfAMainWindowItIsTheMainWindowsCommand2) {
  RecordingForm main(kMainTpl);
  main.onAction = [](int) { return true; };
  RecordingForm pane(kChildTpl, nullptr, &main, true);
  QTest::keyClick(pane.widget(1002), Qt::Key_Escape);
  EXPECT_EQ(actionsOf(pane, 2), 0);
  EXPECT_EQ(actionsOf(main, 2), 1);
  EXPECT_TRUE(theFormApp.Contains(pane.Intl()));
}

TEST_F(EscapeKey, InAMessageBoxOverADialogItClosesTheBoxOnly) {
  RecordingForm main(kMainTpl);
  RecordingForm dialog(kMainTpl, nullptr, &main, true);
  dialog.Show();
  bool boxClosedByEscape = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
    boxClosedByEscape = !box->isVisible();
    if (box->isVisible()) box->close();  // so that a failing run ends
  });
  dialog.MessageBox("Something to read", "Note");
  EXPECT_TRUE(boxClosedByEscape);
  EXPECT_EQ(actionsOf(dialog, 2), 0);
  EXPECT_TRUE(theFormApp.Contains(dialog.Intl()));
}

namespace {

// The close box as a window manager presses it: a close event to the
// native window, which Qt drops when it takes the event as accepted.
void pressCloseBox(RecordingForm& f) {
  QCloseEvent close;
  QCoreApplication::sendEvent(f.window()->windowHandle(), &close);
}

}  // namespace

// A window disabled beneath a form that waits for an answer takes no close,
// nor does one whose close request still runs; it stays on the screen.
TEST_F(EscapeKey, TheCloseBoxOfAWindowThatWaitsForAnAnswerIsRefused) {
  RecordingForm main(kMainTpl);
  main.Show();
  ASSERT_NE(main.window()->windowHandle(), nullptr);
  int nested = 0;
  main.onAction = [&](int id) {
    if (id != 2) return true;
    if (nested++ == 0) pressCloseBox(main);  // again, while the first still runs
    return true;
  };
  pressCloseBox(main);
  EXPECT_EQ(actionsOf(main, 2), 1);
  EXPECT_TRUE(main.window()->isVisible());

  main.window()->setEnabled(false);  // as beneath a modal form
  pressCloseBox(main);
  EXPECT_EQ(actionsOf(main, 2), 1);
  EXPECT_TRUE(main.window()->isVisible());
  main.window()->setEnabled(true);
  pressCloseBox(main);
  EXPECT_EQ(actionsOf(main, 2), 2);
}
