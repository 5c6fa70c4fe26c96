/*
 * Turns the text of an f(x) expression into tokens for the compiler, one at a time. A table gives
 * each character a class, and Next chooses the scan by the class of the first non-blank character,
 * then stores a token together with its length. That length is consumed only at the start of the
 * following Next, so cursor_ stays on the first character of the current token.
 */
#include "model/fxlexer.h"

#include <string>
#include <cstdio>
#include <cstdlib>

#include "model/textfield.h"
#include "qvtoolslib/cnumbers.h"

namespace {

enum CharClass : uint8_t { C_ILLEGAL, C_LETTER, C_DIGIT, C_OPERATOR, C_COMMENT, C_BLANK, C_END };

struct ClassTable {
  uint8_t cls[128];
  // Later assignments win, so the order matters: all codes start illegal and the classes are laid
  // over them. A '.' stays illegal as a first character, so .5 is refused while 0.5 is read as a
  // number.
  constexpr ClassTable() : cls() {
    for (int c = 0; c < 128; ++c) cls[c] = C_ILLEGAL;
    for (int c = 1; c <= 0x20; ++c) cls[c] = C_BLANK;
    for (int c = 'A'; c <= 'Z'; ++c) cls[c] = C_LETTER;
    for (int c = 'a'; c <= 'z'; ++c) cls[c] = C_LETTER;
    cls[static_cast<int>('_')] = C_LETTER;
    for (int c = '0'; c <= '9'; ++c) cls[c] = C_DIGIT;
    for (char c : "!&()*+,-/<=>|") if (c != '\0') cls[static_cast<int>(c)] = C_OPERATOR;
    cls[static_cast<int>('\'')] = C_COMMENT;
    cls[0] = C_END;
    cls[0x7F] = C_END;
  }
};
constexpr ClassTable kClasses;

// Bytes from 128 up lie outside the table and count as illegal; the cast keeps a negative char
// from becoming a negative index.
int classOf(char ch) {
  auto c = static_cast<unsigned char>(ch);
  return c < 128 ? static_cast<int>(kClasses.cls[c]) : static_cast<int>(C_ILLEGAL);
}

struct Keyword {
  const char* word;
  int32_t kind;
};
const Keyword kKeywords[] = {{"not", FX_NOT}, {"or", FX_OR},     {"and", FX_AND},   {"dt", FX_DT},
                             {"dv", FX_DV},   {"sin", FX_SIN},   {"cos", FX_COS},   {"sqrt", FX_SQRT},
                             {"min", FX_MIN}, {"max", FX_MAX},   {"mod", FX_MOD},   {"exp", FX_EXPF},
                             {"log", FX_LOG}, {"pow", FX_POW}};

int32_t keywordKind(const char* word, size_t n) {
  for (const auto& k : kKeywords) {
    // Without the length test the word "si" would match "sin", as only n characters are compared.
    if (std::char_traits<char>::length(k.word) == n && equalsNoCaseN(k.word, word, n)) return k.kind;
  }
  return 0;
}

// Next rules out the two-character operators before it calls this.
int32_t operatorKind(char c) {
  switch (c) {
    case '!': return FX_NOT;
    case '&': return FX_AND;
    case '(': return FX_LPAREN;
    case ')': return FX_RPAREN;
    case '*': return FX_STAR;
    case '+': return FX_PLUS;
    case ',': return FX_COMMA;
    case '-': return FX_MINUS;
    case '/': return FX_DIV;
    case '<': return FX_LT;
    case '=': return FX_EQ;
    case '>': return FX_GT;
    default: return FX_OR;  // '|'
  }
}

}  // namespace

const char* fxKindName(int32_t kind) {
  switch (kind) {
    case FX_SKIP: return "SKIP";
    case FX_EOS: return "EOS";
    case FX_IDENT: return "IDENT";
    case FX_NUMBER: return "NUMBER";
    case FX_LPAREN: return "'('";
    case FX_RPAREN: return "')'";
    case FX_STAR: return "STAR";
    case FX_PLUS: return "PLUS";
    case FX_COMMA: return "COMMA";
    case FX_MINUS: return "MINUS";
    case FX_DIV: return "DIV";
    case FX_LT: return "LT";
    case FX_EQ: return "EQ";
    case FX_GT: return "GT";
    case FX_NEQ: return "NEQ";
    case FX_LE: return "LE";
    case FX_GE: return "GE";
    case FX_NOT: return "NOT";
    case FX_OR: return "OR";
    case FX_AND: return "AND";
    default: break;
  }
  for (const auto& k : kKeywords) {
    if (k.kind == kind) return k.word;
  }
  return "?";
}

