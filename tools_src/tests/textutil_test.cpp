/*
 * Pins down the text helpers at their edges: bounded copying and formatting, trimming, searching,
 * numbered names, hex and byte order conversions, and system error texts. The buffer tests share
 * one rule, that a size counts the terminating NUL, and they check what is left when the text does
 * not fit. Most tests are independent calls or small tables, and a failing table row prints its
 * input.
 */
#include "qvtoolslib/textutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// The size includes the NUL, so 8 keeps seven characters and 1 leaves room for the NUL alone. A
// null source counts as empty text; the fill with 'z' proves that the NUL is really written.
TEST(TextCopy, CopyString) {
  char buf[8];
  EXPECT_STREQ(copyString(buf, "abcdefghij", 8), "abcdefg");
  EXPECT_STREQ(copyString(buf, "x", 1), "");
  memset(buf, 'z', sizeof buf);
  EXPECT_STREQ(copyString(buf, nullptr, 8), "");
  buf[0] = 'q';
  copyString(buf, "abc", 0);  // no room even for the NUL: untouched
  EXPECT_EQ(buf[0], 'q');
}

TEST(TextCopy, AppendString) {
  char buf[6] = "ab";
  // The last argument is the size of the whole buffer, not the room left: with "ab" present, 6
  // leaves space for three more characters and the NUL.
  EXPECT_STREQ(appendString(buf, "cdefgh", 6), "abcde");
  EXPECT_STREQ(appendString(buf, "xyz", 6), "abcde");  // already full
  EXPECT_STREQ(appendString(buf, nullptr, 6), "abcde");
  // With no NUL within the size, the last byte is given up for one: 'd' is overwritten and nothing
  // is appended.
  char raw[4] = {'a', 'b', 'c', 'd'};  // no NUL inside the buffer
  EXPECT_STREQ(appendString(raw, "e", 4), "abc");
}

TEST(TextCopy, MeasureAndClassify) {
  EXPECT_EQ(textLength(nullptr), 0);
  EXPECT_EQ(textLength("abc"), 3);
  char b[4] = "abc";
  EXPECT_STREQ(clearString(b), "");
  EXPECT_TRUE(charInSet(',', defaultSeparators));
  // The NUL ends the set and is not a member of it. A plain strchr would report it as found.
  EXPECT_FALSE(charInSet('\0', defaultSeparators));
  EXPECT_FALSE(charInSet('a', nullptr));
  EXPECT_TRUE(isBlankText(nullptr));
  EXPECT_TRUE(isBlankText(""));
  EXPECT_TRUE(isBlankText("\t,\r\n"));
  EXPECT_FALSE(isBlankText(" x "));
}

TEST(TextTrim, Cases) {
  struct Case { const char* in; const char* extra; const char* out; };
  // The second column names characters to strip besides the default separators, so quotes go only
  // when asked for. Separators between words stay, as in "a b".
  const Case cases[] = {
      {" ,a b\t\r\n", nullptr, "a b"}, {"   ", nullptr, ""},       {"\"x y\"", "\"", "x y"},
      {"\"x y\"", nullptr, "\"x y\""}, {"abc", nullptr, "abc"},    {"", nullptr, ""},
      {"  ab", nullptr, "ab"},         {"ab  ", nullptr, "ab"},
  };
  for (const auto& c : cases) {
    char buf[32];
    // The case texts are literals, so each one is copied into a writable buffer before it is
    // trimmed.
    copyString(buf, c.in, sizeof buf);
    EXPECT_STREQ(trimText(buf, c.extra), c.out) << c.in;
  }
  EXPECT_EQ(trimText(nullptr), nullptr);
}

