// The 8-bit code page: the row 0x80-0x9F, and every byte there and back.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The row 0x80-0x9F as UTF-8; an empty entry is a byte the code page leaves
// unassigned, which stands for the C1 control of the same value.
const char* const kRow[32] = {
    "€", "",  "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "Š", "‹", "Œ", "",  "Ž", "",
    "",  "‘", "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ", "",  "ž", "Ÿ",
};

// The UTF-8 form of one UTF-16 unit below the surrogates.
std::string utf8Of(char16_t u) {
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

TEST(CodePage, Row80To9F) {
  for (int i = 0; i < 32; ++i) {
    const unsigned char byte = static_cast<unsigned char>(0x80 + i);
    const std::string want = kRow[i][0] != '\0' ? kRow[i] : utf8Of(byte);
    const char16_t u = platform::ansiToUnicode(byte);
    EXPECT_EQ(utf8Of(u), want) << std::hex << int(byte);
    EXPECT_EQ(platform::utf8ToAnsi(want.c_str()), std::string(1, static_cast<char>(byte))) << std::hex << int(byte);
  }
}

TEST(CodePage, EveryByteComesBackUnchanged) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::unique_ptr<char16_t[]> wide(platform::ansiToUtf16(all.c_str()));
  const std::u16string u16 = platform::ansiToU16(all.data(), all.size());
  EXPECT_EQ(std::u16string(wide.get()), u16);
  EXPECT_EQ(platform::utf16ToAnsi(u16.data(), u16.size()), all);
  EXPECT_EQ(u16[0xE4 - 1], u'\u00E4');  // the upper half is ISO 8859-1
}

TEST(CodePage, CharactersOutsideBecomeQuestionMarks) {
  // U+0080 and U+009F have bytes of their own in ISO 8859-1 only; here the
  // euro sign and Y with diaeresis hold them.
  const std::u16string outside = u"\u0080\u009F\u20B9\U0001F600x";
  EXPECT_EQ(platform::utf16ToAnsi(outside.data(), outside.size()), "????x");
  EXPECT_EQ(platform::unicodeToAnsi(0x20AC), 0x80);
  EXPECT_EQ(platform::unicodeToAnsi(0x0081), 0x81);
  EXPECT_EQ(platform::unicodeToAnsi(0x0080), -1);
  std::unique_ptr<char16_t[]> none(platform::ansiToUtf16(nullptr));
  EXPECT_EQ(none[0], 0);
}

}  // namespace
