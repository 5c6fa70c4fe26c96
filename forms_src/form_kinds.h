// The control kinds of the forms framework: a template control's kind comes
// from its window class and style; the kind's own file makes its widget and
// its wrapper drives it. This file only dispatches to them.
#pragma once

#include <QRect>
#include <cstdint>
#include <string>

#include "platform/resources.h"
#include "platform/ui/uiwindow.h"

class FrmItemType;
class Formintl;
class ItemDef;

enum class ControlKind {
  Plain,
  PushButton,
  CheckBox,
  RadioButton,
  GroupBox,
  Edit,
  RichEdit,
  Static,
  StaticBitmap,
  StaticIcon,
  StaticFrame,
  ListView,
  DateTime,
  MonthCal,
  ComboBox,
  ListBox,
  Progress,
  UpDown,
  TabControl,
  ToolBar,
  TrackBar,
  TreeView,
  ScrollBar,
  CustomControl,
  CustomProgress,
};

ControlKind controlKindOf(const std::string& className, uint32_t style);
inline ControlKind controlKindOf(const platform::ui::UiControl& c) { return controlKindOf(c.className, c.style); }

// The widget of a template control, its notices wired to its dialog; the
// framework installs it as the window layer's control maker.
QWidget* makeControlWidget(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent,
                           QRect& place);
// The wrapper for a control of a dialog, chosen from kind and definition.
FrmItemType* newFrmItem(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
