// Raw fixed-width fields of the model's records: copied cut to the field and
// always terminated; compared without regard to ASCII case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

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

// A fixed-width text field of N bytes that most nodes leave empty (a block's
// description, its node name, a device's reserved text): it takes memory
// only once something is written to it, and then behaves as the N-byte
// field it stands for (bytes behind the terminator stay as written).
template <int32_t N>
class RareText {
 public:
  RareText() = default;
  RareText(const RareText& other) { *this = other; }
  RareText(RareText&&) noexcept = default;
  RareText& operator=(RareText&&) noexcept = default;
  RareText& operator=(const RareText& other) {
    if (this == &other) return *this;
    if (other.bytes_ == nullptr) {
      bytes_.reset();
    } else {
      std::memcpy(field(), other.bytes_.get(), N);
    }
    return *this;
  }

  const char* c_str() const { return bytes_ != nullptr ? bytes_.get() : zeros(); }
  operator const char*() const { return c_str(); }
  // All N bytes of the field, zeros while nothing was written.
  const char* bytes() const { return c_str(); }
  bool isSet() const { return bytes_ != nullptr; }

  // The field for writing; all zeros when first taken.
  char* field() {
    if (bytes_ == nullptr) bytes_.reset(new char[N]());
    return bytes_.get();
  }
  // As copyString into the field: at most N-1 characters and a terminator.
  void assign(const char* text) {
    if (bytes_ == nullptr && (text == nullptr || *text == '\0')) return;
    copyString(field(), text, N);
  }
  // The first n bytes of text (cut to N-1) and a terminator.
  void assignN(const char* text, size_t n) {
    if (bytes_ == nullptr && n == 0) return;
    copyFieldN(field(), text, n, N);
  }
  // All N bytes of raw, the last one made a terminator.
  void assignRaw(const char* raw) {
    if (bytes_ == nullptr && raw[0] == '\0' && std::memcmp(raw, raw + 1, N - 2) == 0) return;
    std::memcpy(field(), raw, N - 1);
    bytes_[N - 1] = '\0';
  }
  // As a field cleared before the text is copied: an empty text frees it.
  void assignCleared(const char* text) {
    if (text == nullptr || *text == '\0') {
      bytes_.reset();
      return;
    }
    bytes_.reset();
    copyString(field(), text, N);
  }

 private:
  static const char* zeros() {
    static const char kZeros[N] = {};
    return kZeros;
  }

  std::unique_ptr<char[]> bytes_;
};
