/*
 * Formats text into bounded buffers and converts numbers and bytes to and from hexadecimal text
 * and little-endian words. The variadic formatters hand their arguments to vformatToBuffer, which
 * tries the cheap formatPlain and falls back to vsnprintf for what that declines. The hexadecimal
 * functions share one digit table and one digit reader, and the 32-bit, 64-bit and float writers
 * end in putU32LE.
 */
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/textutil.h"

namespace {

// The formats of most log lines: text, "%%", and "%s" and "%d" without
// flags, width or precision, written as vsnprintf writes them (cut to
// size - 1 and terminated; *count the length uncut) at a fraction of its
// cost. False, with nothing decided, for any other conversion or a null
// text: vsnprintf then formats the whole.
bool formatPlain(char* buf, int size, const char* format, va_list args, int64_t* count) {
  va_list a;
  // Works on a copy, so that args still stands at the first argument when vsnprintf has to format
  // the whole after a refusal.
  va_copy(a, args);
  const auto room = static_cast<int64_t>(size) - 1;
  int64_t n = 0;
  // Keeps counting when the buffer is full, which yields the uncut length: with size 4, "abcdef"
  // stores "abc" and n becomes 6.
  auto put = [&](const char* p, size_t len) {
    if (n < room) std::memcpy(buf + n, p, static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(len), room - n)));
    n += static_cast<int64_t>(len);
  };
  bool plain = true;
  for (const char* f = format; plain && *f != '\0';) {
    // The next conversion, or the format's end: one pass over the text.
    const char* at = strchrnul(f, '%');
    put(f, static_cast<size_t>(at - f));
    if (*at == '\0') break;
    if (at[1] == '%') {
      put("%", 1);
    } else if (at[1] == 's') {
      const char* text = va_arg(a, const char*);
      if (text != nullptr) put(text, std::strlen(text));
      plain = text != nullptr;
    } else if (at[1] == 'd') {
      // The longest int, -2147483648, takes 11 characters, so the conversion cannot run out of
      // room.
      char digits[16];
      const auto r = std::to_chars(digits, digits + sizeof digits, va_arg(a, int));
      put(digits, static_cast<size_t>(r.ptr - digits));
    } else {
      // A lone '%' at the end of the format also lands here. The step by 2 below then passes the
      // terminator, but the loop tests plain before it reads *f.
      plain = false;
    }
    f = at + 2;
  }
  va_end(a);
  if (!plain) return false;
  buf[std::min(n, room)] = '\0';
  *count = n;
  return true;
}

}  // namespace

// Returns the length written, or -1 when the text did not fit; the cut text stays in the buffer,
// terminated. With size 4, "abc" returns 3, while "abcd" leaves "abc" and returns -1.
int vformatToBuffer(char* buf, int size, const char* format, va_list args) {
  if (buf == nullptr || size <= 0) return -1;
  if (format == nullptr) {
    buf[0] = '\0';
    return 0;
  }
  int64_t plain = 0;
  if (formatPlain(buf, size, format, args, &plain)) return plain >= size ? -1 : static_cast<int>(plain);
  const int n = vsnprintf(buf, static_cast<size_t>(size), format, args);
  if (n < 0) {
    buf[0] = '\0';
    return -1;
  }
  return n >= size ? -1 : n;
}

int formatToBuffer(char* buf, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vformatToBuffer(buf, size, format, args);
  va_end(args);
  return n;
}

int format1K(char (&buf)[kFormat1KSize], const char* format, ...) {
  va_list args;
  va_start(args, format);
  vformatToBuffer(buf, kFormat1KSize, format, args);
  va_end(args);
  // Measured from the buffer, as vformatToBuffer gives -1 for a cut text; the caller gets the
  // length of what was kept.
  return static_cast<int>(strlen(buf));
}

namespace {
const char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;  // not a hexadecimal digit: counts as 0
}
}  // namespace

