// Drag and drop between controls, accelerators, message boxes and choosers.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include "forms_src/form_item.h"
#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

class FormServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
  }
  // The accelerator table belongs to the whole program and not to a form, so it is emptied here;
  // otherwise Ctrl+O would still give a command in later tests.
  void TearDown() override {
    registerAccelerators({});
    closeAll();
  }
};

// Stands in for a control that takes drops (the tree view's wrapper does).
class DropTarget : public FrmItemType {
 public:
  // The base constructor gets the form and the control but no item definition. The log is held by
  // reference, so it must be declared before the targets that write to it.
  DropTarget(Formintl* f, UiControl* c, bool accepts, std::vector<std::string>& log)
      : FrmItemType(f, c, nullptr), accepts_(accepts), log_(log) {}
  void DragLeave() override { log_.push_back("leave " + std::to_string(ItemId())); }
  bool DragOver(int, int, int a, int b) override {
    log_.push_back("over " + std::to_string(ItemId()) + " " + std::to_string(a) + " " + std::to_string(b));
    return accepts_;
  }
  void Drop(int, int, int a, int b) override {
    log_.push_back("drop " + std::to_string(ItemId()) + " " + std::to_string(a) + " " + std::to_string(b));
  }

 private:
  bool accepts_;
  std::vector<std::string>& log_;
};

// Qt describes a move with no causing button but the left one held, and a release with the left
// one as cause and none held. The event is built that way and sent directly, so it has been
// handled when the function returns.
void mouse(QWidget* client, QEvent::Type type, QPoint at) {
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, at, client->mapToGlobal(at), button,
                type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(client, &e);
}

}  // namespace

TEST_F(FormServices, DragBetweenControls) {
  RecordingForm f(kMainTpl);
  std::vector<std::string> log;
  UiWindow* w = f.window();
  DropTarget list(f.Intl(), w->control(1021), true, log);
  // This target refuses in DragOver, yet the expected log still ends with its Drop: the answer
  // does not keep the drop from arriving.
  DropTarget button(f.Intl(), w->control(1005), false, log);
  // The last two values, 11 and 22, travel with the drag and come back unchanged as a and b in
  // each call.
  f.Intl()->BeginDrag(5, 5, 11, 22);
  ASSERT_TRUE(f.Intl()->DragActive());
  QWidget* client = w->client();
  mouse(client, QEvent::MouseMove, f.widget(1021)->geometry().center());
  mouse(client, QEvent::MouseMove, f.widget(1005)->geometry().center());
  mouse(client, QEvent::MouseButtonRelease, f.widget(1005)->geometry().center());
  // Moving to another control first tells the old one that the drag left, then reports to the new
  // one. The release gives a drop without a leave before it.
  std::vector<std::string> expected = {"over 1021 11 22", "leave 1021", "over 1005 11 22", "drop 1005 11 22"};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(f.Intl()->DragActive());
  mouse(client, QEvent::MouseMove, f.widget(1021)->geometry().center());
  EXPECT_EQ(log.size(), expected.size());  // no drag, no calls
}

TEST_F(FormServices, AcceleratorsOfTheProgramReachTheFirstFormWithAMenu) {
  registerAccelerators({{'O', 40013, platform::kAccelVirtKey | platform::kAccelControl}});
  // The order of these two forms is the point of the test, because keys are offered to the forms
  // in list order.
  RecordingForm plain(kPlainTpl);
  RecordingForm withMenu(kMainTpl);
  withMenu.onAction = [](int) { return true; };
  QTest::keyClick(withMenu.widget(1002), Qt::Key_O, Qt::ControlModifier);
  // The plain form is listed first and takes the key, but without a menu it
  // ignores the command; the key goes no further.
  EXPECT_FALSE(withMenu.has("Action 40013"));
  // With the plain form gone from the list, the form with the menu is first and gets the command
  // 40013.
  plain.Close();
  QTest::keyClick(withMenu.widget(1002), Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(withMenu.has("Action 40013"));
  QTest::keyClick(withMenu.widget(1002), Qt::Key_O);
  // The key without Ctrl does not match the entry, so the count stays at the one from the Ctrl
  // press.
  EXPECT_EQ(std::count(withMenu.log.begin(), withMenu.log.end(), "Action 40013"), 1);
}

TEST_F(FormServices, MessageBoxReturnsOne) {
  RecordingForm f(kPlainTpl);
  QString shown;
  // MessageBox blocks until it is answered, so the answer is queued first and runs inside the
  // box's own loop, where the box is the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = box->text();
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    box->accept();
  });
  EXPECT_EQ(f.MessageBox("Device not found", "Error"), 1);
  EXPECT_EQ(shown, QStringLiteral("Device not found"));
}

