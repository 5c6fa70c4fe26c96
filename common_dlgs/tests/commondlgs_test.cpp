// The common message dialogs driven as a user would: buttons, Escape, typed
// texts; each dialog is rendered to a PNG once for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <iostream>
#include <set>

#include "common_dlgs/commondlgs.h"
#include "forms_src/form_item.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/defcord.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/forms/formdriver.h"

namespace {

using platform::ui::UiWindow;

constexpr int kParentTpl = 160;
constexpr int kParentButton = 1001;
constexpr uint32_t kVis = platform::ui::kWsChild | platform::ui::kWsVisible;

// A small parent with one button. Placement needs that button as a control to centre a form on.
platform::DialogTemplate parentTemplate() {
  platform::DialogTemplate t;
  t.x = 20;
  t.y = 20;
  t.cx = 150;
  t.cy = 100;
  t.style = platform::ui::kWsPopup | platform::ui::kWsCaption | platform::ui::kWsVisible;
  t.caption = "Parent";
  t.fontName = "MS Shell Dlg";
  t.controls = {{"BUTTON", "Here", kParentButton, kVis, 0, 100, 70, 40, 14}};
  return t;
}

// Each test gets its own parent form. It counts as one in theFormApp, so a count of 1 after a
// dialog means that only the parent is left.
class CommonDialogs : public ::testing::Test {
 protected:
  // The application must exist before a window is made, and the template must be registered before
  // the Form constructor asks for it by number.
  void SetUp() override {
    platform::ui::ensureApplication();
    registerDialogTemplate(kParentTpl, parentTemplate());
    parent = std::make_unique<Form>(kParentTpl);
  }
  // The fixture gives up its own form first, then closeAllForms clears whatever a failed test may
  // have left open.
  void TearDown() override {
    parent.reset();
    closeAllForms();
  }
  std::unique_ptr<Form> parent;
};

TEST_F(CommonDialogs, ButtonsGiveTheirAnswers) {
  // The lambdas in the table capture p by reference, so it has to be declared ahead of them. It is
  // still null while the table is built and is set before the first question is asked.
  Form* p = nullptr;
  // One row is one run of a dialog: the template to wait for, the button to press, the call that
  // asks and the answer it must return. Yes-or-no questions are cast to int, so true is 1 and
  // false is 0.
  struct Case {
    const char* name;
    int tpl;
    int button;  // 0: Escape
    std::function<int()> ask;
    int expected;
  } cases[] = {
      {"ok-ignore ignore", IDD_OK_IGNORE, IDC_DLG_OK, [&] { return int(askOkIgnore("Q", 3201, "Ignore?", p)); }, 1},
      {"ok-ignore ok", IDD_OK_IGNORE, IDC_DLG_CANCEL, [&] { return int(askOkIgnore("Q", 3201, "m", p)); }, 0},
      {"ok-ignore esc", IDD_OK_IGNORE, 0, [&] { return int(askOkIgnore("Q", 3201, "m", p)); }, 0},
      {"reboot", IDD_OK_REBOOT, IDC_DLG_OK, [&] { return int(askOkReboot("Q", "Reboot now?", p)); }, 1},
      {"reboot skip", IDD_OK_REBOOT, IDC_DLG_SKIP, [&] { return int(askOkReboot("Q", "m", p)); }, 0},
      {"reboot esc", IDD_OK_REBOOT, 0, [&] { return int(askOkReboot("Q", "m", p)); }, 0},
      {"css continue", IDD_CONTINUE_SKIP_STOP, IDC_DLG_CONTINUE, [&] { return askContinueSkipStop("Q", "Go on?", p); }, 0},
      {"css skip", IDD_CONTINUE_SKIP_STOP, IDC_DLG_SKIP_DEVICE, [&] { return askContinueSkipStop("Q", "m", p); }, 1},
      {"css stop", IDD_CONTINUE_SKIP_STOP, IDC_DLG_STOP, [&] { return askContinueSkipStop("Q", "m", p); }, 2},
      {"css esc", IDD_CONTINUE_SKIP_STOP, 0, [&] { return askContinueSkipStop("Q", "m", p); }, 2},
      {"okcancel ok", IDD_OK_CANCEL, IDC_DLG_OK, [&] { return int(askOkCancel("Q", 3201, "Sure?", p, 0, "Delete")); }, 1},
      {"okcancel cancel", IDD_OK_CANCEL, IDC_DLG_CANCEL, [&] { return int(askOkCancel("Q", 0, "m", p, 0, "X")); }, 0},
      {"okcancel esc", IDD_OK_CANCEL, 0, [&] { return int(askOkCancel("Q", 0, "m", p, 0, "X")); }, 0},
      {"okskip ok", IDD_OK_SKIP, IDC_DLG_OK, [&] { return int(askOkSkip("Q", "Write it?", p)); }, 1},
      {"okskip skip", IDD_OK_SKIP, IDC_DLG_SKIP, [&] { return int(askOkSkip("Q", "m", p)); }, 0},
      {"okskip esc", IDD_OK_SKIP, 0, [&] { return int(askOkSkip("Q", "m", p)); }, 0},
      {"ync yes", IDD_YES_NO_CANCEL, IDC_DLG_CONTINUE, [&] { return askYesNoCancel(3201, "Q", "Save?", p, 120); }, 0},
      {"ync no", IDD_YES_NO_CANCEL, IDC_DLG_SKIP_DEVICE, [&] { return askYesNoCancel(3201, "Q", "m", p, 120); }, 1},
      {"ync cancel", IDD_YES_NO_CANCEL, IDC_DLG_CANCEL, [&] { return askYesNoCancel(3201, "Q", "m", p, 120); }, 2},
      {"ync esc", IDD_YES_NO_CANCEL, 0, [&] { return askYesNoCancel(3201, "Q", "m", p, 120); }, 2},
      {"yesskip yes", IDD_YES_SKIP, IDC_DLG_YS_YES, [&] { return askYesSkip("Q", "Replace?", p); }, 0},
      {"yesskip all", IDD_YES_SKIP, IDC_DLG_YS_YES_ALL, [&] { return askYesSkip("Q", "m", p); }, 1},
      {"yesskip skip", IDD_YES_SKIP, IDC_DLG_SKIP, [&] { return askYesSkip("Q", "m", p); }, 2},
      {"yesskip skipall", IDD_YES_SKIP, IDC_DLG_SKIP_ALL, [&] { return askYesSkip("Q", "m", p); }, 3},
      {"yesskip esc", IDD_YES_SKIP, 0, [&] { return askYesSkip("Q", "m", p); }, 3},
  };
  p = parent.get();
  for (const Case& c : cases) {
    // The reaction is armed before the question is asked, because ask() returns only after the
    // dialog has been answered. In the other order nothing would be there to press the button.
    if (c.button == 0) {
      escapeWhenShown(c.tpl);
    } else {
      pressWhenShown(c.tpl, c.button);
    }
    EXPECT_EQ(c.ask(), c.expected) << c.name;
    EXPECT_EQ(theFormApp.Count(), 1) << c.name;  // the question is gone
  }
}

TEST_F(CommonDialogs, TextsAndButtonsAreSet) {
  // The checks run inside the callback, while the dialog is open. Each callback ends by pressing a
  // button, since the question below it would otherwise not return.
  whenShown(IDD_OK_CANCEL, [](Form* f) {
    EXPECT_EQ(f->Intl()->Window()->windowTitle(), QStringLiteral("Caption"));
    EXPECT_EQ(textOf(f, IDC_DLG_OK), "Erase");
    EXPECT_EQ(textOf(f, IDC_DLG_MESSAGE), "Erase all?");
    EXPECT_FALSE(static_cast<QLabel*>(widgetOf(f, IDC_DLG_ICON))->pixmap().isNull());
    f->Action(4711);  // a button the dialog does not handle: it stays
    press(f, IDC_DLG_OK);
  });
  EXPECT_TRUE(askOkCancel("Caption", 3201, "Erase all?", parent.get(), 0, "Erase"));
  whenShown(IDD_OK_REBOOT, [](Form* f) {
    EXPECT_EQ(textOf(f, IDC_DLG_OK), "Reboot Device");
    press(f, IDC_DLG_SKIP);
  });
  EXPECT_FALSE(askOkReboot("R", "m", parent.get()));
  whenShown(IDD_ERROR_DIALOG, [](Form* f) {
    EXPECT_EQ(textOf(f, IDC_DLG_ERROR_TEXT), "It broke");
    press(f, 2);
  });
  showErrorDialog("Error", "It broke", parent.get());
}

TEST_F(CommonDialogs, YesToAllFlags) {
  // Both variables are reused through the whole test, so the calls have to write them in both
  // directions. The return value does not tell "yes" from "yes to all": both give 0, and only
  // yesAll differs.
  bool yesAll = false, noAll = true;
  pressWhenShown(IDD_YES_NO_ALL_CANCEL, IDC_DLG_YES_ALL);
  EXPECT_EQ(askYesNoAllCancel(3201, "Q", "Overwrite?", &yesAll, &noAll, parent.get()), 0);
  EXPECT_TRUE(yesAll);
  // yesAll is still true from the question before, so a plain yes has to set it back to false.
  pressWhenShown(IDD_YES_NO_ALL_CANCEL, IDC_DLG_CONTINUE);
  EXPECT_EQ(askYesNoAllCancel(3201, "Q", "m", &yesAll, &noAll, parent.get()), 0);
  EXPECT_FALSE(yesAll);
  pressWhenShown(IDD_YES_NO_ALL_CANCEL, IDC_DLG_NO_ALL);
  EXPECT_EQ(askYesNoAllCancel(3201, "Q", "m", &yesAll, &noAll, parent.get()), 1);
  EXPECT_TRUE(noAll);
  // The same for the other flag: "no" and "no to all" both return 1, and noAll must drop from true
  // to false.
  pressWhenShown(IDD_YES_NO_ALL_CANCEL, IDC_DLG_SKIP_DEVICE);
  EXPECT_EQ(askYesNoAllCancel(3201, "Q", "m", &yesAll, &noAll, parent.get()), 1);
  EXPECT_FALSE(noAll);
  escapeWhenShown(IDD_YES_NO_ALL_CANCEL);
  EXPECT_EQ(askYesNoAllCancel(3201, "Q", "m", &yesAll, &noAll, parent.get()), 2);
}

TEST_F(CommonDialogs, SplashClosesItselfAfterItsTicks) {
  // Declared outside the callback because the timer goes on counting into it after the callback
  // has returned, for as long as the splash is open.
  int ticks = 0;
  whenShown(IDD_OK_CANCEL, [&ticks](Form* f) {
    EXPECT_FALSE(widgetOf(f, IDC_DLG_CANCEL)->isVisible());
    // The timer is a child of the OK button, so Qt deletes it together with the dialog and it
    // cannot fire into ticks after the test has ended.
    auto* t = new QTimer(widgetOf(f, IDC_DLG_OK));
    QObject::connect(t, &QTimer::timeout, [&ticks]() { ++ticks; });
    t->start(50);
  });
  // Closing by itself gives false. Five ticks of the 50 ms timer mean that the splash stayed for
  // roughly a quarter of a second or more.
  EXPECT_FALSE(showSplashSuccess("Done", 3201, "Saved.", parent.get(), 10));
  EXPECT_GE(ticks, 5);  // it waited for its ticks rather than closing at once
  // Here the count of 1000 leaves ample time for the button press to come first, and a press gives
  // true.
  pressWhenShown(IDD_OK_CANCEL, IDC_DLG_OK);
  EXPECT_TRUE(showSplashSuccess("Done", 3201, "Saved.", parent.get(), 1000));
}

TEST_F(CommonDialogs, AskForStringHandsTheTextBackOnlyOnOk) {
  // The buffer goes both ways: "old" must appear in the edit, and the typed text replaces it on
  // OK.
  char buffer[kDlgTextSize] = "old";
  whenShown(IDD_ASK_STRING, [](Form* f) {
    auto* e = static_cast<QLineEdit*>(widgetOf(f, IDC_DLG_EDIT));
    EXPECT_EQ(e->text(), QStringLiteral("old"));
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    EXPECT_EQ(textOf(f, IDC_DLG_PROMPT), "Enter the password");
    e->setText("s3cret");
    press(f, 1);
  });
  EXPECT_TRUE(askForString(parent.get(), "Password", buffer, "Enter the password"));
  EXPECT_STREQ(buffer, "s3cret");
  whenShown(IDD_ASK_STRING, [](Form* f) {
    // The text is changed before Escape, so the form's own copy already differs from the buffer
    // when the dialog is cancelled.
    static_cast<QLineEdit*>(widgetOf(f, IDC_DLG_EDIT))->setText("typed");
    QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape);
  });
  EXPECT_FALSE(askForString(parent.get(), "Password", buffer, "p"));
  EXPECT_STREQ(buffer, "s3cret");  // a cancelled entry never reaches the caller
}