TEST(TextFind, FindNoCaseFindsEveryMatch) {
  struct Case { const char* text; const char* pattern; int at; };
  // "aab" in "aaab" is the case that catches a careless search: the try at 0 fails on its third
  // character, and the next must start at 1, not behind the mismatch. An empty pattern matches at
  // 0.
  const Case cases[] = {
      {"aaab", "aab", 1}, {"Hello World", "WORLD", 6}, {"abc", "", 0},  {"abc", "abcd", -1},
      {"abcabd", "abd", 3}, {"xyz", "q", -1},           {"", "a", -1},   {"ABAB", "bab", 1},
  };
  for (const auto& c : cases) {
    const char* r = findNoCase(c.text, c.pattern);
    if (c.at < 0) EXPECT_EQ(r, nullptr) << c.text << "/" << c.pattern;
    else EXPECT_EQ(r, c.text + c.at) << c.text << "/" << c.pattern;
  }
  EXPECT_EQ(findNoCase(static_cast<const char*>(nullptr), "a"), nullptr);
}

TEST(TextFind, NumberSuffix) {
  int32_t v = -1;
  const char* t = "AI12";
  // The result points at the first of the trailing digits, here behind "AI". Digits followed by
  // other text, as in "A12B", do not count as a suffix.
  EXPECT_EQ(findNumberSuffix(&v, t), t + 2);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(findNumberSuffix(&v, "A12B"), nullptr);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(findNumberSuffix(&v, "Pump"), nullptr);
  // A null result does not mean that the value was left alone: it is 0 after a text without
  // digits.
  EXPECT_EQ(v, 0);
  EXPECT_NE(findNumberSuffix(&v, "X99999999999999"), nullptr);
  // A number too large for 32 bits is held at the maximum and still counts as found.
  EXPECT_EQ(v, INT32_MAX);
}

TEST(TextFind, IncrementName) {
  struct Case { const char* in; const char* out; };
  // Trailing digits are replaced by the next number without their leading zeros, so T007 becomes
  // T8; a name without them gets "_1". Twenty nines exceed even 64 bits and still count up
  // correctly, so the number must not pass through a fixed-size integer.
  const Case cases[] = {
      {"Zone", "Zone_1"}, {"Zone_1", "Zone_2"}, {"9", "10"},        {"AI9", "AI10"},
      {"T007", "T8"},     {"Pump", "Pump_1"},   {"", "_1"},          {"T000", "T1"},
      {"X2147483647", "X2147483648"},           {"Y99999999999999999999", "Y100000000000000000000"},
  };
  for (const auto& c : cases) {
    // The caller owns the returned array and must free it with delete[], which unique_ptr does
    // here.
    std::unique_ptr<char[]> r(incrementName(c.in));
    EXPECT_STREQ(r.get(), c.out) << c.in;
  }
  const std::string longName(300, 'a');
  std::unique_ptr<char[]> r(incrementName(longName.c_str()));
  EXPECT_EQ(strlen(r.get()), 255u);
  // Adding one to 255 nines gives a 1 and 255 zeros, 256 digits in all. The result is cut to 255
  // characters at its end, so the leading 1 survives.
  const std::string nines(255, '9');
  std::unique_ptr<char[]> n(incrementName(nines.c_str()));
  EXPECT_EQ(strlen(n.get()), 255u);
  EXPECT_EQ(n[0], '1');
}

TEST(TextFormat, BoundedFormats) {
  char buf[4];
  // A cut text returns -1 but leaves a terminated start, "123". Three digits and the NUL fit
  // exactly into 4, so 123 returns its length.
  EXPECT_EQ(formatToBuffer(buf, 4, "%d", 12345), -1);
  EXPECT_STREQ(buf, "123");
  EXPECT_EQ(formatToBuffer(buf, 4, "%d", 123), 3);
  EXPECT_EQ(formatToBuffer(buf, 0, "%d", 1), -1);
  char big[kFormat1KSize];
  const std::string s(2000, 'x');
  // Unlike formatToBuffer, format1K answers a cut with the length it kept, not with -1.
  EXPECT_EQ(format1K(big, "%s", s.c_str()), 1023);
  EXPECT_EQ(strlen(big), 1023u);
  EXPECT_EQ(format1K(big, "v=%d", 7), 3);
  EXPECT_STREQ(big, "v=7");
}