TEST_F(FormServices, ChoosersFillTheBuffer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Opening for writing creates the file, and the end of the block closes it, so the chooser finds
  // an existing file to open.
  QString file = dir.filePath("plant.prj");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  RecordingForm f(kPlainTpl);
  // This only queues the answer and must come before the call that opens the chooser; the other
  // way round the chooser would wait for ever.
  auto answer = [](const QString& path, bool accept) {
    QTimer::singleShot(0, [path, accept] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      if (!accept) {
        dlg->reject();
        return;
      }
      dlg->selectFile(path);
      // QFileDialog makes accept protected, while it is public in QDialog. The cast gives access,
      // and as the function is virtual, the file dialog's own version still runs.
      static_cast<QDialog*>(dlg)->accept();
    });
  };
  // The choosers get a bare pointer without a length, so the buffer has to be kFileBufferSize
  // long. The filter is a name and a pattern, each ended by a zero byte, with another zero to end
  // the list.
  char buf[Form::kFileBufferSize] = "";
  answer(file, true);
  ASSERT_TRUE(f.ChooseOpenFile(buf, "Projects\0*.prj\0\0", dir.path().toLatin1().constData(), false));
  EXPECT_EQ(QString::fromLatin1(buf), file);
  answer(file, false);
  EXPECT_FALSE(f.ChooseSaveFile(buf, "Projects\0*.prj\0\0", nullptr));
  answer(dir.path(), true);
  char folder[Form::kFileBufferSize] = "";
  ASSERT_TRUE(f.ChooseFolder(folder, dir.path().toLatin1().constData()));
  EXPECT_EQ(QString::fromLatin1(folder), dir.path());
}

TEST_F(FormServices, TheDialogsOwnScrollBarsReportAsNewselect) {
  platform::DialogTemplate t = plainTemplate(kPlainTpl);
  t.style |= kWsVScroll;
  registerDialogTemplate(104, t);
  RecordingForm f(104);
  QScrollBar* bar = f.window()->dialogScrollBar(true);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(f.window()->dialogScrollBar(false), nullptr);
  f.SetNum(kFormVScrollId, 40);
  EXPECT_EQ(bar->value(), 40);
  // From the 40 set above, a single step gives 41 with code 0, and the page step then takes 10 off
  // for 31 with code 3. Both reach the form as item -2, the id of the vertical bar.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_TRUE(f.has("newselect -2 41 0"));
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_TRUE(f.has("newselect -2 31 3"));
  bar->triggerAction(QAbstractSlider::SliderToMinimum);  // not reported
  // The count of 2 covers the whole test, so it also proves that setting the value with SetNum is
  // not reported.
  EXPECT_EQ(std::count_if(f.log.begin(), f.log.end(), [](const std::string& s) { return s.rfind("newselect -2", 0) == 0; }), 2);
  // The bars lie outside the client area.
  int cw = 0, ch = 0;
  f.window()->clientRect(cw, ch);
  // The bar's width is added to the window, not taken from the client area, which keeps the full
  // size the template asks for.
  EXPECT_EQ(cw + bar->width(), f.window()->width());
  EXPECT_EQ(cw, f.window()->unitsToPixelsX(t.cx));
  EXPECT_EQ(ch, f.window()->unitsToPixelsY(t.cy));
}
