/*
 * Checks device addresses against the allowed range, reads them from digits-only text, and tests
 * names for a search text regardless of case.
 */
#include "model/devicerules.h"

#include "qvtoolslib/textutil.h"

bool isDeviceAddress(int32_t address) { return address >= kMinDeviceAddress && address <= kMaxDeviceAddress; }

// Signs and spaces give -1, while leading zeros are accepted: "007" is read as 7.
int32_t deviceAddressOfText(const char* text) {
  if (text == nullptr || *text == '\0') return -1;
  int32_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
    if (value > kMaxDeviceAddress) return -1;  // also stops long texts from overflowing
  }
  return isDeviceAddress(value) ? value : -1;
}

// Null counts as empty text on either side.
bool hexNameHoldsSearch(const char* name, const char* search) {
  return findNoCase(name != nullptr ? name : "", search != nullptr ? search : "") != nullptr;
}