TEST_F(CommonDialogs, PasswordResetKeepsTheDialogOnMismatch) {
  // Starting values that differ from anything typed below, so an unwanted write to either buffer
  // would show.
  char current[kDlgTextSize] = "cur";
  char fresh[kDlgTextSize] = "unchanged";
  bool errorSeen = false;
  whenShown(IDD_PASSWORD_RESET, [&errorSeen](Form* f) {
    static_cast<QLineEdit*>(widgetOf(f, IDC_DLG_EDIT))->setText("cur2");
    static_cast<QLineEdit*>(widgetOf(f, IDC_DLG_EDIT_NEW))->setText("abc");
    static_cast<QLineEdit*>(widgetOf(f, IDC_DLG_EDIT_AGAIN))->setText("abd");
    // Armed before OK is pressed, because the mismatch opens the error dialog from inside that
    // press. Pressing first would leave the error dialog with nobody to close it.
    whenShown(IDD_ERROR_DIALOG, [&errorSeen, f](Form* err) {
      errorSeen = textOf(err, IDC_DLG_ERROR_TEXT) == "New passwords entered do not match";
      press(err, 2);
      // The change dialog is still open; now cancel it.
      QTimer::singleShot(0, [f]() { press(f, 2); });
    });
    press(f, 1);
  });
  // The form had taken in "cur2" and "abc", but the final answer was cancel, so neither reaches
  // the buffers.
  EXPECT_FALSE(askPasswordReset(parent.get(), "Change", current, fresh, 0));
  EXPECT_TRUE(errorSeen);
  EXPECT_STREQ(current, "cur");
  EXPECT_STREQ(fresh, "unchanged");
  // The second run leaves the current password as it was prefilled. It must come back as "cur"
  // even though nobody typed in that edit.
  whenShown(IDD_PASSWORD_RESET, [](Form* f) {
    EXPECT_EQ(static_cast<QLineEdit*>(widgetOf(f, IDC_DLG_EDIT))->text(), QStringLiteral("cur"));
    static_cast<QLineEdit*>(widgetOf(f, IDC_DLG_EDIT_NEW))->setText("n3w");
    static_cast<QLineEdit*>(widgetOf(f, IDC_DLG_EDIT_AGAIN))->setText("n3w");
    press(f, 1);
  });
  EXPECT_TRUE(askPasswordReset(parent.get(), "Change", current, fresh, 0));
  EXPECT_STREQ(current, "cur");
  EXPECT_STREQ(fresh, "n3w");
}

