// Control widgets of a dialog: the kind chosen from the template's window
// class and style, the widget made for it and its signals wired to the
// dialog's handler. Internal to the layer.
#pragma once

#include "platform/resources.h"
#include "platform/ui/uiwindow.h"

namespace platform::ui {

ControlKind classifyControl(const std::string& className, uint32_t style);
// Creates the control's widget in the dialog's client area, placed at the
// template position converted to pixels.
UiControl* createControl(UiWindow& window, const DialogControl& def);

}  // namespace platform::ui
