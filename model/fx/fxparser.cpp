/*
 * Walks an expression one token per Next, leaving code, text, number and line count for the
 * accessors. The first token is there only after the first Next. Characters are classed by a
 * separate table, which unlike the lexer's takes '#' as a letter, and words may begin with a
 * digit.
 */
#include "model/fx/fxparser.h"

#include <climits>
#include <cstring>
#include <new>

#include "model/textfield.h"

namespace {

struct NameClassTable {
  uint8_t cls[256];
  constexpr NameClassTable() : cls() {
    for (int c = 0; c < 256; ++c) cls[c] = FXC_OTHER;
    for (int c = 1; c <= 0x20; ++c) cls[c] = FXC_BLANK;
    for (int c = 'A'; c <= 'Z'; ++c) cls[c] = FXC_LETTER;
    for (int c = 'a'; c <= 'z'; ++c) cls[c] = FXC_LETTER;
    cls[static_cast<int>('_')] = FXC_LETTER;
    cls[static_cast<int>('#')] = FXC_LETTER;
    for (int c = '0'; c <= '9'; ++c) cls[c] = FXC_DIGIT;
    for (char c : "()*+,-./:;<=>@[]{}") if (c != '\0') cls[static_cast<int>(c)] = FXC_PUNCT;
    cls[static_cast<int>('"')] = FXC_QUOTE;
    cls[0] = FXC_END;
    cls[0x7F] = FXC_END;
  }
};
constexpr NameClassTable kNameClasses;

// The position gives the token code, so the order must follow the enum: "and" at index 2 has code
// 2 + 2 = 4. Likewise '{' at index 4 of kSpecial gives 16 + 4 = 20.
const char* const kReservedWords[] = {"not", "or",  "and", "dt",  "dv",  "sin", "cos",
                                 "sqrt", "min", "max", "mod", "exp", "log", "pow"};
const char kSpecial[] = "()[]{}=@*";

}  // namespace

int32_t fxCharClass(int c) { return kNameClasses.cls[static_cast<unsigned char>(c)]; }

void FxParserImpl::takeWord(int32_t start, int32_t end) {
  copyFieldN(buffer_, text_ + start, static_cast<size_t>(end - start), sizeof buffer_);
}

void FxParserImpl::Next() {
  while (fxCharClass(text_[pos_]) == FXC_BLANK) {
    if (text_[pos_] == '\n') ++lines_;
    ++pos_;
  }
  const int32_t start = pos_;
  const char c = text_[pos_];
  switch (fxCharClass(c)) {
    case FXC_END:
      code_ = FXP_END;
      return;
    case FXC_LETTER: {
      int32_t e = start + 1;
      while (fxCharClass(text_[e]) & (FXC_LETTER | FXC_DIGIT)) ++e;
      pos_ = e;
      const auto n = static_cast<size_t>(e - start);
      for (int32_t k = 0; k < 14; ++k) {
        if (std::strlen(kReservedWords[k]) == n && equalsNoCaseN(kReservedWords[k], text_ + start, n)) {
          code_ = FXP_KW_NOT + k;
          return;
        }
      }
      code_ = FXP_IDENT;
      takeWord(start, e);
      return;
    }
    case FXC_DIGIT: {
      int32_t e = start;
      bool allDigits = true;
      int64_t value = 0;
      while (fxCharClass(text_[e]) & (FXC_LETTER | FXC_DIGIT)) {
        if (fxCharClass(text_[e]) == FXC_DIGIT) {
          // Long digit runs saturate rather than overflow.
          value = value * 10 + (text_[e] - '0');
          // Capping in each round keeps value * 10 + 9 well inside 64 bits, and once the limit is
          // reached further digits leave it there.
          if (value > INT32_MAX) value = INT32_MAX;
        } else {
          allDigits = false;
        }
        ++e;
      }
      pos_ = e;
      takeWord(start, e);
      // A run with a letter in it, such as 2nd, is an identifier; 007 is the number 7 with the
      // text "007". 3.5 comes out as 3, FXP_OTHER and 5.
      if (allDigits) {
        code_ = FXP_NUMBER;
        number_ = static_cast<int32_t>(value);
      } else {
        code_ = FXP_IDENT;
      }
      return;
    }
    case FXC_PUNCT: {
      const char* p = std::strchr(kSpecial, c);
      code_ = p != nullptr ? FXP_LPAREN + static_cast<int32_t>(p - kSpecial) : FXP_OTHER;
      ++pos_;
      return;
    }
    case FXC_QUOTE: {
      int32_t e = start + 1;
      while (text_[e] != '\0' && text_[e] != '"') ++e;
      takeWord(start + 1, e);
      code_ = FXP_QUOTED;
      // Without a closing quote the rest of the text is taken and pos_ stays on the terminator, so
      // the next call gives FXP_END. Newlines inside quotes are not counted in lines_.
      pos_ = text_[e] == '"' ? e + 1 : e;
      return;
    }
    default:
      code_ = FXP_OTHER;
      ++pos_;
      return;
  }
}

// Null when the allocation fails; the caller owns the parser.
FxParser* newFxParser(const char* text) { return new (std::nothrow) FxParserImpl(text); }