// Answers 101008 until its call readyAfter, then its final status.
class FakeRuntime : public FakeControllerRT {
 public:
  // With readyAfter at 3, calls 1 and 2 answer busy and call 3 gives the final status. The value
  // is left alone, as these tests look only at the status, the count and the block asked for.
  RTStatus DevGetV(DefCord block, float&) override {
    seen = block;
    ++calls;
    RTStatus s;
    if (calls < readyAfter)
      s.Set(kRtBusy, "Device data not available");
    else
      s.Set(finalCode, finalText.c_str());
    return s;
  }
  DefCord seen;
  int calls = 0;
  int readyAfter = 3;
  int finalCode = kRtOk;
  std::string finalText;
};

TEST_F(CommonDialogs, WaitForDeviceAnswersReadyOnlyOnSuccess) {
  DefCord device;
  // Deliberately not the block level, so the check for level 4 below proves that the wait changes
  // its own copy before asking, while the address 7 is kept.
  device.level = 3;
  device.deviceAddress = 7;
  FakeRuntime rt;
  whenShown(IDD_WAIT_FOR_DEV, [](Form* f) {
    EXPECT_EQ(f->Intl()->Window()->windowTitle(), QStringLiteral("Waiting For Device"));
    EXPECT_EQ(textOf(f, IDC_DLG_MESSAGE), "Waiting for device(7) to be scanned");
  });
  EXPECT_TRUE(waitForDevice(parent.get(), device, &rt));
  // Two busy answers and one good one: polling went on through the busy ones and stopped at the
  // first final status.
  EXPECT_EQ(rt.calls, 3);
  EXPECT_EQ(rt.seen.level, 4);
  EXPECT_EQ(rt.seen.blockIndex, 0);
  EXPECT_EQ(rt.seen.deviceAddress, 7);

  FakeRuntime missing;
  // Since 1 < 1 is false, the very first call already gives the final status, here a failure.
  missing.readyAfter = 1;
  missing.finalCode = 101005;
  missing.finalText = "Dev address (7) not found";
  std::string shown;
  // This waits for the error dialog, not the waiting one: the failure text is shown once the wait
  // has ended.
  whenShown(IDD_ERROR_DIALOG, [&shown](Form* err) {
    shown = textOf(err, IDC_DLG_ERROR_TEXT);
    press(err, 2);
  });
  EXPECT_FALSE(waitForDevice(parent.get(), device, &missing));
  // A failure other than busy is final, so there must be no second try.
  EXPECT_EQ(missing.calls, 1);
  EXPECT_EQ(shown, "Dev address (7) not found");

  FakeRuntime never;
  // A count the test will not reach, so the device stays busy and only the Cancel button can end
  // the wait. No handler is armed for an error dialog, because a cancelled wait has no failure to
  // show.
  never.readyAfter = 1 << 30;
  pressWhenShown(IDD_WAIT_FOR_DEV, IDC_DLG_CANCEL);
  EXPECT_FALSE(waitForDevice(parent.get(), device, &never));
}

