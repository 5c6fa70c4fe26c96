// The names a resource script may use without defining them: window, dialog
// and control styles, menu types and states, dialog ids and virtual keys.
#pragma once

#include <cstdint>
#include <string>

namespace qvrc {

// The value of a built-in name; false when the name is not one.
bool builtinSymbol(const std::string& name, int64_t& value);

// Window and control style bits the compiler itself applies.
constexpr uint32_t kWsPopup = 0x80000000u;
constexpr uint32_t kWsChild = 0x40000000u;
constexpr uint32_t kWsVisible = 0x10000000u;
constexpr uint32_t kWsCaption = 0x00C00000u;
constexpr uint32_t kWsBorder = 0x00800000u;
constexpr uint32_t kWsSysMenu = 0x00080000u;
constexpr uint32_t kWsGroup = 0x00020000u;
constexpr uint32_t kWsTabStop = 0x00010000u;
constexpr uint32_t kDsSetFont = 0x40u;

}  // namespace qvrc
