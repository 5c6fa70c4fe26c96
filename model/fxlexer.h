// The f(x) lexer: splits the text of an FX/FXD expression into tokens for
// the expression compiler, one token of look-ahead. An illegal character is
// thrown as the text "Illegal character".
#pragma once

#include <cstdint>

#include "qvtoolslib/countedptr.h"

// Token kinds. The numbering has gaps; the compiler's operator sets use it.
enum FxTokenKind : int32_t {
  FX_SKIP = 1,
  FX_EOS = 2,
  FX_IDENT = 3,
  FX_NUMBER = 4,
  FX_LPAREN = 5,
  FX_RPAREN = 6,
  FX_STAR = 7,
  FX_PLUS = 8,
  FX_COMMA = 9,
  FX_MINUS = 10,
  FX_DIV = 12,
  FX_LT = 15,
  FX_EQ = 16,
  FX_GT = 17,
  FX_NEQ = 22,
  FX_LE = 23,
  FX_GE = 24,
  FX_NOT = 26,
  FX_OR = 27,
  FX_AND = 28,
  FX_DT = 33,
  FX_DV = 34,
  FX_SIN = 35,
  FX_COS = 36,
  FX_SQRT = 37,
  FX_MIN = 38,
  FX_MAX = 39,
  FX_MOD = 41,
  FX_EXPF = 42,
  FX_LOG = 43,
  FX_POW = 44,
};

// The name of a kind as diagnostics print it ("COMMA", "')'", "sin").
const char* fxKindName(int32_t kind);

class Token {
 public:
  explicit Token(int32_t kind);
  virtual ~Token() = default;
  // The identifier text into a caller's 40-byte buffer; empty for plain tokens.
  virtual char* Text(char* buffer40);
  // The number's value; 0.0 for plain tokens.
  virtual double Value();
  virtual const char* Describe();

  int32_t Kind() const { return kind_; }
  // True when the kind is in the zero-terminated list; *position gets its place.
  bool IsOneOf(const int32_t* kinds, int* position = nullptr) const;

 protected:
  int32_t kind_;
  char description_[80];
};

class TokenId : public Token {
 public:
  // Keeps at most 39 characters of the n-character word.
  TokenId(const char* word, int n);
  char* Text(char* buffer40) override;
  const char* Describe() override;

 private:
  char text_[40];
};

class TokenNum : public Token {
 public:
  explicit TokenNum(double value);
  double Value() override;
  const char* Describe() override;

 private:
  double value_;
};

class FxLexer {
 public:
  // An empty text; Reset starts scanning a real one.
  FxLexer();
  // Keeps the text (not copied) and reads the first token; throws as Next.
  explicit FxLexer(const char* text);
  FxLexer(const FxLexer&) = delete;
  FxLexer& operator=(const FxLexer&) = delete;

  void Reset(const char* text);
  // Reads the next token; throws "Illegal character" at an illegal character.
  void Next();
  Token& Current() { return *token_; }
  // Byte offset of the current token in the text.
  int32_t Position() const { return static_cast<int32_t>(cursor_ - text_); }

 private:
  void setToken(Token* t, int32_t length);

  const char* text_;
  const char* cursor_;
  int32_t length_ = 0;
  CountedPtr<Token> token_;
};
