// One form with every control kind of the list and table wrappers, filled
// and saved as a picture for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "forms_src/form_scrlsect.h"
#include "forms_src/tests/recording_form.h"
#include "forms_src/treecontrol.h"

using namespace formtest;

namespace {

constexpr int kShotTpl = 181;
constexpr int kShotPage = 182;

// The edit 9011 and the combo 9012 are the row templates of the scroll section 9010; the test
// reaches their copies through an id made of row and template id.
platform::DialogTemplate shotTemplate() {
  platform::DialogTemplate t;
  t.cx = 470;
  t.cy = 300;
  t.style = kWsPopup | kWsCaption | kWsSysMenu | kWsVisible;
  t.caption = "Control kinds";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls = {
      {"ToolbarWindow32", "", 9000, kVis, 0, 0, 0, 470, 16},
      {"BUTTON", "Points", 9010, kVis | kBsGroupBox, 0, 5, 20, 180, 120},
      {"EDIT", "", 9011, kVis, 0, 10, 50, 70, 12},
      {"COMBOBOX", "", 9012, kVis | kCbsDropDownList, 0, 90, 50, 60, 60},
      {"SysListView32", "", 9020, kVis, 0, 190, 20, 140, 80},
      {"SysTreeView32", "", 9030, kVis, 0, 335, 20, 130, 120},
      {"LISTBOX", "", 9040, kVis, 0, 190, 105, 65, 40},
      {"COMBOBOX", "", 9041, kVis | kCbsDropDown, 0, 260, 105, 70, 60},
      {"customprogress", "", 9050, kVis, 0, 5, 145, 180, 10},
      {"SysTabControl32", "", 9060, kVis, 0, 5, 160, 180, 80},
      {"BUTTON", "Log", 9070, kVis | kBsGroupBox, 0, 190, 150, 275, 90},
      {"EDIT", "", 9071, kVis | kEsMultiLine, 0, 195, 162, 250, 70},
      {"SCROLLBAR", "", 9072, kVis | kSbsVert, 0, 450, 162, 10, 70},
  };
  return t;
}

platform::DialogTemplate pageTemplate() {
  platform::DialogTemplate t;
  t.cx = 100;
  t.cy = 40;
  t.style = kWsChild | kWsVisible;
  t.fontName = "MS Shell Dlg";
  t.controls = {{"STATIC", "Settings of the first page", 9100, kVis, 0, 5, 5, 150, 10},
                {"BUTTON", "Enabled", 9101, kVis | kBsAutoCheckBox, 0, 5, 20, 80, 10}};
  return t;
}

const char* const kUnits[] = {"degC", "%", "Pa", nullptr};
const char* const kModes[] = {"Auto", "Manual", nullptr};
// Six groups of three numbers, each closed by -1, and a 0 that ends the set.
const int kPush[] = {1, 6, 500, -1, 1, 7, 501, -1, 1, 8, 502, -1, 2, 0, 503, -1, 3, 1, 504, -1, 3, 2, 505, -1, 0};
const int* const kSets[] = {kPush, nullptr};
const ToolBarItemDef kBarDef(9000, 0, 15, nullptr, kSets, 0);
const ScrlSectDef kSectDef(9010, "Point\tUnit", 0);
const ComboItemDef kUnitDef(9012, kUnits, 0);
const ListItemDef kListDef(9020, "Device\tAddress", 0, nullptr, nullptr, nullptr, 0);
const ListBoxItemDef kBoxDef(9040, kModes, 0);
const ProgressItemDef kProgressDef(9050, 0, 100, 1, 0);
// One page for two tabs: the list ends after the page of "General", so "Alarms" has none.
const int kPages[] = {kShotPage, 0};
const TabItemDef kTabDef(9060, "General\tAlarms", kPages, 0);
const MultiLineGroupDef kGroupDef(9070, 0, 0);
// The tree 9030 and the combo 9041 have no definition; what they show comes from the calls in the
// test.
const ItemDef* const kKindDefs[] = {&kBarDef,      &kSectDef, &kUnitDef, &kListDef, &kBoxDef,
                                &kProgressDef, &kTabDef,  &kGroupDef, nullptr};

}  // namespace

// The checks cover little more than that the section exists and the picture could be saved;
// whether the controls look right is for the viewer to judge.
TEST(ControlKindsShot, FormWithEveryKind) {
  ensureApplication();
  registerTemplates();
  registerDialogTemplate(kShotTpl, shotTemplate());
  registerDialogTemplate(kShotPage, pageTemplate());
  {
    RecordingForm f(kShotTpl, kKindDefs);
    auto* s = dynamic_cast<ScrollSection*>(f.GetScrollInfo(9010));
    ASSERT_NE(s, nullptr);
    f.SetNum(9010, 12, -10);
    // The row count is taken from the section itself, so the loop fills exactly the rows that
    // exist.
    for (int j = 0; j < s->GetRowCount(); ++j) {
      f.SetText(formItemId(j, 9011), ("Room " + std::to_string(j + 1)).c_str());
      // Cycles through the three units: rows 0, 1, 2 and 3 select degC, %, Pa and degC again.
      f.Select(formItemId(j, 9012), j % 3);
    }
    f.SetNum(9010, 1, -11);
    // Row -2 adds an entry, and the tab splits it over the columns "Device" and "Address".
    for (const char* row : {"Boiler\t1", "Chiller\t2", "AHU-1\t7", "Pump\t12"}) f.SetText(9020, row, -2);
    f.Select(9020, 2);
    f.SetNum(9030, 0, -20);
    for (const char* t : {"Controller", "Comms", "Pages"}) f.SetText(9030, t, -2);
    f.SetNum(9030, 1, -22);
    for (const char* t : {"RS-485", "Gateway"}) f.SetText(9030, t, -2);
    // Query returns an untyped pointer, so this cast holds only because 9030 is a tree control.
    auto* tree = static_cast<TreeControl*>(f.Query(9030, nullptr));
    TreeLoc p;
    p.Push(1);
    tree->ExpandItem(p);
    f.Select(9040, 1);
    f.SetText(9041, "typed", -1);
    // 62 lies within the range 0 to 100 that the definition gives the bar.
    f.SetReal(9050, 62);
    f.SetText(9071, "Scan started", -1);
    f.SetText(9071, "Device 7 answered", -2);
    f.SetText(9071, "Device 12 timed out", -2);
    QImage shot = f.window()->grab().toImage();
    // The picture lands in the working directory under a fixed name, so each run replaces the
    // previous one.
    std::filesystem::path png = std::filesystem::current_path() / "control_kinds_form.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(png.string())));
    f.Close();
  }
  // The form has left its scope by now. There is no fixture to tidy up, so deletions still queued
  // are carried out here, before another test starts.
  theFormApp.PurgeDeleted();
  flushDeferredDeletes();
}
