// Tokens of a resource script and the line tokenizer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrc {

struct Token {
  enum Kind { kEnd, kIdent, kNumber, kString, kPunct };
  Kind kind = kEnd;
  std::string text;  // identifier name, string bytes (escapes resolved) or punctuation
  int64_t value = 0;  // numbers
  bool isLong = false;  // a number with an L suffix
  bool wide = false;  // an L"..." string
  std::string file;
  int line = 0;

  bool is(const char* punct) const { return kind == kPunct && text == punct; }
  bool isWord(const char* word) const;  // identifier, case-insensitive
};

// Splits one line into tokens; false with a message on a malformed token.
bool tokenizeLine(const std::string& line, const std::string& file, int lineNo,
                  std::vector<Token>& out, std::string& error);

// Removes /* */ and // comments outside strings; line breaks are kept.
std::string stripComments(const std::string& text);

// "file:line: message"
std::string where(const Token& t);

}  // namespace qvrc
