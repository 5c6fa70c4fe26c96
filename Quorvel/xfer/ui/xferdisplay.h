// What the transfer forms share on the user-interface thread.
#pragma once

#include <cstdint>

class DeviceDef;
class Form;

// "Page %d of %d" and the page percentage when both numbers are non-zero,
// else idleText and 0.
void showPages(Form* form, int textId, int barId, int32_t page, int32_t pages, const char* idleText);
// The device's display name, "Name(07)".
const char* deviceDisplayName(DeviceDef* device);