char* bytesToHex(char* buf, int size, const uint8_t* bytes, int count) {
  if (buf == nullptr || size <= 0) return buf;
  int n = 0;
  if (bytes != nullptr && count > 0) {
    // Two digits for each byte after one place is set aside for the terminator: size 6 fits 2
    // bytes, and the sixth place stays unused.
    const int fit = (size - 1) / 2;
    n = count < fit ? count : fit;
    for (int i = 0; i < n; ++i) {
      buf[2 * i] = kHexDigits[bytes[i] >> 4];
      buf[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
    }
  }
  buf[2 * n] = '\0';
  return buf;
}

// Returns the number of bytes stored. A length of 0 or less means the whole text, and an odd last
// digit is dropped: "ABC" gives the single byte 0xAB.
int hexToBytes(uint8_t* buf, int size, const char* text, int length) {
  if (buf == nullptr || text == nullptr || size <= 0) return 0;
  // Never read past the text's end, whatever length the caller claims.
  const int textLen = static_cast<int>(strlen(text));
  if (length <= 0 || length > textLen) length = textLen;
  if (length < 2) return 0;
  int pairs = length / 2;
  if (pairs > size) pairs = size;
  for (int i = 0; i < pairs; ++i)
    buf[i] = static_cast<uint8_t>(hexValue(text[2 * i]) * 16 + hexValue(text[2 * i + 1]));
  return pairs;
}

// Needs 5 bytes in buf and shows only the low 16 bits, highest digit first: 0x12345 becomes "2345"
// and -1 becomes "FFFF".
char* formatHex4(char* buf, int value) {
  const unsigned v = static_cast<unsigned>(value) & 0xFFFFu;
  for (int i = 0; i < 4; ++i) buf[i] = kHexDigits[(v >> (12 - 4 * i)) & 0x0F];
  buf[4] = '\0';
  return buf;
}

// Reads up to four digits that end just before end; an end outside the text means its full length.
// For "12ABCD", end 4 reads 12AB and end 0 reads ABCD.
int parseHex16Tail(const char* text, int end) {
  if (text == nullptr) return 0;
  const int len = static_cast<int>(strlen(text));
  if (end <= 0 || end > len) end = len;
  const int start = end >= 4 ? end - 4 : 0;
  int value = 0;
  for (int i = start; i < end; ++i) value = value * 16 + hexValue(text[i]);
  return value;
}

uint32_t makeLongId(int32_t a, int32_t b) {
  const uint32_t ua = static_cast<uint32_t>(a);
  // Unsigned arithmetic, so overflow wraps and the upper half of b is shifted out. With a =
  // 0x00010002 and b = 3 the sum is 0x00010002 + 1 + 0x00030000 = 0x00040003.
  return ua + (ua >> 16) + (static_cast<uint32_t>(b) << 16);
}

void putU32LE(uint32_t value, void* out) { storeLE32(static_cast<uint8_t*>(out), value); }

void toWire32(uint32_t value, void* out) { putU32LE(value, out); }
void toWire32b(uint32_t value, void* out) { putU32LE(value, out); }

void toWire64(uint32_t low, uint32_t high, void* out) {
  putU32LE(low, out);
  putU32LE(high, static_cast<uint8_t*>(out) + 4);
}

void toWire64b(uint32_t low, uint32_t high, void* out) { toWire64(low, high, out); }

void toWireFloat(float value, void* out) { putU32LE(floatBits(value), out); }

uint16_t fromWire16(const void* p) { return loadLE16(static_cast<const uint8_t*>(p)); }
uint32_t fromWire32(const void* p) { return loadLE32(static_cast<const uint8_t*>(p)); }
uint64_t fromWire64(const void* p) { return loadLE64(static_cast<const uint8_t*>(p)); }

// n counts words of 4 bytes, not bytes. The two areas may overlap, which memmove allows and memcpy
// would not.
void copyWords(void* dst, const void* src, int n) {
  if (n > 0) memmove(dst, src, static_cast<size_t>(n) * 4);
}

void toWire64InPlace(uint32_t, uint32_t, void*) {}
