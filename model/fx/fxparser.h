// The f(x) reference scanner: walks the tokens of an expression so that the
// FX and FXD blocks can find (and rename) the block names it refers to.
// It checks no syntax and never fails.
#pragma once

#include <cstdint>

// Token codes.
enum FxParserCode : int32_t {
  FXP_END = 0,
  FXP_OTHER = 1,
  FXP_KW_NOT = 2,  // keywords 2..15 in the order of the f(x) keyword table
  FXP_KW_POW = 15,
  FXP_LPAREN = 16,  // "()[]{}=@*" are 16..24 in this order
  FXP_STAR = 24,
  FXP_QUOTED = 25,
  FXP_IDENT = 26,
  FXP_NUMBER = 27,
};

// Character class bits.
enum FxCharClassBit : int32_t {
  FXC_LETTER = 1,
  FXC_DIGIT = 2,
  FXC_PUNCT = 4,
  FXC_QUOTE = 16,
  FXC_BLANK = 32,
  FXC_OTHER = 64,
  FXC_END = 128,
};

class FxParser {
 public:
  virtual ~FxParser() = default;
  // Newlines skipped so far.
  virtual int32_t Line() = 0;
  virtual void Next() = 0;
  virtual int32_t Code() = 0;
  // Value of the last number token (saturated at 2147483647).
  virtual int32_t Number() = 0;
  // The last identifier, number or quoted text (256-character buffer).
  virtual char* Text() = 0;
};

class FxParserImpl : public FxParser {
 public:
  // Keeps the text (not copied); the caller keeps it alive.
  explicit FxParserImpl(const char* text) : text_(text != nullptr ? text : "") {}
  int32_t Line() override { return lines_; }
  void Next() override;
  int32_t Code() override { return code_; }
  int32_t Number() override { return number_; }
  char* Text() override { return buffer_; }

 private:
  void takeWord(int32_t start, int32_t end);

  const char* text_;
  int32_t pos_ = 0;
  int32_t lines_ = 0;
  char buffer_[256] = {};
  int32_t number_ = 0;
  int32_t code_ = FXP_OTHER;
};

FxParser* newFxParser(const char* text);

// The class bit of a character.
int32_t fxCharClass(int c);
