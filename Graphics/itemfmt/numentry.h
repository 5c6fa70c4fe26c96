// The typed-number buffer of the editable point items: characters typed on
// an item build a number that Enter hands over.
#pragma once

#include <cstdint>

struct NumEntry {
  static constexpr int32_t kMaxDigits = 19;  // digits and the point; a minus may add one

  char text[21] = {};
  float value = 0;
  int32_t length = 0;
  bool changed = false;
  bool negative = false;
  bool editing = false;
  bool hasPoint = false;

  // True only when Enter ends an entry; value then holds the number.
  bool OnChar(char c);
  // Empties the entry; true when one was in progress.
  bool Reset();
  // The text typed so far; reading it clears changed.
  const char* Text();
};
