/*
 * Checks the lexer that splits formula text into tokens, one current token at a time. A lexer has
 * its first token ready once it is built, and Next moves on until the end token, which then
 * repeats. Illegal characters are reported by throwing a text. The tests compare whole token
 * streams, then look at cut identifiers, recovery after an error, single token objects and number
 * reading under another locale.
 */
#include "model/fxlexer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/commalocale.h"

namespace {

// The token stream of a text as "IDENT(abc) PLUS NUMBER(1) EOS"; an illegal
// character ends it with "!<text>@<offset>".
std::string tokens(const char* text) {
  std::string out;
  try {
    // Built inside the try block because an illegal first character, as in ".5", throws before any
    // token has been collected.
    FxLexer lx(text);
    // The bound keeps a lexer that stops advancing from hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
      Token& t = lx.Current();
      if (!out.empty()) out += ' ';
      out += fxKindName(t.Kind());
      char buf[40];
      if (t.Kind() == FX_IDENT) out += std::string("(") + t.Text(buf) + ")";
      if (t.Kind() == FX_NUMBER) {
        char num[64];
        std::snprintf(num, sizeof num, "(%g)", t.Value());
        out += num;
      }
      // A quote starts a comment, which appears as SKIP and ends the stream just as EOS does.
      if (t.Kind() == FX_EOS || t.Kind() == FX_SKIP) break;
      lx.Next();
    }
  } catch (const char* e) {
    out += std::string(out.empty() ? "!" : " !") + e;
  }
  return out;
}

TEST(FxLexer, TokenStreams) {
  struct Case { const char* text; const char* expected; };
  // The longest operator wins, so "<>=" is NEQ then EQ, while a space splits "< =" into two
  // tokens. Keywords match whole words in any case: "note" stays an identifier. An incomplete
  // exponent or hex prefix is given back, so "1e" is the number 1 followed by the identifier e.
  // The byte 0x7f ends the text.
  const Case cases[] = {
      {"abc+1", "IDENT(abc) PLUS NUMBER(1) EOS"},
      {"A_1b", "IDENT(A_1b) EOS"},
      {"_x9", "IDENT(_x9) EOS"},
      {"1abc", "NUMBER(1) IDENT(abc) EOS"},
      {"NoT x", "NOT IDENT(x) EOS"},
      {"note", "IDENT(note) EOS"},
      {"a<>b", "IDENT(a) NEQ IDENT(b) EOS"},
      {"a!=b", "IDENT(a) NEQ IDENT(b) EOS"},
      {"a< =b", "IDENT(a) LT EQ IDENT(b) EOS"},
      {"a<=b>=c", "IDENT(a) LE IDENT(b) GE IDENT(c) EOS"},
      {"a==b", "IDENT(a) EQ EQ IDENT(b) EOS"},
      {"!a&b|c", "NOT IDENT(a) AND IDENT(b) OR IDENT(c) EOS"},
      {"(a,b)*c/d-e", "'(' IDENT(a) COMMA IDENT(b) ')' STAR IDENT(c) DIV IDENT(d) MINUS IDENT(e) EOS"},
      {"<>=", "NEQ EQ EOS"},
      {"1.5e3", "NUMBER(1500) EOS"},
      {"2E-2", "NUMBER(0.02) EOS"},
      {"1.", "NUMBER(1) EOS"},
      {"1e", "NUMBER(1) IDENT(e) EOS"},
      {"0x10", "NUMBER(16) EOS"},
      {"0x", "NUMBER(0) IDENT(x) EOS"},
      {"x 'comment", "IDENT(x) SKIP"},
      {"", "EOS"},
      {" \t\r\n ", "EOS"},
      {"a\x7f b", "IDENT(a) EOS"},
      {"SIN Cos sqrt MIN max MOD exp LOG pow dt DV and OR",
       "sin cos sqrt min max mod exp log pow dt dv AND OR EOS"},
      {".5", "!Illegal character"},
      {"x # y", "IDENT(x) !Illegal character"},
      {"a;", "IDENT(a) !Illegal character"},
      {"\xe9", "!Illegal character"},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << '"' << c.text << '"';
}

TEST(FxLexer, LongIdentifierIsCutButSkippedWhole) {
  std::string word(50, 'q');
  word[0] = 'W';
  std::string text = word + "+";
  FxLexer lx(text.c_str());
  char buf[40];
  ASSERT_EQ(lx.Current().Kind(), FX_IDENT);
  // The 40-byte buffer leaves room for 39 characters and the terminator.
  EXPECT_EQ(std::string(lx.Current().Text(buf)), word.substr(0, 39));
  lx.Next();
  EXPECT_EQ(lx.Current().Kind(), FX_PLUS);
  // All 50 letters were consumed although only 39 were kept, so the "+" is found at offset 50.
  EXPECT_EQ(lx.Position(), 50);
}

TEST(FxLexer, IllegalCharacterLeavesKindTwoTokenAndPosition) {
  FxLexer lx("ab");
  lx.Next();
  EXPECT_EQ(lx.Current().Kind(), FX_EOS);
  lx.Next();  // EOS stays EOS
  EXPECT_EQ(lx.Current().Kind(), FX_EOS);
  const char* err = nullptr;
  FxLexer lx2("a ?b");
  try {
    lx2.Next();
  } catch (const char* e) {
    err = e;
  }
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err, "Illegal character");
  // After the throw the current token reads as the end, so its kind alone cannot tell an error
  // from finished text; the position, 2, still points at the "?".
  EXPECT_EQ(lx2.Current().Kind(), FX_EOS);
  EXPECT_EQ(lx2.Position(), 2);
  lx2.Next();  // the scan can go on past the bad character
  char buf[40];
  EXPECT_STREQ(lx2.Current().Text(buf), "b");
}

