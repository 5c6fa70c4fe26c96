/*
 * Reduces a control's window class and style to one ControlKind and dispatches on it twice:
 * makeControlWidget makes the Qt widget, and newFrmItem later makes the wrapper that drives it.
 * Both go through controlKindOf, so widget and wrapper match as long as the control keeps the
 * class name and style it was made from. The wrapper's choice also looks at the item definition,
 * which the widget's does not. A new kind needs a case in both switches, or it falls back to a
 * plain widget with the base wrapper.
 */
#include "forms_src/form_kinds.h"

#include <strings.h>

#include "forms_src/form_buttons.h"
#include "forms_src/form_cctrl.h"
#include "forms_src/form_customprogress.h"
#include "forms_src/form_dates.h"
#include "forms_src/form_edit.h"
#include "forms_src/form_lists.h"
#include "forms_src/form_listview.h"
#include "forms_src/form_mlgroup.h"
#include "forms_src/form_pictures.h"
#include "forms_src/form_ranges.h"
#include "forms_src/form_scrlsect.h"
#include "forms_src/form_tab.h"
#include "forms_src/form_toolbar.h"
#include "forms_src/form_tree.h"
#include "forms_src/itemdef.h"
#include "platform/ui/uistyles.h"

using platform::DialogControl;
using platform::ui::UiControl;

namespace {

// The low four bits hold the button type as one number, so they are masked out and compared whole;
// testing single bits would mix types up. A style word such as 0x50010000 | kBsAutoCheckBox loses
// its window bits in the mask and gives CheckBox. Types not listed become push buttons.
ControlKind buttonKind(uint32_t style) {
  using namespace platform::ui;
  switch (style & 0xF) {
    case kBsCheckBox:
    case kBsAutoCheckBox:
    case kBs3State:
    case kBsAuto3State:
      return ControlKind::CheckBox;
    case kBsRadioButton:
    case kBsAutoRadioButton:
      return ControlKind::RadioButton;
    case kBsGroupBox:
      return ControlKind::GroupBox;
    default:
      return ControlKind::PushButton;
  }
}

// The type number of a static takes five bits, one more than a button's. Text alignments and types
// not listed end up as Static, which MakeStatic serves.
ControlKind staticKind(uint32_t style) {
  using namespace platform::ui;
  switch (style & 0x1F) {
    case kSsBitmap:
      return ControlKind::StaticBitmap;
    case kSsIcon:
      return ControlKind::StaticIcon;
    case kSsGrayFrame:
      return ControlKind::StaticFrame;
    default:
      return ControlKind::Static;
  }
}

// A control may come without a definition; it then counts as no section.
bool isSection(const ItemDef* def) {
  return def != nullptr && (def->IsKind(kScrlSectDef) || def->IsKind(kScrlSectDef2));
}

}  // namespace

// The class name decides first, and the style matters just for buttons and statics, whose one
// class covers several kinds. An unknown class gives Plain, not an error.
ControlKind controlKindOf(const std::string& className, uint32_t style) {
  switch (controlClassIndex(className)) {
    case kClassButton: return buttonKind(style);
    case kClassStatic: return staticKind(style);
    case kClassEdit: return ControlKind::Edit;
    case kClassRichEdit: return ControlKind::RichEdit;
    case kClassListView: return ControlKind::ListView;
    case kClassDateTime: return ControlKind::DateTime;
    case kClassMonthCal: return ControlKind::MonthCal;
    case kClassComboBox: return ControlKind::ComboBox;
    case kClassListBox: return ControlKind::ListBox;
    case kClassProgress: return ControlKind::Progress;
    case kClassUpDown: return ControlKind::UpDown;
    case kClassTab: return ControlKind::TabControl;
    case kClassToolBar: return ControlKind::ToolBar;
    case kClassTrackBar: return ControlKind::TrackBar;
    case kClassTreeView: return ControlKind::TreeView;
    case kClassScrollBar: return ControlKind::ScrollBar;
    case kClassCctrl: return ControlKind::CustomControl;
    case kClassCustomProgress: return ControlKind::CustomProgress;
    default:
      // The later rich edit class draws as the first one.
      return strcasecmp(className.c_str(), "richedit20a") == 0 ? ControlKind::RichEdit : ControlKind::Plain;
  }
}

