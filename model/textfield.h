// Raw fixed-width fields of the model's records: copied cut to the field and
// always terminated; compared without regard to ASCII case.
#pragma once

#include <cstddef>
#include <cstring>

#include "qvtoolslib/textutil.h"

// Copies exactly min(n, size - 1) bytes of src and terminates.
inline char* copyFieldN(char* dst, const char* src, size_t n, size_t size) {
  if (size == 0) return dst;
  if (n > size - 1) n = size - 1;
  if (src != nullptr && n > 0) std::memmove(dst, src, n);
  dst[src != nullptr ? n : 0] = '\0';
  return dst;
}

// ASCII comparison ignoring letter case of exactly n bytes.
inline bool equalsNoCaseN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}
