// Multi-line groups: a group box that gathers the edits and the scroll bar
// drawn inside it.
#include "forms_src/form_mlgroup.h"

#include "forms_src/form_kinds.h"
#include "forms_src/formintl.h"
using platform::ui::UiControl;

void FrmMultiLineGroupType::AfterBind() {
  QRect box = widget()->geometry();
  for (UiControl* c : control_->window->controls()) {
    if (c == control_ || !box.contains(c->widget->geometry())) continue;
    ControlKind kind = controlKindOf(*c);
    if (kind == ControlKind::Edit) {
      // An edit without a wrapper is skipped; a bound one ignores the offer.
      if (c->user != nullptr && edits_.size() < static_cast<size_t>(kMaxEdits)) edits_.push_back(c);
    } else if (kind == ControlKind::ScrollBar) {
      bar_ = c;
    }
  }
}
