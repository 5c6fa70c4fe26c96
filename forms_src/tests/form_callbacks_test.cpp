// Callbacks a form receives from its controls, keys, menu and window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QRadioButton>
#include <QSlider>

#include "forms_src/form_item.h"
#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

// The tests drive real controls and then search the form's log. A line such as "newvalue 1002 '7'
// 1" holds the callback, the control id, the text and a number: the text length for an edit, the
// entry index for a list, -1 for a slider. In "newselect 1004 -1 1" the index comes before the new
// state, and buttons have index -1.
class FormCallbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
  }
  void TearDown() override { closeAll(); }
};

// The null entry ends the list, so the combo box gets three entries.
const char* const kComboStrings[] = {"Red", "Green", "Blue", nullptr};
const char* const kListStrings[] = {"North", "South", nullptr};
const EditItemDef kImmediateEdit(1003, EditItemDef::kImmediate, 0);
const ComboItemDef kComboDef(1020, kComboStrings, 0);
const ListBoxItemDef kCbListDef(1021, kListStrings, 0);
const SliderItemDef kSliderDef(1030, SliderItemDef::kLive, 0, 50, 5, 0);
const RadioGrpDef kRadios(1012, 1010, 0);
// Edit 1002 has no definition here, so it shows the default behaviour of reporting on commit, in
// contrast to the immediate edit 1003.
const ItemDef* const kCbMainDefs[] = {&kImmediateEdit, &kComboDef, &kCbListDef, &kSliderDef, &kRadios, nullptr};

// The cast is unchecked; pass a line edit.
std::string text(QWidget* w) { return static_cast<QLineEdit*>(w)->text().toStdString(); }

}  // namespace

TEST_F(FormCallbacks, CompositeIdsAndSpecialIds) {
  // The first number goes into the upper 16 bits: 3 * 65536 + 1005 = 0x000303ED.
  EXPECT_EQ(formItemId(3, 1005), 0x000303ED);
  RecordingForm f(kMainTpl, kCbMainDefs);
  // Id 0 and the template's own id both name the window itself, which is why SetText on id 0 below
  // changes the caption.
  EXPECT_EQ(f.Intl()->Item(0), f.Intl()->Item(kMainTpl));
  EXPECT_NE(f.Intl()->Item(kFormMenuId), nullptr);
  EXPECT_NE(f.Intl()->Item(kFormVScrollId), nullptr);
  EXPECT_NE(f.Intl()->Item(kFormHScrollId), nullptr);
  EXPECT_EQ(f.Intl()->Item(4242), nullptr);
  // Operations on an id no control has do nothing.
  f.SetText(4242, "x");
  EXPECT_EQ(f.ItemWidth(4242), 0);
  f.SetText(0, "New caption");
  EXPECT_EQ(f.window()->windowTitle(), QStringLiteral("New caption"));
}

TEST_F(FormCallbacks, NoValueMarkersShowEmptyText) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  // The cases run in order on the same edit, so a marker that follows 42 or 1.500000 must really
  // clear the old text. SetInt64 takes the low half first: 5 and 1 give 4294967296 + 5 =
  // 4294967301, while 0x80000002 and -1 give -2147483646, which counts as no value.
  struct Case {
    std::function<void()> set;
    std::string shown;
  } cases[] = {
      {[&] { f.SetNum(1002, 42); }, "42"},
      {[&] { f.SetNum(1002, kFormNoInt); }, ""},
      {[&] { f.SetReal(1002, 1.5); }, "1.500000"},
      {[&] { f.SetReal(1002, -1e37); }, ""},
      {[&] { f.SetReal(1002, -1e36); }, ""},
      {[&] { f.SetInt64(1002, 0x80000002u, -1); }, ""},
      {[&] { f.SetInt64(1002, 5, 1); }, "4294967301"},
      {[&] { f.SetTextW(1002, u"caf\u00e9"); }, "caf\xc3\xa9"},
      {[&] { f.SetText(1002, "5 \x80 \x96 x"); }, "5 \xe2\x82\xac \xe2\x80\x93 x"},  // euro sign, en dash
      {[&] { f.SetTextW(1002, u"\u20ac\u2014"); }, "\xe2\x82\xac\xe2\x80\x94"},
  };
  for (auto& c : cases) {
    c.set();
    EXPECT_EQ(static_cast<QLineEdit*>(f.widget(1002))->text().toStdString(), c.shown);
  }
  // Just above the -1e36 marker, so it is shown as a number. Only the beginning is compared, since
  // later digits depend on how the double is rounded.
  f.SetReal(1002, -9.9e35);
  EXPECT_EQ(text(f.widget(1002)).rfind("-99", 0), 0u);
  f.SetTextW(1002, u"\u20b9");  // not an 8-bit text: nothing changes
  EXPECT_EQ(text(f.widget(1002)).rfind("-99", 0), 0u);
}

