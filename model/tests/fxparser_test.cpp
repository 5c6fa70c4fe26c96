/*
 * Checks the scanner that gives a numeric code for each piece of formula text, along with the text
 * or number belonging to it. Unlike a lexer that starts on its first token, it has to be advanced
 * with Next before the first code is read. Text and number are meaningful only for some codes,
 * which is why the scan helper prints them selectively. A further test pins the character classes
 * on their own.
 */
#include "model/fx/fxparser.h"

#include "qvtoolslib/countedptr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Codes of a whole text as "26:AI1 1 11 16 ...", identifiers, numbers and
// quoted texts with their text.
std::string scan(const char* text) {
  CountedPtr<FxParser> p(newFxParser(text));
  std::string out;
  for (int guard = 0; guard < 200; ++guard) {
    // Next comes first because a new parser already shows code 1 without having read anything.
    p->Next();
    if (!out.empty()) out += ' ';
    out += std::to_string(p->Code());
    if (p->Code() == FXP_IDENT || p->Code() == FXP_QUOTED) out += std::string(":") + p->Text();
    if (p->Code() == FXP_NUMBER) out += "=" + std::to_string(p->Number());
    if (p->Code() == FXP_END) break;
  }
  return out;
}

TEST(FxParser, TokenCodes) {
  struct Case { const char* text; const char* expected; };
  // Code 1 covers any character without a code of its own, and 0 marks the end. A word may begin
  // with a digit or "#", so "2abc" is one identifier. Numbers too large for 32 bits stop at
  // 2147483647, and an unclosed quote runs to the end of the text.
  const Case cases[] = {
      {"AI1 + max(AI2, 3)", "26:AI1 1 11 16 26:AI2 1 27=3 17 0"},
      {"#T1", "26:#T1 0"},
      {"2abc", "26:2abc 0"},
      {"123", "27=123 0"},
      {"SIN", "7 0"},
      {"not or and dt dv sin cos sqrt min max mod exp log pow", "2 3 4 5 6 7 8 9 10 11 12 13 14 15 0"},
      {"()[]{}=@*", "16 17 18 19 20 21 22 23 24 0"},
      {"+,-./:;<>", "1 1 1 1 1 1 1 1 1 0"},
      {"!$%&'?\\^|~`", "1 1 1 1 1 1 1 1 1 1 1 0"},
      {"\"x y\"", "25:x y 0"},
      {"\"open", "25:open 0"},
      {"\"\"", "25: 0"},
      {"", "0"},
      {"\xe9", "1 0"},
      {"a\x7f b", "26:a 0"},
      {"99999999999999999999", "27=2147483647 0"},
      {"2147483647 2147483648", "27=2147483647 27=2147483647 0"},
      {"007", "27=7 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.text), c.expected) << c.text;
}

TEST(FxParser, StartStateAndLines) {
  CountedPtr<FxParser> p(newFxParser("a\n\nb"));
  EXPECT_EQ(p->Code(), 1);
  EXPECT_EQ(p->Number(), 0);
  EXPECT_EQ(p->Line(), 0);
  p->Next();
  EXPECT_STREQ(p->Text(), "a");
  p->Next();
  EXPECT_STREQ(p->Text(), "b");
  // Lines count from 0, and both line breaks before "b" count, including the one that ends the
  // empty line.
  EXPECT_EQ(p->Line(), 2);
  p->Next();
  EXPECT_EQ(p->Code(), 0);
  p->Next();  // the end stays the end
  EXPECT_EQ(p->Code(), 0);
}

TEST(FxParser, KeywordLeavesTextAndLongWordsAreCut) {
  CountedPtr<FxParser> p(newFxParser("abc Max"));
  p->Next();
  p->Next();
  EXPECT_EQ(p->Code(), 11);
  // A keyword does not replace the stored text, so Text is current only after an identifier or a
  // quoted text.
  EXPECT_STREQ(p->Text(), "abc");

  std::string word(300, 'x');
  std::string quoted = "\"" + std::string(300, 'y') + "\" z";
  const std::string all = word + " " + quoted;  // the scanner keeps no copy
  CountedPtr<FxParser> q(newFxParser(all.c_str()));
  q->Next();
  // At most 255 characters are kept, but the whole word is consumed; otherwise the next token
  // would be its remainder.
  EXPECT_EQ(std::string(q->Text()), word.substr(0, 255));
  q->Next();
  EXPECT_EQ(q->Code(), FXP_QUOTED);
  EXPECT_EQ(std::string(q->Text()), std::string(255, 'y'));
  q->Next();
  EXPECT_STREQ(q->Text(), "z");
}

TEST(FxParser, CharClasses) {
  struct Case { int c; int cls; };
  // 0 and 0x7F share the class that ends a scan. -1 gets the same class as 0xFF, so a byte passed
  // as a signed char is still classified correctly.
  const Case cases[] = {{'#', 1}, {'A', 1}, {'_', 1}, {'z', 1}, {'0', 2}, {'9', 2}, {'(', 4}, {'@', 4},
                        {'.', 4}, {'"', 16}, {' ', 32}, {'\n', 32}, {1, 32}, {'!', 64}, {'`', 64},
                        {0x80, 64}, {0xFF, 64}, {-1, 64}, {0, 128}, {0x7F, 128}};
  for (const auto& c : cases) EXPECT_EQ(fxCharClass(c.c), c.cls) << c.c;
}

}  // namespace
