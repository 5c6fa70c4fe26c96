// Radio button groups of a dialog. A group begins at a control carrying the
// group style and runs up to (not including) the next control with it, in
// template order; checking a radio button unchecks only the others of its
// own group, and the arrow keys move (and check) within it. A dialog whose
// radio buttons carry no group style keeps all of them in one group.
#pragma once

#include <vector>

class QAbstractButton;
class QWidget;

namespace platform::ui {

struct UiControl;

// True for a control of class "BUTTON" with a radio button style.
bool isRadioControl(const UiControl& c);
// Puts the radio buttons among the controls (template order) into their
// groups; the groups belong to owner.
void groupRadioButtons(const std::vector<UiControl*>& controls, QWidget* owner);
// Puts a copy of a radio button into the group of the original.
void joinRadioGroup(const UiControl& from, const UiControl& copy);
// Sets a button's check state without its group's exclusivity getting in
// the way: checking one unchecks no other, unchecking the checked one works.
void setButtonCheckedAlone(QAbstractButton* b, bool on);

}  // namespace platform::ui