// The focused edit uses up Enter here, so OK (command 1) is not run and the form stays listed.
TEST_F(FormCallbacks, EnterCommitsTheFocusedEditAndDoesNotPressOk) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  focusControl(f, 1002);
  QTest::keyClicks(f.widget(1002), "12ab");
  EXPECT_FALSE(f.has("newvalue 1002 '12ab' 4"));  // nothing until committed
  QTest::keyClick(f.widget(1002), Qt::Key_Return);
  EXPECT_TRUE(f.has("newvalue 1002 '12ab' 4"));
  EXPECT_FALSE(f.has("Action 1"));
  EXPECT_TRUE(theFormApp.Contains(f.Intl()));
}

TEST_F(FormCallbacks, EnterPressesAnotherDefaultButtonAfterTheEditHandedOverItsText) {
  RecordingForm f(kApplyDefTpl);
  focusControl(f, 1002);
  QTest::keyClicks(f.widget(1002), "12ab");
  QTest::keyClick(f.widget(1002), Qt::Key_Return);
  // Both searches return positions in the same log, so comparing them proves that the value
  // arrived before the button's action. The handler can therefore rely on the new text.
  auto value = std::find(f.log.begin(), f.log.end(), "newvalue 1002 '12ab' 4");
  auto action = std::find(f.log.begin(), f.log.end(), "Action 1005");
  ASSERT_NE(value, f.log.end());
  ASSERT_NE(action, f.log.end());
  EXPECT_LT(value, action);
}

TEST_F(FormCallbacks, EnterOnAFocusedButtonPressesIt) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  // Enter goes by focus: on a button it runs that button's command, where an edit of the same
  // template would just commit.
  focusControl(f, 1005);
  QTest::keyClick(f.widget(1005), Qt::Key_Return);
  EXPECT_TRUE(f.has("Action 1005"));
}

// A refused value stays pending. Leaving the edit offers '7' once, and Enter offers it again
// without further typing, making two. Once accepted it is no longer pending, so leaving again
// keeps the count at two.
TEST_F(FormCallbacks, LeavingAnEditCommitsAndARefusedValueIsOfferedAgain) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  f.acceptValues = false;
  focusControl(f, 1002);
  QTest::keyClicks(f.widget(1002), "7");
  focusControl(f, 1005);
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "newvalue 1002 '7' 1"), 1);
  f.acceptValues = true;
  focusControl(f, 1002);
  QTest::keyClick(f.widget(1002), Qt::Key_Return);
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "newvalue 1002 '7' 1"), 2);
  focusControl(f, 1005);
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "newvalue 1002 '7' 1"), 2);
}

TEST_F(FormCallbacks, ImmediateEditReportsEveryChangeAndSetText) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  QTest::keyClicks(f.widget(1003), "ab");
  EXPECT_TRUE(f.has("newvalue 1003 'a' 1"));
  EXPECT_TRUE(f.has("newvalue 1003 'ab' 2"));
  // An immediate edit also reports text set by the program, so a handler that calls SetText on its
  // own control is called again.
  f.SetText(1003, "set");
  EXPECT_TRUE(f.has("newvalue 1003 'set' 3"));
}

TEST_F(FormCallbacks, EscapeAndCloseBoxBecomeCancel) {
  RecordingForm owner(kPlainTpl);  // a dialog of a main window
  RecordingForm f(kMainTpl, kCbMainDefs, &owner, true);
  // Returning true marks the command as handled and suppresses the default close. Clearing
  // onAction later brings the default back, and then Escape takes the form out of theFormApp while
  // the object and its log remain readable.
  f.onAction = [](int) { return true; };  // keep the form open
  QTest::keyClick(f.widget(1002), Qt::Key_Escape);
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "Action 2"), 1);
  f.window()->close();
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "Action 2"), 2);
  f.onAction = nullptr;
  QTest::keyClick(f.widget(1002), Qt::Key_Escape);  // the default Action(2) closes
  EXPECT_TRUE(f.has("closing"));
  EXPECT_FALSE(theFormApp.Contains(f.Intl()));
}

