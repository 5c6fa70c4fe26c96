/*
 * Ties dialog controls to their form and gives them a common default behaviour. newFrmItem picks
 * the wrapper class, and the base constructor hooks the new object into the control's user
 * pointer. Edits and focus changes travel outward as form callbacks, while numbers set by the
 * program are formatted and passed on to the virtual SetText. Resizing works from the recorded
 * rectangle rate by rate of the form's size change, so whatever moves a control must also refresh
 * that record. Callbacks may end the form, which is why the focus code holds an alive token across
 * them.
 */
#include "forms_src/frmitem.h"

#include <QPalette>
#include <QWidget>
#include <cstdio>

#include "forms_src/cctrl.h"
#include "forms_src/form.h"
#include "forms_src/formgdi.h"
#include "forms_src/formintl.h"
#include "forms_src/frmwrappers.h"
#include "forms_src/frmlistview.h"
#include "forms_src/frmtab.h"
#include "forms_src/frmtoolbar.h"
#include "forms_src/frmtree.h"
#include "forms_src/scrlsect.h"
#include "platform/ui/uistyles.h"

using platform::ui::Notice;
using platform::ui::ScrollRequest;
using platform::ui::UiControl;

namespace {
// The two colour sets of SetColorIx: normal, and selected (yellow on black).
const FormColors kColorSets[2] = {{0, 0, 0}, {6, 1, 6}};
}  // namespace

// The id is cut to its low 16 bits, which leaves the upper part for the row that SetRow adds.
// scroll_ starts with a placeholder object, so it is not null until SetScrollInfo is given null.
FrmItemType::FrmItemType(Formintl* form, UiControl* control, const ItemDef*)
    : scroll_(new DummyScrollInfo(control->id & 0xFFFF)),
      formintl_(form),
      control_(control),
      itemId_(control->id & 0xFFFF) {
  control_->user = this;
  StoreRect();
}

FrmItemType::~FrmItemType() {
  // The pointer is cleared only if it still names this wrapper; one that has since been bound to
  // the same control keeps its place.
  if (control_->user == this) control_->user = nullptr;
  if (scroll_ != nullptr) scroll_->Release();
}

Form& FrmItemType::form() const { return *formintl_->Owner(); }
std::shared_ptr<bool> FrmItemType::aliveToken() const { return formintl_->AliveToken(); }

void FrmItemType::StoreRect() { rect_ = widget()->geometry(); }

void FrmItemType::Command(Notice notice, int) {
  // Other notices are dropped here; subclasses that need them override Command. The value lives on
  // the stack, so the form can use it only during newvalue.
  if (notice != Notice::EditChange) return;
  TextValue v(platform::ui::controlText(*control_));
  form().newvalue(itemId_, v, -1);
}

void FrmItemType::Scroll(ScrollRequest, int) {}

void FrmItemType::SetRow(int row) {
  // Masking drops a row set earlier, so the call can be repeated without rows piling up in the id.
  itemId_ = formItemId(row, itemId_ & 0xFFFF);
  if (auto* d = dynamic_cast<DummyScrollInfo*>(scroll_)) d->SetId(itemId_);
}

void FrmItemType::SetScrollInfo(ScrollInfo* info) {
  // The old object is released and the new one stored as it comes; from then on this wrapper
  // releases it, on replacement or destruction.
  if (scroll_ != nullptr) scroll_->Release();
  scroll_ = info;
}

void FrmItemType::TakeFocus() {
  if (!widget()->hasFocus()) {
    widget()->setFocus(Qt::OtherFocusReason);
    if (widget()->hasFocus()) return;  // the focus change reported it
  }
  // Reached when the widget already had the focus or did not take it, as no focus change reports
  // it then. The token is fetched before the callback, because afterwards this object may be gone;
  // *alive must therefore be tested before scroll_ is read.
  auto alive = aliveToken();
  form().focus(itemId_, true);
  if (*alive && scroll_ != nullptr) scroll_->Focus(itemId_);
}

void FrmItemType::FocusChanged(bool gained) {
  auto alive = aliveToken();
  form().focus(itemId_, gained);
  // Losing the focus concerns the form alone; the scroll info hears only of a gain, and only if
  // the form outlived the callback.
  if (gained && *alive && scroll_ != nullptr) scroll_->Focus(itemId_);
}

bool FrmItemType::KeyDown(int virtualKey) { return scroll_ != nullptr && scroll_->KeyDown(virtualKey, itemId_); }

void FrmItemType::FormResized(int dx, int dy) {
  QRect r = rect_;
  // Edges are left plus width and top plus height, since QRect::right() and bottom() lie one less.
  // With left 10, width 50 and dx 20, following right gives left 30, width 50; growing gives left
  // 10, width 70; both together give left 30, width 70.
  int l = r.left(), t = r.top(), rt = l + r.width(), b = t + r.height();
  if (dy != 0) {
    if (option_ & kOptFollowBottom) {
      t += dy;
      b += dy;
    }
    if (option_ & kOptGrowHeight) b += dy;
  }
  if (dx != 0) {
    if (option_ & kOptFollowRight) {
      l += dx;
      rt += dx;
    }
    if (option_ & kOptGrowWidth) rt += dx;
  }
  QRect nr(l, t, rt - l, b - t);
  if (nr == rect_) return;
  rect_ = nr;
  widget()->setGeometry(nr);
}