// Every format, plain or not, writes what vsnprintf writes, cut or whole.
TEST(TextFormat, FormatsWriteWhatSnprintfWrites) {
  struct Case {
    const char* format;
    const char* text;
    int number;
  };
  const Case cases[] = {
      {"Adding Data to File(%s)\n", "Plant.COM1.1", 0}, {"%d%%", nullptr, -2147483647 - 1},
      {"[%s] %d items", "", 42},                         {"no conversions", nullptr, 0},
      {"%s", nullptr, 0},                                {"%5d|%-3s|%x", "ab", 255},
      {"100%% %d", nullptr, 7},                          {"%d and %s", "text after a number", -9},
  };
  for (const Case& c : cases) {
    for (int size : {1, 2, 5, 12, 64}) {
      char ours[64];
      char theirs[64];
      // Both buffers start with the same filler and are compared over their full 64 bytes, so a
      // stray write behind the NUL or past the given size is noticed too.
      std::memset(ours, '#', sizeof ours);
      std::memset(theirs, '#', sizeof theirs);
      int n = 0;
      int expected = 0;
      // The argument types must match the format, so each argument order has its own branch. A new
      // format that does not take a single text needs a branch as well, or it falls into the last
      // one.
      const std::string f = c.format;
      // The same arguments in the order each format takes them.
      if (f == "%d%%" || f == "100%% %d") {
        n = formatToBuffer(ours, size, c.format, c.number);
        expected = std::snprintf(theirs, static_cast<size_t>(size), c.format, c.number);
      } else if (f == "%d and %s") {
        n = formatToBuffer(ours, size, c.format, c.number, c.text);
        expected = std::snprintf(theirs, static_cast<size_t>(size), c.format, c.number, c.text);
      } else if (f == "[%s] %d items") {
        n = formatToBuffer(ours, size, c.format, c.text, c.number);
        expected = std::snprintf(theirs, static_cast<size_t>(size), c.format, c.text, c.number);
      } else if (f == "%5d|%-3s|%x") {
        n = formatToBuffer(ours, size, c.format, c.number, c.text, c.number);
        expected = std::snprintf(theirs, static_cast<size_t>(size), c.format, c.number, c.text, c.number);
      } else if (f == "no conversions") {
        n = formatToBuffer(ours, size, "no conversions");
        expected = std::snprintf(theirs, static_cast<size_t>(size), "no conversions");
      } else {
        n = formatToBuffer(ours, size, c.format, c.text);
        expected = std::snprintf(theirs, static_cast<size_t>(size), c.format, c.text);
      }
      // snprintf returns the length the full text would have, so a value of size or more means a
      // cut. "no conversions" has 14 characters: -1 is expected for size 12 and 14 for size 64.
      EXPECT_EQ(n, expected >= size ? -1 : expected) << c.format << " size " << size;
      EXPECT_EQ(std::memcmp(ours, theirs, sizeof ours), 0) << c.format << " size " << size;
    }
  }
}

TEST(TextHex, BytesToHexAndBack) {
  const uint8_t bytes[] = {0x0A, 0xFF, 0x10};
  char buf[16];
  // Only whole bytes are written: size 5 holds two pairs and the NUL, so the third byte is
  // dropped.
  EXPECT_STREQ(bytesToHex(buf, 5, bytes, 3), "0AFF");
  EXPECT_STREQ(bytesToHex(buf, 16, bytes, 3), "0AFF10");
  EXPECT_STREQ(bytesToHex(buf, 16, bytes, 0), "");
  uint8_t out[4] = {};
  // A last argument of 0 means the whole text; otherwise it limits the characters read, so 4 gives
  // two bytes. The second argument limits the bytes written, and a single digit gives none.
  EXPECT_EQ(hexToBytes(out, 4, "0aff10", 0), 3);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0x10);
  EXPECT_EQ(hexToBytes(out, 2, "0102030405", 0), 2);
  EXPECT_EQ(hexToBytes(out, 4, "0102030405", 4), 2);
  EXPECT_EQ(hexToBytes(out, 4, "A", 0), 0);
  EXPECT_EQ(hexToBytes(out, 4, "ABCD", 100), 2);  // a claimed length past the text is cut to it
}