TEST_F(CommonDialogs, StartingUploadIsModelessAndCentredOnThePoint) {
  // The call returns while the notice is still open, so the test can look at it directly without a
  // whenShown callback.
  StartingUploadForm* f = showStartingUpload(parent.get(), "Dev1", 500, 400);
  ASSERT_NE(f, nullptr);
  renderOnce(f);
  EXPECT_EQ(f->Intl()->Window()->windowTitle(), QStringLiteral("Uploading program to Dev1 ..."));
  EXPECT_EQ(textOf(f, IDC_DLG_UPLOAD_TEXT), "Starting upload...");
  EXPECT_EQ(static_cast<QProgressBar*>(widgetOf(f, IDC_DLG_UPLOAD_PROGRESS))->value(), 0);
  // The given point is the middle of the window, with the half size rounded down. A width of 301
  // would put the left edge at 500 - 150 = 350.
  EXPECT_EQ(f->ItemLeft(0), 500 - f->ItemWidth(0) / 2);
  EXPECT_EQ(f->ItemTop(0), 400 - f->ItemHeight(0) / 2);
  EXPECT_EQ(theFormApp.Count(), 2);
  // The caller ends the notice by deleting it, and the count falling from 2 to 1 shows that it was
  // also taken off the list of forms.
  delete f;
  EXPECT_EQ(theFormApp.Count(), 1);
}

