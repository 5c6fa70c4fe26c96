/*
 * Converts text between the 8-bit code page, UTF-16 and UTF-8, one character at a time. The two
 * single-character functions hold the whole mapping: kRow80 is indexed when decoding and searched
 * when encoding, and the string functions call them in a loop. Bytes outside that row map to
 * themselves. A character without a byte comes back as -1, which the string functions write as
 * '?'.
 */
#include "platform/codepage.h"

#include <cstring>

namespace platform {

namespace {

// The characters of the bytes 0x80-0x9F; an unassigned byte is its own
// code point.
constexpr char16_t kRow80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

char16_t ansiToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kRow80[byte - 0x80] : static_cast<char16_t>(byte);
}

int unicodeToAnsi(char32_t ch) {
  // The row's own code points belong to the row only where it is unassigned.
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
  // 0x20AC is found at i = 0 and gives 0x80; the unassigned 0x81 finds itself at i = 1. 0x80 as a
  // character is not in the table and gives -1.
  for (int i = 0; i < 32; ++i) {
    if (kRow80[i] == ch) return 0x80 + i;
  }
  return -1;
}

char16_t* ansiToUtf16(const char* text) {
  const size_t n = text ? strlen(text) : 0;
  auto* out = new char16_t[n + 1];
  for (size_t i = 0; i < n; ++i) out[i] = ansiToUnicode(static_cast<unsigned char>(text[i]));
  out[n] = 0;
  return out;
}

std::u16string ansiToU16(const char* text, size_t n) {
  std::u16string out;
  if (text == nullptr) return out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(ansiToUnicode(static_cast<unsigned char>(text[i])));
  return out;
}

std::string utf16ToAnsi(const char16_t* text, size_t n) {
  std::string out;
  if (text == nullptr) return out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    // A pair of surrogates is one character outside the code page.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    // For a pair, u is still the high surrogate, which has no byte, so the two units give one '?'.
    const int b = unicodeToAnsi(u);
    out += b >= 0 ? static_cast<char>(b) : '?';
  }
  return out;
}

std::string utf8ToAnsi(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned cp = 0;
    int extra = 0;
    if (*p < 0x80) {
      cp = *p;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F;
      extra = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      cp = *p & 0x07;
      extra = 3;
    } else {
      cp = 0x110000;  // stray continuation byte
    }
    ++p;
    for (int i = 0; i < extra; ++i) {
      // The terminating NUL fails this test too, so a cut-off sequence never reads past the end.
      // The failing byte is not consumed but starts the next character: C3 41 gives "?A".
      if ((*p & 0xC0) != 0x80) {
        cp = 0x110000;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    const int b = cp < 0x110000 ? unicodeToAnsi(cp) : -1;
    out += b >= 0 ? static_cast<char>(b) : '?';
  }
  return out;
}

}  // namespace platform
