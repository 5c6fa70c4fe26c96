// Radio button groups: the group style in template order splits a dialog's
// radio buttons; without it on any radio button they form one group.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include "platform/ui/uiradiogroups.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

using namespace platform;
using namespace platform::ui;

namespace {

constexpr uint32_t kVis = kWsChild | kWsVisible;
constexpr uint32_t kRadio = kVis | kWsTabStop | kBsAutoRadioButton;
enum { kModbus = 2001, kController = 2002, kLabel = 2003, kInt16 = 2004, kFloat32 = 2005 };

// Two groups stacked one above the other, a label starting the second.
DialogTemplate twoGroups(bool groupStyle) {
  uint32_t g = groupStyle ? kWsGroup : 0;
  DialogTemplate t;
  t.cx = 120;
  t.cy = 90;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls = {
      {"BUTTON", "Modbus", kModbus, kRadio | g, 0, 10, 10, 60, 10},
      {"Button", "Controller", kController, kRadio, 0, 10, 22, 60, 10},
      {"STATIC", "Format", kLabel, kVis | kWsGroup, 0, 10, 36, 60, 8},
      {"BUTTON", "Int16", kInt16, kRadio | g, 0, 10, 48, 60, 10},
      {"BUTTON", "Float32", kFloat32, kRadio, 0, 10, 60, 60, 10},
  };
  return t;
}

// Radio buttons as the forms framework makes them, reporting their clicks.
QWidget* radioMaker(UiControl& c, const DialogControl& d, QWidget* parent, QRect&) {
  if (!isRadioControl(c)) return nullptr;
  auto* b = new QRadioButton(QString::fromLatin1(d.text.c_str()), parent);
  UiControl* control = &c;
  QObject::connect(b, &QAbstractButton::clicked, c.window,
                   [control]() { control->window->report(*control, Notice::Clicked); });
  return b;
}

struct Clicks : UiWindowHandler {
  std::vector<int> ids;
  void uiInitDialog(UiWindow&) override {}
  void uiCommand(UiControl& c, Notice) override { ids.push_back(c.id); }
  void uiMenuCommand(int) override {}
  void uiScroll(UiControl&, ScrollRequest, int) override {}
  void uiFocus(UiControl&, bool) override {}
  void uiTimer() override {}
  void uiUserMessage(intptr_t, intptr_t) override {}
  void uiResized(int, int) override {}
  bool uiDialogKey(DialogKey, UiControl*) override { return false; }
  void uiCloseRequest() override {}
  void uiDestroyed() override {}
};

class RadioGroups : public ::testing::Test {
 protected:
  void open(bool groupStyle) {
    setControlMaker(&radioMaker);
    w = UiWindow::create(twoGroups(groupStyle), nullptr, nullptr, &clicks);
    setControlMaker(nullptr);
  }
  void TearDown() override { delete w; }
  QRadioButton* radio(int id) { return qobject_cast<QRadioButton*>(w->control(id)->widget); }
  void click(int id) { QTest::mouseClick(radio(id), Qt::LeftButton, {}, QPoint(5, radio(id)->height() / 2)); }
  // The ids of the checked radio buttons, in template order.
  std::vector<int> checked() {
    std::vector<int> out;
    for (int id : {kModbus, kController, kInt16, kFloat32}) {
      if (radio(id)->isChecked()) out.push_back(id);
    }
    return out;
  }
  Clicks clicks;
  UiWindow* w = nullptr;
};

}  // namespace

TEST_F(RadioGroups, AClickUnchecksOnlyItsOwnGroup) {
  open(true);
  struct Step {
    int click;
    std::vector<int> checked;
  };
  const Step steps[] = {
      {kModbus, {kModbus}},
      {kInt16, {kModbus, kInt16}},
      {kController, {kController, kInt16}},
      {kFloat32, {kController, kFloat32}},
      {kFloat32, {kController, kFloat32}},  // the checked one stays checked
  };
  for (const Step& s : steps) {
    click(s.click);
    EXPECT_EQ(checked(), s.checked) << s.click;
  }
  EXPECT_EQ(clicks.ids, (std::vector<int>{kModbus, kInt16, kController, kFloat32, kFloat32}));
}

TEST_F(RadioGroups, ArrowKeysStayInTheGroup) {
  open(true);
  click(kController);
  click(kInt16);
  w->activateWindow();
  QApplication::setActiveWindow(w);
  radio(kController)->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), radio(kController));
  // Down from the group's last button leaves the group below alone.
  QTest::keyClick(radio(kController), Qt::Key_Down);
  EXPECT_NE(QApplication::focusWidget(), radio(kInt16));
  EXPECT_EQ(checked(), (std::vector<int>{kController, kInt16}));
  // Up moves to and checks the group's other button.
  QTest::keyClick(radio(kController), Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), radio(kModbus));
  EXPECT_EQ(checked(), (std::vector<int>{kModbus, kInt16}));
  // Up from the second group's first button stays in the second group.
  radio(kInt16)->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(radio(kInt16), Qt::Key_Up);
  EXPECT_NE(QApplication::focusWidget(), radio(kController));
  EXPECT_EQ(checked(), (std::vector<int>{kModbus, kInt16}));
}

TEST_F(RadioGroups, WithoutTheGroupStyleAllRadiosAreOneGroup) {
  open(false);
  click(kModbus);
  click(kInt16);
  EXPECT_EQ(checked(), (std::vector<int>{kInt16}));
  click(kController);
  EXPECT_EQ(checked(), (std::vector<int>{kController}));
}

TEST_F(RadioGroups, CheckingAloneLeavesTheOthersAsTheyAre) {
  open(true);
  click(kModbus);
  // As a check-range helper does: the others first, then the chosen one.
  setButtonCheckedAlone(radio(kModbus), false);
  setButtonCheckedAlone(radio(kController), true);
  EXPECT_EQ(checked(), (std::vector<int>{kController}));
  setButtonCheckedAlone(radio(kModbus), true);  // no exclusivity: both stay checked
  EXPECT_EQ(checked(), (std::vector<int>{kModbus, kController}));
  setButtonCheckedAlone(radio(kModbus), false);
  setButtonCheckedAlone(radio(kController), false);  // the last checked one can be unchecked
  EXPECT_EQ(checked(), std::vector<int>{});
  // Exclusivity is back for clicks.
  click(kModbus);
  click(kController);
  EXPECT_EQ(checked(), (std::vector<int>{kController}));
}

TEST_F(RadioGroups, ACopyJoinsTheGroupOfItsOriginal) {
  open(true);
  click(kModbus);
  click(kInt16);
  setControlMaker(&radioMaker);
  UiControl* copy = w->cloneControl(*w->control(kFloat32), 2006, "Copy", QRect(100, 100, 60, 16));
  setControlMaker(nullptr);
  ASSERT_NE(copy, nullptr);
  QTest::mouseClick(copy->widget, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(qobject_cast<QRadioButton*>(copy->widget)->isChecked());
  EXPECT_EQ(checked(), (std::vector<int>{kModbus}));
}
