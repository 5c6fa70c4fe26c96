/*
 * Builds a number from single characters: signs, digits and the point edit the text, Enter
 * converts it to value, and Escape or Backspace empties it. The flags must stay in step with the
 * text, since they decide which characters are still accepted.
 */
#include "Graphics/itemfmt/numentry.h"

#include <cstring>

#include "qvtoolslib/cnumbers.h"

namespace {

constexpr char kEnter = '\r';
constexpr char kEscape = 27;
constexpr char kBackspace = 8;

}  // namespace

bool NumEntry::OnChar(char c) {
  if (c == '-' || c == '+') {
    editing = true;
    if (c == '-' && !negative) {
      // A minus typed late still goes in front. The 19 counted characters, this sign and the
      // terminator fill the 21 bytes of text exactly.
      std::memmove(text + 1, text, static_cast<size_t>(length));
      text[0] = '-';
      ++length;
      text[length] = '\0';
      negative = changed = true;
    } else if (c == '+' && negative) {
      if (length > 0) {
        std::memmove(text, text + 1, static_cast<size_t>(length - 1));
        --length;
        text[length] = '\0';
      }
      negative = false;
      changed = true;
    }
    return false;
  }
  if ((c >= '0' && c <= '9') || c == '.') {
    editing = true;
    if (length < kMaxDigits && !(c == '.' && hasPoint)) {
      text[length++] = c;
      text[length] = '\0';
      if (c == '.') hasPoint = true;
      changed = true;
    }
    return false;
  }
  if (c == kEnter) {
    if (!editing) return false;
    text[length] = '\0';
    // Text without digits, such as a lone minus, converts to 0 and still counts as an entry.
    value = static_cast<float>(textToDoubleC(text));
    length = 0;
    text[0] = '\0';
    changed = negative = editing = hasPoint = false;
    return true;
  }
  if (c == kEscape || c == kBackspace) {
    // Clears the whole entry and shows an empty one, not one character less.
    Reset();
    editing = changed = true;
  }
  return false;
}

bool NumEntry::Reset() {
  const bool was = editing;
  text[0] = '\0';
  value = 0;
  length = 0;
  changed = negative = editing = hasPoint = false;
  return was;
}

const char* NumEntry::Text() {
  text[length] = '\0';
  changed = false;
  return text;
}
