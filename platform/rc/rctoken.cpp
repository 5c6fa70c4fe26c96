// Line tokenizer of resource scripts: identifiers, numbers with L/U
// suffixes, strings with C escapes and "" for a quote, and punctuation.
#include "platform/rc/rctoken.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace qvrc {

namespace {

// Cuts script text into tokens in two stages. stripComments works on a whole text, because block
// comments may cross lines; tokenizeLine then takes a single line and picks a reader by the first
// character of each token. The readers share the index i, move it past what they consumed and fill
// in the Token. A reader's failure ends the line, and tokenizeLine puts file and line before its
// message; tokens found earlier on that line stay in out.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an escape after the backslash at s[i]; i ends past it.
char readEscape(const std::string& s, size_t& i) {
  char c = s[i++];
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'a': return '\b';  // right-aligns the rest of a menu text
    case 'x': {
      int v = 0;
      // Takes at most two hex digits, so \x414 gives "A" followed by "4". With no digit after the
      // x the result is a zero byte.
      for (int k = 0; k < 2 && i < s.size() && hexDigit(s[i]) >= 0; ++k) v = v * 16 + hexDigit(s[i++]);
      return static_cast<char>(v);
    }
    default:
      if (c >= '0' && c <= '7') {
        int v = c - '0';
        // Up to three octal digits in all: \101 is 1 * 64 + 0 * 8 + 1 = 65, "A".
        for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
        return static_cast<char>(v);
      }
      return c;  // \\ \" and unknown escapes stand for the character
  }
}

bool readString(const std::string& s, size_t& i, Token& t, std::string& error) {
  ++i;  // opening quote
  while (true) {
    if (i >= s.size()) {
      error = "unterminated string";
      return false;
    }
    char c = s[i++];
    if (c == '"') {
      if (i < s.size() && s[i] == '"') {
        // A doubled quote is one quote character, so "a""b" reads as a"b in a single token.
        t.text += '"';
        ++i;
        continue;
      }
      return true;
    }
    if (c == '\\' && i < s.size()) c = readEscape(s, i);
    t.text += c;
  }
}

bool readNumber(const std::string& s, size_t& i, Token& t, std::string& error) {
  uint64_t v = 0;
  bool hex = s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X');
  size_t start = i;
  if (hex) {
    i += 2;
    while (i < s.size() && hexDigit(s[i]) >= 0) v = v * 16 + static_cast<uint64_t>(hexDigit(s[i++]));
  } else {
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + static_cast<uint64_t>(s[i++] - '0');
  }
  // The limit of 18 characters keeps the value within 64 bits: 18 decimal digits stay below 2^63,
  // and after "0x" there is room for 16 hex digits. A hex length of 2 is a bare "0x" without
  // digits.
  if (i - start > 18 || (hex && i - start == 2)) {
    error = "bad number " + s.substr(start, i - start);
    return false;
  }
  while (i < s.size() && std::strchr("LlUu", s[i])) {
    if (s[i] == 'L' || s[i] == 'l') t.isLong = true;
    ++i;
  }
  // A number must not run into a name: "12ab" fails as "bad number 12a" instead of giving two
  // tokens.
  if (i < s.size() && isIdentChar(s[i])) {
    error = "bad number " + s.substr(start, i + 1 - start);
    return false;
  }
  t.kind = Token::kNumber;
  t.value = static_cast<int64_t>(v);
  t.text = s.substr(start, i - start);
  return true;
}

}  // namespace

bool Token::isWord(const char* word) const {
  return kind == kIdent && text.size() == std::strlen(word) && strcasecmp(text.c_str(), word) == 0;
}

std::string where(const Token& t) { return t.file + ":" + std::to_string(t.line) + ": "; }

bool tokenizeLine(const std::string& s, const std::string& file, int lineNo,
                  std::vector<Token>& out, std::string& error) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    Token t;
    t.file = file;
    t.line = lineNo;
    std::string err;
    bool ok = true;
    // Must come before the identifier test, which would otherwise take the L as a name of its own.
    if ((c == 'L' || c == 'l') && i + 1 < s.size() && s[i + 1] == '"') {
      ++i;
      t.kind = Token::kString;
      t.wide = true;
      ok = readString(s, i, t, err);
    } else if (c == '"') {
      t.kind = Token::kString;
      ok = readString(s, i, t, err);
    } else if (isIdentStart(c)) {
      size_t start = i;
      while (i < s.size() && isIdentChar(s[i])) ++i;
      t.kind = Token::kIdent;
      t.text = s.substr(start, i - start);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      ok = readNumber(s, i, t, err);
    } else {
      static const char* const twoChar[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
      t.kind = Token::kPunct;
      t.text = std::string(1, c);
      for (const char* op : twoChar) {
        // At the last character of the line compare sees only one character, so no pair matches
        // and the single character stands.
        if (s.compare(i, 2, op) == 0) t.text = op;
      }
      i += t.text.size();
    }
    if (!ok) {
      error = file + ":" + std::to_string(lineNo) + ": " + err;
      return false;
    }
    out.push_back(std::move(t));
  }
  return true;
}

std::string stripComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  bool inString = false;
  while (i < text.size()) {
    char c = text[i];
    if (inString) {
      out += c;
      ++i;
      // An escaped quote is copied together with its backslash and does not end the string. A line
      // break does end it, so an unclosed quote cannot hide comments on later lines.
      if (c == '\\' && i < text.size() && text[i] != '\n') out += text[i++];
      else if (c == '"' || c == '\n') inString = false;
    } else if (c == '"') {
      inString = true;
      out += c;
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      i += 2;
      while (i < text.size() && text.compare(i, 2, "*/") != 0) {
        // Keeps later lines at their original numbers for messages.
        if (text[i] == '\n') out += '\n';
        ++i;
      }
      i = i < text.size() ? i + 2 : i;
      out += ' ';
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace qvrc
