// The two password forms: masked edits, the copy-back rules whatever the
// answer, and nothing left in the edits once the forms are gone.
#include <QLineEdit>
#include <cstring>

#include "devdlgs_fixture.h"
#include "testing/fakes/logcapture.h"

using namespace devdlgstest;

namespace {

using PasswordForms = DevDialogs;

bool masked(Form* f, int id) {
  auto* e = qobject_cast<QLineEdit*>(widgetOf(f, id));
  return e != nullptr && e->echoMode() == QLineEdit::Password;
}

}  // namespace

// The previous password as edited and the new one come back in any case,
// cut to 15 characters; only "Cancel" answers false.
TEST_F(PasswordForms, SetPasswordCopiesBackWhateverTheAnswer) {
  const struct {
    bool showOption;
    bool tick;
    int button;  // 1 "Set New Password", 2 "Cancel"
    bool answer;
  } cases[] = {{true, true, 1, true}, {false, false, 1, true}, {true, false, 2, false}};
  LogCapture log;
  for (const auto& c : cases) {
    char previous[16] = "Old1";
    char fresh[16] = "stale";
    bool useDefined = !c.tick;
    std::string preset;
    bool optionShown = !c.showOption, maskedBoth = false;
    std::vector<std::string> lastTexts(2, "unset");
    whenShown(IDD_SET_PASSWORD, [&](Form* f) {
      preset = textOf(f, IDC_PWD_PREVIOUS);
      optionShown = !widgetOf(f, IDC_PWD_USE_DEFINED)->isHidden();
      maskedBoth = masked(f, IDC_PWD_PREVIOUS) && masked(f, IDC_PWD_NEW);
      if (c.showOption) renderAs(f, "dialog_259");
      typeInto(f, IDC_PWD_PREVIOUS, "Old2");
      typeInto(f, IDC_PWD_NEW, "ANewPasswordLongerThan15");
      if (c.tick) press(f, IDC_PWD_USE_DEFINED);
      // What each edit holds when the form goes.
      int i = 0;
      for (int id : {IDC_PWD_PREVIOUS, IDC_PWD_NEW}) {
        auto* e = qobject_cast<QLineEdit*>(widgetOf(f, id));
        QObject::connect(e, &QLineEdit::textChanged, [&lastTexts, i](const QString& t) { lastTexts[i] = t.toStdString(); });
        ++i;
      }
      press(f, c.button);
    });
    EXPECT_EQ(runSetPassword(parent.get(), previous, fresh, &useDefined, c.showOption), c.answer);
    EXPECT_EQ(preset, "Old1");
    EXPECT_EQ(optionShown, c.showOption);
    EXPECT_TRUE(maskedBoth);
    EXPECT_STREQ(previous, "Old2");
    EXPECT_STREQ(fresh, "ANewPasswordLon");
    EXPECT_EQ(useDefined, c.tick);
    EXPECT_FALSE(log->Contains("Old2"));
    EXPECT_FALSE(log->Contains("ANewPassword"));
    EXPECT_EQ(lastTexts, (std::vector<std::string>{"", ""})) << "the edits are emptied when the form goes";
  }
}

TEST_F(PasswordForms, SetPasswordTakesAnEmptyNewPassword) {
  char previous[16] = "Old1";
  char fresh[16] = "stale";
  bool useDefined = true;
  pressWhenShown(IDD_SET_PASSWORD, 1);
  EXPECT_TRUE(runSetPassword(parent.get(), previous, fresh, &useDefined, false));
  EXPECT_STREQ(previous, "Old1");
  EXPECT_STREQ(fresh, "");
  EXPECT_FALSE(useDefined);
}

// "Ok" answers true; "Cancel" and Escape false, and the typed text comes
// back either way.
TEST_F(PasswordForms, GetPasswordHandsBackTheTypedTextOnCancelToo) {
  const struct {
    int button;  // 0: Escape
    bool answer;
  } cases[] = {{IDC_PWD_OK, true}, {2, false}, {0, false}};
  for (const auto& c : cases) {
    char password[16] = "given";
    std::string preset;
    bool isMasked = false;
    std::string lastText = "unset";
    whenShown(IDD_GET_PASSWORD, [&](Form* f) {
      preset = textOf(f, IDC_PWD_TEXT);
      QObject::connect(qobject_cast<QLineEdit*>(widgetOf(f, IDC_PWD_TEXT)), &QLineEdit::textChanged,
                       [&lastText](const QString& t) { lastText = t.toStdString(); });
      isMasked = masked(f, IDC_PWD_TEXT);
      typeInto(f, IDC_PWD_TEXT, "Typed-0123456789");
      renderAs(f, "dialog_549");
      if (c.button == 0) {
        QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape);
      } else {
        press(f, c.button);
      }
    });
    EXPECT_EQ(runGetPassword(parent.get(), password), c.answer) << c.button;
    EXPECT_EQ(preset, "given");
    EXPECT_TRUE(isMasked);
    EXPECT_STREQ(password, "Typed-012345678") << c.button;
    EXPECT_EQ(lastText, "") << "the edit is emptied when the form goes";
  }
}