void FrmItemType::applyColors() {
  QPalette p = widget()->palette();
  if (colors_.background != 0) {
    QColor c = colorOfRef(getFormColor(colors_.background));
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    widget()->setAutoFillBackground(true);
  } else {
    // Without a background of its own the control takes the parent's whole palette, which also
    // discards earlier text colours. The text colour must therefore be applied after this step.
    p = widget()->parentWidget() ? widget()->parentWidget()->palette() : QPalette();
    widget()->setAutoFillBackground(false);
  }
  if (colors_.text != 0) {
    QColor c = colorOfRef(getFormColor(colors_.text));
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
  }
  widget()->setPalette(p);
  widget()->update();
}

void FrmItemType::SetColors(const FormColors& colors) {
  colors_ = colors;
  applyColors();
}

void FrmItemType::SetColorIx(int index) {
  if (index < 0 || index > 1) return;
  colors_ = kColorSets[index];
  applyColors();
}

void FrmItemType::SetInt64(uint32_t low, int32_t high, int ix) {
  char buf[32];
  // The high half goes through uint32_t so that its sign does not spread over the upper bits
  // before the shift. High 1 and low 5 give 4294967301; high -1 and low 0xFFFFFFFE give -2.
  long long v = static_cast<long long>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
  std::snprintf(buf, sizeof buf, "%lld", v);
  SetText(buf, ix);
}

void FrmItemType::SetNum(int value, int ix) { SetText(std::to_string(value).c_str(), ix); }

void FrmItemType::SetReal(double value, int ix) {
  // "%f" writes up to 309 digits before the point for the largest double; with sign, point, six
  // decimals and terminator that is 318 bytes.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%f", value);
  SetText(buf, ix);
}

void FrmItemType::SetText(const char* text, int) { platform::ui::setControlText(*control_, text ? text : ""); }

void FrmItemType::SetFont(const char* face, int height, int style) {
  widget()->setFont(createItemFont(widget(), face, height, 0, style, false));
  widget()->update();
}

void FrmItemType::Enable(bool on, int) { widget()->setEnabled(on); }
void FrmItemType::Show(bool on, int) { widget()->setVisible(on); }

void FrmItemType::Move(int x, int y) {
  widget()->move(x, y);
  // The record has to follow, or the next FormResized would start from the old place.
  StoreRect();
}

void FrmItemType::Resize(int cx, int cy) {
  widget()->resize(cx, cy);
  StoreRect();
}

void FrmItemType::Delete(int) { platform::ui::setControlText(*control_, ""); }

// Never returns null: a class or style without a case of its own gets the plain FrmItemType, or
// FrmPushBtnType among buttons. A group box depends on its definition as well, and a null
// definition makes it a plain item.
FrmItemType* newFrmItem(Formintl* form, UiControl* c, const ItemDef* def) {
  using namespace platform::ui;
  switch (controlClassIndex(c->className)) {
    case kClassButton:
      switch (c->style & 0xF) {
        case kBsCheckBox:
        case kBsAutoCheckBox:
          return new FrmCheckBtnType(form, c, def);
        case kBsRadioButton:
        case kBsAutoRadioButton:
          return new FrmRadioBtnType(form, c, def);
        case kBsGroupBox:
          if (def != nullptr && (def->IsKind(kScrlSectDef) || def->IsKind(kScrlSectDef2))) {
            return new FrmScrlSectType(form, c, def);
          }
          if (def != nullptr && def->IsKind(kMultiLineGroupDef)) return new FrmMultiLineGroupType(form, c, def);
          return new FrmItemType(form, c, def);
        default:
          return new FrmPushBtnType(form, c, def);
      }
    case kClassEdit:
      return new FrmEditType(form, c, def);
    case kClassComboBox:
      return new FrmComboType(form, c, def);
    case kClassListBox:
      return new FrmListBoxType(form, c, def);
    case kClassProgress:
      return new FrmProgressType(form, c, def);
    case kClassUpDown:
      return new FrmUpDownType(form, c, def);
    case kClassTrackBar:
      return new FrmSliderType(form, c, def);
    case kClassScrollBar:
      return new FrmScrlBarType(form, c, def);
    case kClassStatic:
      switch (c->style & 0x1F) {
        case kSsBitmap:
          return new FrmBmpType(form, c, def);
        case kSsIcon:
          return new FrmIconType(form, c, def);
        case kSsGrayFrame:
          return new FrmFrameType(form, c, def);
        default:
          return new FrmItemType(form, c, def);
      }
    case kClassDateTime:
      return new FrmDateTimeType(form, c, def);
    case kClassMonthCal:
      return new FrmCalType(form, c, def);
    case kClassCctrl:
      return new FrmCctrlType(form, c, def);
    case kClassTab:
      return new FrmTabType(form, c, def);
    case kClassListView:
      return new FrmListType(form, c, def);
    case kClassToolBar:
      return new FrmToolBarType(form, c, def);
    case kClassTreeView:
      return new FrmTreeType(form, c, def);
    case kClassCustomProgress:
      return new FrmCustomProgressType(form, c, def);
    default:
      return new FrmItemType(form, c, def);
  }
}
