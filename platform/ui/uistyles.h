// Style bits that dialog templates carry for windows and controls. The
// values are those of the resource scripts the programs ship with; only the
// layer below the forms framework interprets them.
#pragma once

#include <cstdint>

namespace platform::ui {

// Window styles.
constexpr uint32_t kWsPopup = 0x80000000u;
constexpr uint32_t kWsChild = 0x40000000u;
constexpr uint32_t kWsMinimize = 0x20000000u;
constexpr uint32_t kWsVisible = 0x10000000u;
constexpr uint32_t kWsDisabled = 0x08000000u;
constexpr uint32_t kWsCaption = 0x00C00000u;
constexpr uint32_t kWsVScroll = 0x00200000u;
constexpr uint32_t kWsHScroll = 0x00100000u;
constexpr uint32_t kWsSysMenu = 0x00080000u;
constexpr uint32_t kWsThickFrame = 0x00040000u;
constexpr uint32_t kWsGroup = 0x00020000u;
constexpr uint32_t kWsTabStop = 0x00010000u;
constexpr uint32_t kWsMinimizeBox = 0x00020000u;
constexpr uint32_t kWsMaximizeBox = 0x00010000u;
constexpr uint32_t kWsExTransparent = 0x00000020u;

// Button styles (low 4 bits are the button kind).
constexpr uint32_t kBsPushButton = 0x0;
constexpr uint32_t kBsDefPushButton = 0x1;
constexpr uint32_t kBsCheckBox = 0x2;
constexpr uint32_t kBsAutoCheckBox = 0x3;
constexpr uint32_t kBsRadioButton = 0x4;
constexpr uint32_t kBs3State = 0x5;
constexpr uint32_t kBsAuto3State = 0x6;
constexpr uint32_t kBsGroupBox = 0x7;
constexpr uint32_t kBsAutoRadioButton = 0x9;
constexpr uint32_t kBsIcon = 0x40;
constexpr uint32_t kBsBitmap = 0x80;
constexpr uint32_t kBsPushLike = 0x1000;  // a check box drawn as a push button

// Static styles (low 5 bits are the static kind).
constexpr uint32_t kSsLeft = 0x0;
constexpr uint32_t kSsCenter = 0x1;
constexpr uint32_t kSsRight = 0x2;
constexpr uint32_t kSsIcon = 0x3;
constexpr uint32_t kSsGrayFrame = 0x8;
constexpr uint32_t kSsBitmap = 0xE;

// Edit styles.
constexpr uint32_t kEsMultiLine = 0x4;
constexpr uint32_t kEsPassword = 0x20;
constexpr uint32_t kEsReadOnly = 0x800;
constexpr uint32_t kEsWantReturn = 0x1000;
constexpr uint32_t kEsNumber = 0x2000;

// Combo box kinds (low 2 bits) and list box styles.
constexpr uint32_t kCbsSimple = 0x1;
constexpr uint32_t kCbsDropDown = 0x2;
constexpr uint32_t kCbsDropDownList = 0x3;
constexpr uint32_t kLbsMultipleSel = 0x8;
constexpr uint32_t kLbsExtendedSel = 0x800;

// Slider, scroll bar and progress orientation.
constexpr uint32_t kTbsVert = 0x2;

// Tool bars whose buttons wrap onto further rows when the bar is too narrow.
constexpr uint32_t kTbstyleWrapable = 0x200;
constexpr uint32_t kSbsVert = 0x1;
constexpr uint32_t kPbsVertical = 0x4;

}  // namespace platform::ui