// Command 2 needs something that can take it, a Cancel button or a menu. The plain form has
// neither, so even its close box leaves it visible; the second form has just the menu, and that is
// enough.
TEST_F(FormCallbacks, WithoutCancelOrMenuEscapeAndCloseBoxDoNothing) {
  RecordingForm plain(kPlainTpl);
  QTest::keyClick(plain.widget(1002), Qt::Key_Escape);
  plain.window()->close();
  EXPECT_FALSE(plain.has("Action 2"));
  EXPECT_TRUE(theFormApp.Contains(plain.Intl()));
  EXPECT_TRUE(plain.window()->isVisible());

  RecordingForm withMenu(kMenuOnlyTpl, nullptr, &plain, true);  // a menu takes id 2 as a command
  withMenu.onAction = [](int) { return true; };
  QTest::keyClick(withMenu.widget(1002), Qt::Key_Escape);
  EXPECT_TRUE(withMenu.has("Action 2"));
}

TEST_F(FormCallbacks, MenuCommandCommitsPendingEditFirst) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  f.onAction = [](int) { return true; };
  focusControl(f, 1002);
  QTest::keyClicks(f.widget(1002), "9");
  // Triggering the action does not move the focus, so the edit is committed by the command's own
  // handling and not by a focus change. The handler thus sees '9' already delivered.
  f.window()->menuAction(40013)->trigger();
  auto nv = std::find(f.log.begin(), f.log.end(), "newvalue 1002 '9' 1");
  auto act = std::find(f.log.begin(), f.log.end(), "Action 40013");
  ASSERT_NE(nv, f.log.end());
  ASSERT_NE(act, f.log.end());
  EXPECT_LT(nv, act);
  // Menu items through id -1.
  f.Enable(kFormMenuId, false, 40014);
  EXPECT_FALSE(f.window()->menuAction(40014)->isEnabled());
  f.SetText(kFormMenuId, "Quit", 40014);
  EXPECT_EQ(f.window()->menuAction(40014)->text(), QStringLiteral("Quit"));
  // Changing an item's text must not enable it again.
  EXPECT_FALSE(f.window()->menuAction(40014)->isEnabled());
  f.Delete(kFormMenuId, 40014);
  EXPECT_EQ(f.window()->menuAction(40014), nullptr);
}

TEST_F(FormCallbacks, ButtonsListsAndSliders) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  QTest::mouseClick(f.widget(1005), Qt::LeftButton);
  EXPECT_TRUE(f.has("Action 1005"));
  // Clicks near the left edge to hit the box itself; the default point, the widget's centre, may
  // lie beyond the label.
  QPoint box(6, f.widget(1004)->height() / 2);
  QTest::mouseClick(f.widget(1004), Qt::LeftButton, {}, box);
  EXPECT_TRUE(f.has("newselect 1004 -1 1"));
  QTest::mouseClick(f.widget(1004), Qt::LeftButton, {}, box);
  EXPECT_TRUE(f.has("newselect 1004 -1 0"));
  QTest::mouseClick(f.widget(1011), Qt::LeftButton, {}, QPoint(6, f.widget(1011)->height() / 2));
  EXPECT_TRUE(f.has("newselect 1011 -1 1"));
  f.SetNum(1012, 1);  // checks 1012 and unchecks the rest of its group, silently
  EXPECT_TRUE(static_cast<QRadioButton*>(f.widget(1012))->isChecked());
  EXPECT_FALSE(static_cast<QRadioButton*>(f.widget(1011))->isChecked());
  EXPECT_FALSE(f.has("newselect 1012 -1 1"));

  auto* combo = static_cast<QComboBox*>(f.widget(1020));
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentIndex(), 0);
  combo->setCurrentIndex(2);
  // Setting the index from code does not emit activated, which Qt reserves for a user's choice, so
  // the test emits it.
  Q_EMIT combo->activated(2);
  // Selection is reported before value, so newselect handlers run while newvalue is still to come.
  auto sel = std::find(f.log.begin(), f.log.end(), "newselect 1020 2 1");
  auto val = std::find(f.log.begin(), f.log.end(), "newvalue 1020 'Blue' 2");
  ASSERT_NE(sel, f.log.end());
  ASSERT_NE(val, f.log.end());
  EXPECT_LT(sel, val);
  // Index -1 on this combo box selects by text; "Nope" matches no entry and leaves nothing
  // selected. The list box below treats the same call as an append.
  f.SetText(1020, "Nope", -1);
  EXPECT_EQ(combo->currentIndex(), -1);

  auto* list = static_cast<QListWidget*>(f.widget(1021));
  list->setCurrentRow(1);
  EXPECT_TRUE(f.has("newselect 1021 1 1"));
  EXPECT_TRUE(f.has("newvalue 1021 'South' 1"));
  f.SetText(1021, "East", -1);  // a list box appends
  EXPECT_EQ(list->count(), 3);
  // Index -3 empties the list, here from three entries to none.
  f.Delete(1021, -3);
  EXPECT_EQ(list->count(), 0);

  auto* slider = static_cast<QSlider*>(f.widget(1030));
  EXPECT_EQ(slider->maximum(), 50);
  // One single step takes the slider from 0 to 1, and the live slider reports it at once.
  slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_TRUE(f.has("newvalue 1030 '1' -1"));
}