// Placement is checked right after it is done: the window system may nudge
// a shown window later.
TEST_F(CommonDialogs, Placement) {
  Form* p = parent.get();
  p->MoveTo(100, 80);
  // Read after the move, since the expected positions below are worked out from these numbers.
  int pl = p->ItemLeft(0), pt = p->ItemTop(0), pw = p->ItemWidth(0), ph = p->ItemHeight(0);
  int answer = 0;
  // Centred on the parent, without bounds.
  AnswerForm wide(IDD_OK_SKIP, p, &answer, {});
  int fw = wide.ItemWidth(0), fh = wide.ItemHeight(0);
  // The checks on a form wider than its parent mean nothing unless this holds, so the test stops
  // here if it does not.
  ASSERT_GT(fw, pw);
  centerOnParent(p, &wide);
  // For example, a parent at 100 with width 200 and a form 300 wide give 100 + 100 - 150 = 50,
  // which is left of the parent and is not corrected.
  EXPECT_EQ(wide.ItemLeft(0), pl + pw / 2 - fw / 2);
  EXPECT_EQ(wide.ItemTop(0), pt + ph / 2 - fh / 2);
  // A form wider than its parent: its right edge on the parent's right edge,
  // its left edge then left of the parent.
  centerFormOver(p, &wide, 0);
  // The limit at the right edge wins over the 10 pixel inset at the left. With the same numbers
  // the left edge becomes 100 + 200 - 300 = 0.
  EXPECT_EQ(wide.ItemLeft(0) + fw, pl + pw);
  EXPECT_LT(wide.ItemLeft(0), pl);
  // The inner max keeps the form 10 pixels below the parent's top, and the outer min, applied
  // last, keeps its bottom edge within the parent.
  EXPECT_EQ(wide.ItemTop(0), std::min(std::max(pt + 10, pt + ph / 2 - fh / 2), pt + ph - fh));
  // A small form over a control: centred on the control, at least 10 pixels
  // inside the parent's left and top edges.
  registerDialogTemplate(161, [] {
    platform::DialogTemplate t;
    t.cx = 20;
    t.cy = 10;
    t.style = platform::ui::kWsPopup | platform::ui::kWsVisible;
    return t;
  }());
  AnswerForm small(161, p, &answer, {});
  int sw = small.ItemWidth(0), sh = small.ItemHeight(0);
  // The button's position is relative to the parent, which is why pl and pt are added to the
  // centre in the checks below.
  int tx = p->ItemLeft(kParentButton) + p->ItemWidth(kParentButton) / 2;
  int ty = p->ItemTop(kParentButton) + p->ItemHeight(kParentButton) / 2;
  centerFormOver(p, &small, kParentButton);
  // With pl 100, pw 200, tx 20 and sw 40 the centred left edge is 100 + 20 - 20 = 100. The inset
  // raises it to 110, and the right limit of 260 does not matter.
  EXPECT_EQ(small.ItemLeft(0), std::min(std::max(pl + 10, pl + tx - sw / 2), pl + pw - sw));
  EXPECT_EQ(small.ItemTop(0), std::min(std::max(pt + 10, pt + ty - sh / 2), pt + ph - sh));
  // Item 0 stands for the parent as a whole. The small form fits well inside it, so plain centring
  // is expected with neither limit at work.
  centerFormOver(p, &small, 0);
  EXPECT_EQ(small.ItemLeft(0), pl + pw / 2 - sw / 2);
  // The error dialog is placed over its parent too.
  whenShown(IDD_ERROR_DIALOG, [](Form* f) { press(f, 2); });
  showErrorDialog("E", "wide", p);
}

}  // namespace
