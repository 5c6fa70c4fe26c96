#include "platform/codepage.h"

#include <cstring>

namespace platform {

char16_t* ansiToUtf16(const char* text) {
  const size_t n = text ? strlen(text) : 0;
  auto* out = new char16_t[n + 1];
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[n] = 0;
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
      if ((*p & 0xC0) != 0x80) {
        cp = 0x110000;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    out += cp <= 0xFF ? static_cast<char>(cp) : '?';
  }
  return out;
}

}  // namespace platform