Token::Token(int32_t kind) : kind_(kind) { description_[0] = '\0'; }

// The buffer must hold 40 characters; a token without text of its own gives an empty one.
char* Token::Text(char* buffer40) {
  buffer40[0] = '\0';
  return buffer40;
}

double Token::Value() { return 0.0; }

const char* Token::Describe() {
  copyString(description_, fxKindName(kind_), sizeof description_);
  return description_;
}

// The list must end with 0; position is left unchanged when nothing matches.
bool Token::IsOneOf(const int32_t* kinds, int* position) const {
  for (int i = 0; kinds[i] != 0; ++i) {
    if (kinds[i] == kind_) {
      if (position != nullptr) *position = i;
      return true;
    }
  }
  return false;
}

// The word points into the expression, where no zero follows its n characters, so the count is
// needed.
TokenId::TokenId(const char* word, int n) : Token(FX_IDENT) {
  copyFieldN(text_, word, static_cast<size_t>(n), sizeof text_);
}

char* TokenId::Text(char* buffer40) { return copyString(buffer40, text_, 40); }

const char* TokenId::Describe() {
  std::snprintf(description_, sizeof description_, "Identifier: %s", text_);
  return description_;
}

TokenNum::TokenNum(double value) : Token(FX_NUMBER), value_(value) {}

double TokenNum::Value() { return value_; }

const char* TokenNum::Describe() {
  std::snprintf(description_, sizeof description_, "Number: %f", value_);
  return description_;
}

FxLexer::FxLexer() : text_(""), cursor_(text_) { token_.reset(new Token(FX_EOS)); }

FxLexer::FxLexer(const char* text) : FxLexer() { Reset(text); }

// The text is not copied, so it must stay alive while the lexer reads it. length_ has to be
// cleared before Next, which begins by stepping over that many characters.
void FxLexer::Reset(const char* text) {
  text_ = text != nullptr ? text : "";
  cursor_ = text_;
  length_ = 0;
  Next();
}

void FxLexer::setToken(Token* t, int32_t length) {
  token_.reset(t);
  length_ = length;
}

void FxLexer::Next() {
  token_.release();
  cursor_ += length_;
  length_ = 0;
  while (classOf(*cursor_) == C_BLANK) ++cursor_;
  switch (classOf(*cursor_)) {
    case C_LETTER: {
      const char* e = cursor_ + 1;
      while (classOf(*e) == C_LETTER || classOf(*e) == C_DIGIT) ++e;
      auto n = static_cast<int32_t>(e - cursor_);
      int32_t kw = keywordKind(cursor_, static_cast<size_t>(n));
      setToken(kw != 0 ? new Token(kw) : new TokenId(cursor_, n), n);
      return;
    }
    case C_DIGIT: {
      char* e = nullptr;
      const double v = strtodC(cursor_, &e);  // "." whatever the process locale
      // The end reported by strtodC sets the token length. A leading sign never gets here; it is
      // an operator token of its own.
      setToken(new TokenNum(v), static_cast<int32_t>(e - cursor_));
      return;
    }
    case C_OPERATOR: {
      char a = cursor_[0], b = cursor_[1];
      // Pairs are tried before single characters, or <= would come out as < followed by =. Both !=
      // and <> give FX_NEQ.
      if ((a == '!' && b == '=') || (a == '<' && b == '>')) return setToken(new Token(FX_NEQ), 2);
      if (a == '<' && b == '=') return setToken(new Token(FX_LE), 2);
      if (a == '>' && b == '=') return setToken(new Token(FX_GE), 2);
      return setToken(new Token(operatorKind(a)), 1);
    }
    case C_COMMENT:
      return setToken(new Token(FX_SKIP), 1);
    case C_END:
      // Length 0 keeps the cursor in place, so further calls give FX_EOS again.
      return setToken(new Token(FX_EOS), 0);
    default:
      // The token is stored before the throw so that token_ still holds one afterwards, and length
      // 1 lets a later Next move past the character.
      setToken(new Token(FX_EOS), 1);
      throw "Illegal character";
  }
}
