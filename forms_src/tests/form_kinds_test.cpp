// Control kinds: the kind a template control gets from its class and style,
// and the widgets the kinds make reporting their notices to the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "forms_src/form.h"
#include "forms_src/form_item.h"
#include "forms_src/form_kinds.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

using namespace platform;
using namespace platform::ui;

namespace {

constexpr uint32_t kVis = kWsChild | kWsVisible;

DialogTemplate sampleDialog() {
  DialogTemplate t;
  t.cx = 200;
  t.cy = 100;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Sample";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls = {
      {"BUTTON", "OK", 1, kVis | kBsDefPushButton, 0, 10, 80, 50, 14},
      {"BUTTON", "Check", 1001, kVis | kBsAutoCheckBox, 0, 10, 10, 60, 10},
      {"EDIT", "", 1002, kVis, 0, 10, 30, 80, 12},
      {"COMBOBOX", "", 1003, kVis | kCbsDropDownList, 0, 100, 10, 60, 80},
      {"BUTTON", "Group", 1004, kVis | kBsGroupBox, 0, 5, 5, 190, 90},
  };
  return t;
}

struct Recorder : UiWindowHandler {
  std::vector<std::string> log;
  void uiInitDialog(UiWindow&) override {}
  void uiCommand(UiControl& c, Notice n) override {
    log.push_back("cmd " + std::to_string(c.id) + " " + std::to_string(static_cast<int>(n)));
  }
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

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(ControlKinds, KindFromClassAndStyle) {
  struct Case {
    const char* cls;
    uint32_t style;
    ControlKind kind;
  } cases[] = {
      {"BUTTON", kBsPushButton, ControlKind::PushButton}, {"button", kBsAutoCheckBox, ControlKind::CheckBox},
      {"Button", kBsAutoRadioButton, ControlKind::RadioButton}, {"BUTTON", kBsGroupBox, ControlKind::GroupBox},
      {"STATIC", kSsBitmap, ControlKind::StaticBitmap}, {"STATIC", kSsIcon, ControlKind::StaticIcon},
      {"STATIC", kSsGrayFrame, ControlKind::StaticFrame}, {"static", kSsCenter, ControlKind::Static},
      {"SysTreeView32", 0, ControlKind::TreeView}, {"combobox", kCbsDropDownList, ControlKind::ComboBox},
      {"formcctrl", 0, ControlKind::CustomControl}, {"nosuchclass", 0, ControlKind::Plain},
      {"RichEdit20A", 0, ControlKind::RichEdit}, {"frame", 0, ControlKind::Plain},
  };
  for (const Case& c : cases) EXPECT_EQ(controlKindOf(c.cls, c.style), c.kind) << c.cls << " " << c.style;
}

TEST(ControlKinds, WidgetsReportTheirNotices) {
  (void)theFormApp;  // installs the framework's control maker
  Recorder r;
  UiWindow* w = UiWindow::create(sampleDialog(), nullptr, nullptr, &r);
  auto* ok = qobject_cast<QPushButton*>(w->control(1)->widget);
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
  ASSERT_NE(qobject_cast<QCheckBox*>(w->control(1001)->widget), nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(contains(r.log, "cmd 1 0"));
  QTest::mouseClick(w->control(1001)->widget, Qt::LeftButton);
  EXPECT_TRUE(contains(r.log, "cmd 1001 0"));
  auto* edit = qobject_cast<QLineEdit*>(w->control(1002)->widget);
  ASSERT_NE(edit, nullptr);
  edit->setText("x");
  EXPECT_TRUE(contains(r.log, "cmd 1002 3"));
  // A combo box's template height includes its list; the closed box does not.
  auto* combo = qobject_cast<QComboBox*>(w->control(1003)->widget);
  ASSERT_NE(combo, nullptr);
  EXPECT_LT(combo->height(), w->unitsToPixelsY(80));
  // The group box is hit only where no control it frames lies.
  QPoint inEdit = w->control(1002)->widget->geometry().center();
  EXPECT_EQ(w->controlAt(inEdit.x(), inEdit.y()), w->control(1002));
  EXPECT_EQ(w->controlAt(w->unitsToPixelsX(150), w->unitsToPixelsY(60)), w->control(1004));
  delete w;
}

TEST(ControlKinds, EqualIdsAnswerInBindOrder) {
  DialogTemplate t = sampleDialog();
  t.controls = {
      {"STATIC", "first", 1500, kVis, 0, 10, 10, 40, 8},
      {"STATIC", "second", 1500, kVis, 0, 10, 30, 40, 8},
      {"EDIT", "", 1501, kVis, 0, 10, 50, 40, 12},
  };
  registerDialogTemplate(950, t);
  Form f(950);
  UiWindow* w = f.Intl()->Window();
  ASSERT_NE(w, nullptr);
  std::vector<UiControl*> cs = w->controls();
  f.SetText(1500, "set");
  EXPECT_EQ(controlText(*cs[0]), "set");
  EXPECT_EQ(controlText(*cs[1]), "second");
  // The first one gone, the other answers; an id no control has finds nothing.
  f.Intl()->Unbind(f.Intl()->Wrapper(1500));
  f.SetText(1500, "now");
  EXPECT_EQ(controlText(*cs[1]), "now");
  EXPECT_EQ(f.Intl()->Wrapper(1502), nullptr);
  EXPECT_NE(f.Intl()->Wrapper(1501), nullptr);
  f.Close();
}