TEST_F(FormCallbacks, TimerTicksAlsoWhileHidden) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  f.Hide();
  // Ticks may already have been counted, so the test waits for two more rather than for a fixed
  // total.
  int before = f.ticks;
  EXPECT_TRUE(waitFor([&] { return f.ticks >= before + 2; }));
  EXPECT_TRUE(theFormApp.Contains(f.Intl()));
}

TEST_F(FormCallbacks, UserMessageFromAWorkerArrivesOnTheMainThread) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  std::thread worker([&f]() {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.PostUserMsg(i, 100 + i));
  });
  // The worker uses f by reference and must end before f does. Waiting for the last message and
  // then checking the first relies on delivery in posting order.
  worker.join();
  EXPECT_TRUE(waitFor([&] { return f.has("usermsg 2 102"); }));
  EXPECT_TRUE(f.has("usermsg 0 100"));
  EXPECT_EQ(f.userThread, std::this_thread::get_id());
}

TEST_F(FormCallbacks, FocusIsReported) {
  RecordingForm f(kMainTpl, kCbMainDefs);
  f.recordFocus = true;
  focusControl(f, 1002);
  // Moving to 1005 gives 1002 its loss report, state 0, and 1005 its gain, state 1; their order is
  // not checked.
  focusControl(f, 1005);
  EXPECT_TRUE(f.has("focus 1002 1"));
  EXPECT_TRUE(f.has("focus 1002 0"));
  EXPECT_TRUE(f.has("focus 1005 1"));
}

TEST_F(FormCallbacks, BindingTakesTheFirstMatchingDefinition) {
  // Control 1012 falls within the group 1010 to 1013 and also has its own definition. The group
  // stands first in the list, so its option wins over 9; swapping the two entries would change the
  // binding.
  const RadioGrpDef radios(1010, 1013, kOptFollowRight);
  const AnyItemDef single(1012, 9);
  const AnyItemDef comboAnchor(1020, kOptGrowWidth);
  const ItemDef* const defs[] = {&radios, &single, &comboAnchor, nullptr};
  RecordingForm f(kMainTpl, defs);
  EXPECT_EQ(f.Intl()->Wrapper(1012)->Option(), kOptFollowRight);
  EXPECT_EQ(f.Intl()->Wrapper(1002)->Option(), 0);
  auto* combo = static_cast<QComboBox*>(f.widget(1020));
  EXPECT_EQ(combo->count(), 0);  // a definition of another kind gives no entries
  EXPECT_EQ(combo->currentIndex(), -1);
  QRect before = combo->geometry();
  QRect radio = f.widget(1012)->geometry();
  // Widening the window by 25 moves just the right edge of the combo box, which grows, while the
  // radio button keeps its size and shifts by 25.
  f.window()->resize(f.window()->width() + 25, f.window()->height());
  EXPECT_EQ(combo->geometry(), before.adjusted(0, 0, 25, 0));
  EXPECT_EQ(f.widget(1012)->geometry(), radio.translated(25, 0));
}
