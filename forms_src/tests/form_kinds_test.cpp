// Control kinds: the kind a template control gets from its class and style,
// what the kinds make of a template, and wrappers found by id.
#include <gtest/gtest.h>

#include <QComboBox>

#include "forms_src/form.h"
#include "forms_src/form_item.h"
#include "forms_src/form_kinds.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "forms_src/tests/recording_form.h"

using namespace platform;
using namespace platform::ui;

namespace {

constexpr int kKindsTpl = 950;

// Two statics share an id; a group box frames an edit.
void registerKindsTemplate() {
  DialogTemplate t = formtest::plainTemplate(kKindsTpl);
  t.controls = {
      {"STATIC", "first", 1500, formtest::kVis, 0, 10, 10, 40, 8},
      {"STATIC", "second", 1500, formtest::kVis, 0, 10, 20, 40, 8},
      {"EDIT", "", 1501, formtest::kVis, 0, 60, 10, 40, 12},
      {"BUTTON", "Group", 1502, formtest::kVis | kBsGroupBox, 0, 55, 2, 90, 40},
      {"COMBOBOX", "", 1503, formtest::kVis | kCbsDropDownList, 0, 10, 30, 40, 60},
  };
  registerDialogTemplate(kKindsTpl, t);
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

TEST(ControlKinds, ComboHeightAndGroupBoxHits) {
  registerKindsTemplate();
  Form f(kKindsTpl);
  UiWindow* w = f.Intl()->Window();
  ASSERT_NE(w, nullptr);
  // A combo box's template height includes its list; the closed box does not.
  auto* combo = qobject_cast<QComboBox*>(w->control(1503)->widget);
  ASSERT_NE(combo, nullptr);
  EXPECT_LT(combo->height(), w->unitsToPixelsY(60));
  // The group box is hit only where no control it frames lies.
  QPoint inEdit = w->control(1501)->widget->geometry().center();
  EXPECT_EQ(w->controlAt(inEdit.x(), inEdit.y()), w->control(1501));
  EXPECT_EQ(w->controlAt(w->unitsToPixelsX(100), w->unitsToPixelsY(35)), w->control(1502));
  f.Close();
}

TEST(ControlKinds, EqualIdsAnswerInBindOrder) {
  registerKindsTemplate();
  Form f(kKindsTpl);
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
  EXPECT_EQ(f.Intl()->Wrapper(1599), nullptr);
  EXPECT_NE(f.Intl()->Wrapper(1501), nullptr);
  f.Close();
}