TEST(FxLexer, TokenOperations) {
  // The length bounds the identifier, so only "abc" is taken from the longer text.
  TokenId id("abcdef", 3);
  char buf[40];
  EXPECT_STREQ(id.Text(buf), "abc");
  EXPECT_STREQ(id.Describe(), "Identifier: abc");
  // Tokens of the wrong sort answer with neutral values: an identifier's Value is 0 and a number's
  // Text is empty.
  EXPECT_EQ(id.Value(), 0.0);
  TokenNum num(2.5);
  EXPECT_STREQ(num.Describe(), "Number: 2.500000");
  EXPECT_STREQ(num.Text(buf), "");
  Token comma(FX_COMMA);
  EXPECT_STREQ(comma.Describe(), "COMMA");
  // The set ends at the 0 entry. The position returned is the index of the match, 1 for the comma
  // here.
  const int32_t set[] = {FX_PLUS, FX_COMMA, 0};
  int pos = -1;
  EXPECT_TRUE(comma.IsOneOf(set, &pos));
  EXPECT_EQ(pos, 1);
  EXPECT_FALSE(num.IsOneOf(set, &pos));
}

// Projects store numbers with "."; a process locale with a decimal comma
// must not change how they read.
TEST(FxLexer, NumbersIgnoreProcessLocale) {
  CommaLocale comma;
  if (!comma.built()) GTEST_SKIP() << "no locale with a decimal comma can be built here";
  if (!comma.active()) GTEST_SKIP() << "the built locale could not be selected";
  // Proves that the comma locale is really in force; otherwise the checks below would pass without
  // testing anything.
  EXPECT_EQ(std::strtod("3.25", nullptr), 3.0);  // the C library now stops at "."
  FxLexer lx("3.25 + 1.5e1");
  EXPECT_DOUBLE_EQ(lx.Current().Value(), 3.25);
  lx.Next();
  // The first step reaches the plus sign, the second the number 1.5e1.
  lx.Next();
  EXPECT_DOUBLE_EQ(lx.Current().Value(), 15.0);
  lx.Next();
  EXPECT_EQ(lx.Current().Kind(), FX_EOS);
}

}  // namespace
