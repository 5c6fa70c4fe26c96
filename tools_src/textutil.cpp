/*
 * Helpers for C strings: bounded copy and append, trimming, a search that ignores case, and
 * counting up a name's number. Buffer sizes include the terminator, and most of the functions take
 * a null text as an empty one. Trimming and the blank test rest on charInSet with the default
 * separators, while incrementName combines findNumberSuffix with the bounded copies.
 */
#include "qvtoolslib/textutil.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "platform/codepage.h"

const char defaultSeparators[] = " ,\t\n\r";

// Cuts what does not fit: size 4 turns "hello" into "hel". A null src gives an empty string.
char* copyString(char* dst, const char* src, int size) {
  if (dst == nullptr || size <= 0) return dst;
  int n = 0;
  if (src != nullptr) {
    while (n < size - 1 && src[n] != '\0') {
      dst[n] = src[n];
      ++n;
    }
  }
  dst[n] = '\0';
  return dst;
}

// size is that of the whole buffer, not the room left: with size 6, "abc" plus "defg" becomes
// "abcde".
char* appendString(char* dst, const char* src, int size) {
  if (dst == nullptr || size <= 0) return dst;
  int len = static_cast<int>(strnlen(dst, static_cast<size_t>(size)));
  if (len >= size) {
    // Not terminated inside its buffer: cut it there.
    dst[size - 1] = '\0';
    return dst;
  }
  if (src == nullptr) return dst;
  while (len < size - 1 && *src != '\0') dst[len++] = *src++;
  dst[len] = '\0';
  return dst;
}

int textLength(const char* text) { return text ? static_cast<int>(strlen(text)) : 0; }

char* clearString(char* buf) {
  if (buf) buf[0] = '\0';
  return buf;
}

bool charInSet(char c, const char* set) {
  // The terminator is in no set, so scans that ask here cannot take it for a separator.
  if (set == nullptr || c == '\0') return false;
  for (; *set; ++set) {
    if (*set == c) return true;
  }
  return false;
}

bool isBlankText(const char* text) {
  if (text == nullptr) return true;
  for (; *text; ++text) {
    if (!charInSet(*text, defaultSeparators)) return false;
  }
  return true;
}

namespace {
bool isTrimmed(char c, const char* extra) { return charInSet(c, defaultSeparators) || charInSet(c, extra); }
}  // namespace

char* trimText(char* text, const char* extra) {
  if (text == nullptr) return nullptr;
  size_t end = strlen(text);
  while (end > 0 && isTrimmed(text[end - 1], extra)) --end;
  text[end] = '\0';
  size_t start = 0;
  while (start < end && isTrimmed(text[start], extra)) ++start;
  // Moves the kept text to the front together with its terminator, hence the + 1. A text of
  // separators only has end 0 and never gets here.
  if (start > 0) memmove(text, text + start, end - start + 1);
  return text;
}

const char* findNoCase(const char* text, const char* pattern) {
  if (text == nullptr) return nullptr;
  if (pattern == nullptr || *pattern == '\0') return text;
  // Every start is tried, so a match that begins inside a failed partial
  // match is still found.
  for (const char* start = text; *start; ++start) {
    const char* t = start;
    const char* p = pattern;
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 may
    // have.
    while (*t && *p &&
           tolower(static_cast<unsigned char>(*t)) == tolower(static_cast<unsigned char>(*p))) {
      ++t;
      ++p;
    }
    if (*p == '\0') return start;
    if (*t == '\0') return nullptr;  // the rest of the text is shorter than the pattern
  }
  return nullptr;
}

char* findNoCase(char* text, const char* pattern) {
  return const_cast<char*>(findNoCase(static_cast<const char*>(text), pattern));
}

// Returns the digits that end the text, or null if it ends otherwise. *value still gets the last
// run found: "ab12c" stores 12 and returns null.
const char* findNumberSuffix(int32_t* value, const char* text) {
  int32_t v = 0;
  const char* runStart = nullptr;
  bool inRun = false;
  if (text != nullptr) {
    for (const char* p = text; *p; ++p) {
      if (isdigit(static_cast<unsigned char>(*p))) {
        if (!inRun) {
          inRun = true;
          runStart = p;
          v = 0;
        }
        const int d = *p - '0';
        // Tests before multiplying, so v never overflows: 214748364 followed by 7 gives
        // 2147483647, followed by 8 it is held at INT32_MAX and stays there.
        v = v > (INT32_MAX - d) / 10 ? INT32_MAX : v * 10 + d;
      } else {
        inRun = false;
      }
    }
  }
  if (value) *value = v;
  return inRun ? runStart : nullptr;
}

// The caller owns the result and frees it with delete[]. "Item" becomes "Item_1" and "Item099"
// becomes "Item100".
char* incrementName(const char* text) {
  constexpr int kSize = 256;
  char base[kSize];
  copyString(base, text, kSize);
  char* out = new char[kSize];
  int32_t value = 0;
  const char* digits = findNumberSuffix(&value, base);
  if (digits == nullptr) {
    copyString(out, base, kSize);
    appendString(out, "_1", kSize);
    return out;
  }
  // Leading zeros go, as a printed number has none; then count up the
  // decimal text with its carry.
  const size_t prefix = static_cast<size_t>(digits - base);
  std::string number(digits);
  const size_t firstNonZero = number.find_first_not_of('0');
  number = firstNonZero == std::string::npos ? "0" : number.substr(firstNonZero);
  // Counts on the text rather than the int value, so numbers beyond int32 work too. Trailing nines
  // turn to 0; if none but nines were there, i ends at -1 and a 1 goes in front: "99", "00",
  // "100".
  int i = static_cast<int>(number.size()) - 1;
  while (i >= 0 && number[static_cast<size_t>(i)] == '9') number[static_cast<size_t>(i--)] = '0';
  if (i < 0) number.insert(number.begin(), '1');
  else ++number[static_cast<size_t>(i)];
  std::string result(base, prefix);
  result += number;
  copyString(out, result.c_str(), kSize);
  return out;
}

char16_t* toWideString(const char* text) { return platform::ansiToUtf16(text); }
