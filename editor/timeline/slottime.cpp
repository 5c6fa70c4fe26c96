/*
 * Turns a quarter-hour slot number into clock text, wrapping it into one day first.
 */
#include <cstdio>

#include "editor/timeline/timelinectrl.h"

std::string slotTimeText(int32_t slot, bool withMinutes, bool withAmPm) {
  static const char* const kMinutes[4] = {":00", ":15", ":30", ":45"};
  int32_t s = slot % 96;
  // The remainder of a negative slot is negative: -1 becomes 95.
  if (s < 0) s += 96;
  int hour = (s > 47 ? s - 48 : s) / 4;
  char text[16];
  std::snprintf(text, sizeof text, "%1d", hour == 0 ? 12 : hour);
  std::string out = text;
  if (withMinutes || s % 4 != 0) out += kMinutes[s % 4];
  if (withAmPm) out += s < 48 ? "am" : "pm";
  return out;
}