TEST(TextHex, SmallNumbers) {
  char buf[5];
  // Only the low 16 bits are shown, with leading zeros up to four digits.
  EXPECT_STREQ(formatHex4(buf, 0x12345), "2345");
  EXPECT_STREQ(formatHex4(buf, 10), "000A");
  EXPECT_EQ(parseHex16Tail("ID=12AB", 0), 0x12AB);
  EXPECT_EQ(parseHex16Tail("ZZ", 0), 0);
  EXPECT_EQ(parseHex16Tail("AB", 0), 0xAB);
  // The second argument limits the text first, and the last four digits of the rest are parsed:
  // "12AB34" cut to 4 gives 12AB. As in hexToBytes, 0 means the whole text.
  EXPECT_EQ(parseHex16Tail("12AB34", 4), 0x12AB);
  EXPECT_EQ(parseHex16Tail("12AB", 99), 0x12AB);
  EXPECT_EQ(makeLongId(0x00020003, 0) & 0xFFFF, 5u);
  // Both results fit one sum: the value, plus its upper 16 bits, plus the second argument times
  // 0x10000. For 0x00020003 the low half is 3 + 2 = 5; for -1 and 1 the sum wraps in 32 bits to
  // 0x1FFFE.
  EXPECT_EQ(makeLongId(-1, 1), 0xFFFFFFFFu + 0xFFFFu + 0x10000u);
}

TEST(TextWire, ByteOrder) {
  uint8_t b[8];
  putU32LE(0x11223344, b);
  EXPECT_EQ(b[0], 0x44);
  EXPECT_EQ(b[3], 0x11);
  EXPECT_EQ(fromWire32(b), 0x11223344u);
  EXPECT_EQ(fromWire16(b), 0x3344u);
  // The low half comes first in the arguments and in the bytes, so the second argument ends up as
  // the upper 32 bits of the value read back.
  toWire64(0xAABBCCDD, 0x01020304, b);
  EXPECT_EQ(fromWire64(b), 0x01020304AABBCCDDull);
  toWireFloat(1.0f, b);
  EXPECT_EQ(fromWire32(b), 0x3F800000u);
  uint32_t src[2] = {1, 2}, dst[2] = {};
  copyWords(dst, src, 2);
  EXPECT_EQ(dst[1], 2u);
}

TEST(TextWide, Latin1ToUtf16) {
  std::unique_ptr<char16_t[]> w(toWideString("A\xE9"));
  EXPECT_EQ(w[0], u'A');
  // A byte above 0x7F must be widened as unsigned. Where char is signed, plain widening would give
  // 0xFFE9.
  EXPECT_EQ(w[1], 0xE9);
  EXPECT_EQ(w[2], 0);
  std::unique_ptr<char16_t[]> e(toWideString(nullptr));
  EXPECT_EQ(e[0], 0);
}

TEST(TextSystem, ErrorTexts) {
  ErrorText known(ENOENT);
  ASSERT_NE(known.Text(), nullptr);
  EXPECT_STREQ(known.Text(), strerror(ENOENT));
  ErrorText unknown(987654);
  EXPECT_EQ(unknown.Text(), nullptr);
  // The default constructor picks up errno, so nothing that could change errno may come between
  // this line and the next.
  errno = EACCES;
  ErrorText last;
  ASSERT_NE(last.Text(), nullptr);
  EXPECT_STREQ(last.Text(), strerror(EACCES));
  trace(__FILE__, __LINE__, "ignored %d", 1);
  EXPECT_EQ(getSysStat4(), 0.0);
  EXPECT_EQ(getSysStat5() + getSysStat6() + getSysStat7(), 0);
  std::unique_ptr<char[]> grow(new char[8 << 20]);
  // Writing to the 8 MiB makes the system back them with real memory before the measurement;
  // merely allocated pages might not count.
  memset(grow.get(), 1, 8 << 20);
  EXPECT_GE(getProcessMemoryUse(), 0);
}