// The control record must stay at its address while the widget lives, because the handlers that
// reportNotice connects keep a pointer to it. The place is handed to the combo box alone, whose
// maker may lower its height; for the other kinds it stays as it came in.
QWidget* makeControlWidget(UiControl& c, const DialogControl& d, QWidget* parent, QRect& place) {
  switch (controlKindOf(d.className, d.style)) {
    case ControlKind::PushButton: return FrmPushBtnType::Make(c, d, parent);
    case ControlKind::CheckBox: return FrmCheckBtnType::Make(c, d, parent);
    case ControlKind::RadioButton: return FrmRadioBtnType::Make(c, d, parent);
    case ControlKind::GroupBox: return FrmItemType::MakeGroupBox(c, d, parent);
    case ControlKind::Edit: return FrmEditType::Make(c, d, parent);
    case ControlKind::RichEdit: return FrmItemType::MakeRichEdit(c, d, parent);
    case ControlKind::Static: return FrmItemType::MakeStatic(c, d, parent);
    case ControlKind::StaticBitmap: return FrmBmpType::Make(c, d, parent);
    case ControlKind::StaticIcon: return FrmIconType::Make(c, d, parent);
    case ControlKind::StaticFrame: return FrmFrameType::Make(c, d, parent);
    case ControlKind::ListView: return FrmListType::Make(c, d, parent);
    case ControlKind::DateTime: return FrmDateTimeType::Make(c, d, parent);
    case ControlKind::MonthCal: return FrmCalType::Make(c, d, parent);
    case ControlKind::ComboBox: return FrmComboType::Make(c, d, parent, place);
    case ControlKind::ListBox: return FrmListBoxType::Make(c, d, parent);
    case ControlKind::Progress: return FrmProgressType::Make(c, d, parent);
    case ControlKind::UpDown: return FrmUpDownType::Make(c, d, parent);
    case ControlKind::TabControl: return FrmTabType::Make(c, d, parent);
    case ControlKind::ToolBar: return FrmToolBarType::Make(c, d, parent);
    case ControlKind::TrackBar: return FrmSliderType::Make(c, d, parent);
    case ControlKind::TreeView: return FrmTreeType::Make(c, d, parent);
    case ControlKind::ScrollBar: return FrmScrlBarType::Make(c, d, parent);
    case ControlKind::CustomControl: return FrmCctrlType::Make(c, d, parent);
    default: return nullptr;  // a plain widget; the custom progress paints over it
  }
}

// Returns a new wrapper in every case, so the result is not null, and the caller takes it over.
// The control's widget must have been made before, since the base constructor reads its geometry
// and enters the wrapper as the control's user.
FrmItemType* newFrmItem(Formintl* form, UiControl* c, const ItemDef* def) {
  switch (controlKindOf(*c)) {
    case ControlKind::PushButton: return new FrmPushBtnType(form, c, def);
    // buttonKind folds two-state and three-state boxes into one kind, so the type bits have to be
    // read again here to tell them apart.
    case ControlKind::CheckBox:
      // Three-state boxes draw as check boxes but act as push buttons.
      if ((c->style & 0xF) == platform::ui::kBs3State || (c->style & 0xF) == platform::ui::kBsAuto3State) {
        return new FrmPushBtnType(form, c, def);
      }
      return new FrmCheckBtnType(form, c, def);
    case ControlKind::RadioButton: return new FrmRadioBtnType(form, c, def);
    // The same QGroupBox can serve as a scrolling section, a multi-line group or a mere frame.
    // Nothing in the style tells which, so the definition decides; without one the box gets the
    // base wrapper.
    case ControlKind::GroupBox:
      if (isSection(def)) return new FrmScrlSectType(form, c, def);
      if (def != nullptr && def->IsKind(kMultiLineGroupDef)) return new FrmMultiLineGroupType(form, c, def);
      return new FrmItemType(form, c, def);
    case ControlKind::Edit: return new FrmEditType(form, c, def);
    case ControlKind::StaticBitmap: return new FrmBmpType(form, c, def);
    case ControlKind::StaticIcon: return new FrmIconType(form, c, def);
    case ControlKind::StaticFrame: return new FrmFrameType(form, c, def);
    case ControlKind::ListView: return new FrmListType(form, c, def);
    case ControlKind::DateTime: return new FrmDateTimeType(form, c, def);
    case ControlKind::MonthCal: return new FrmCalType(form, c, def);
    case ControlKind::ComboBox: return new FrmComboType(form, c, def);
    case ControlKind::ListBox: return new FrmListBoxType(form, c, def);
    case ControlKind::Progress: return new FrmProgressType(form, c, def);
    case ControlKind::UpDown: return new FrmUpDownType(form, c, def);
    case ControlKind::TabControl: return new FrmTabType(form, c, def);
    case ControlKind::ToolBar: return new FrmToolBarType(form, c, def);
    case ControlKind::TrackBar: return new FrmSliderType(form, c, def);
    case ControlKind::TreeView: return new FrmTreeType(form, c, def);
    case ControlKind::ScrollBar: return new FrmScrlBarType(form, c, def);
    case ControlKind::CustomControl: return new FrmCctrlType(form, c, def);
    case ControlKind::CustomProgress: return new FrmCustomProgressType(form, c, def);
    // Static texts, rich edits and plain controls come here. The base wrapper can serve them all
    // because it finds the text accessor from the widget's class, not from the kind.
    default: return new FrmItemType(form, c, def);
  }
}
