// Resource script statements: the driver, values and expressions, string
// tables, raw data and file resources.
#include "platform/rc/rcparser.h"

#include <filesystem>

#include "platform/rc/rcsymbols.h"

namespace qvrc {

namespace {

constexpr int64_t kMaxResourceId = 0xFFFF;

bool isMemoryOption(const Token& t) {
  static const char* const words[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
                                      "PURE", "IMPURE", "SHARED", "NONSHARED"};
  for (const char* w : words) {
    if (t.isWord(w)) return true;
  }
  return false;
}

}  // namespace

// ---- token access

const Token& Parser::peek(size_t ahead) const {
  // Past the last token this gives end_, so callers can look ahead without checking bounds.
  if (pos_ + ahead < toks_.size()) return toks_[pos_ + ahead];
  return end_;
}

// At the end the position stays put and end_ is returned each time. The reference points into the
// token list, so it remains usable while parsing goes on.
const Token& Parser::next() {
  const Token& t = peek();
  if (pos_ < toks_.size()) ++pos_;
  return t;
}

bool Parser::accept(const char* punct) {
  if (!peek().is(punct)) return false;
  ++pos_;
  return true;
}

bool Parser::acceptWord(const char* word) {
  if (!peek().isWord(word)) return false;
  ++pos_;
  return true;
}

bool Parser::expect(const char* punct) {
  if (accept(punct)) return true;
  return fail(peek(), std::string("expected '") + punct + "' before '" + peek().text + "'");
}

// Either spelling opens a block and either closes one, so BEGIN may even be ended by a brace.
bool Parser::expectBegin() {
  if (acceptWord("BEGIN") || accept("{")) return true;
  return fail(peek(), "expected BEGIN before '" + peek().text + "'");
}

bool Parser::atBlockEnd() const { return peek().isWord("END") || peek().is("}"); }

bool Parser::fail(const Token& at, const std::string& message) {
  // The first message wins, as it is nearest the cause. The result is false in each case, so
  // callers can return it directly.
  if (error_.empty()) error_ = where(at) + message;
  return false;
}

// ---- values

bool Parser::number(int64_t& value, bool* isLong) {
  bool l = false;
  if (!orExpr(value, l)) return false;
  if (isLong) *isLong = l;
  return true;
}

// Accepts signed and unsigned 32-bit values and keeps their bits: 0xFFFFFFFF and -1 both give -1.
bool Parser::intValue(int& value) {
  const Token& at = peek();
  int64_t v = 0;
  if (!number(v)) return false;
  if (v < INT32_MIN || v > UINT32_MAX) return fail(at, "number out of range");
  value = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

// The lowest of four levels: "|" binds weakest, then "&", then "+" and "-", then the signs. So "1
// | 2 + 4 & 6" is 1 | ((2 + 4) & 6), which is 7.
bool Parser::orExpr(int64_t& v, bool& isLong) {
  if (!andExpr(v, isLong)) return false;
  while (peek().is("|")) {
    next();
    int64_t r = 0;
    if (!andExpr(r, isLong)) return false;
    v |= r;
  }
  return true;
}

bool Parser::andExpr(int64_t& v, bool& isLong) {
  if (!addExpr(v, isLong)) return false;
  while (peek().is("&")) {
    next();
    int64_t r = 0;
    if (!addExpr(r, isLong)) return false;
    v &= r;
  }
  return true;
}

bool Parser::addExpr(int64_t& v, bool& isLong) {
  if (!unaryExpr(v, isLong)) return false;
  while (peek().is("+") || peek().is("-")) {
    bool plus = next().is("+");
    int64_t r = 0;
    if (!unaryExpr(r, isLong)) return false;
    // Unsigned arithmetic wraps around where signed overflow would be undefined.
    uint64_t a = static_cast<uint64_t>(v), b = static_cast<uint64_t>(r);
    v = static_cast<int64_t>(plus ? a + b : a - b);
  }
  return true;
}

bool Parser::unaryExpr(int64_t& v, bool& isLong) {
  const Token& t = next();
  if (t.is("-") || t.is("~") || t.is("+")) {
    // Signs apply from the right: "-~1" first makes -2 and then 2.
    if (!unaryExpr(v, isLong)) return false;
    if (t.is("-")) v = static_cast<int64_t>(0 - static_cast<uint64_t>(v));
    if (t.is("~")) v = ~v;
    return true;
  }
  if (t.is("(")) {
    if (!orExpr(v, isLong)) return false;
    return expect(")");
  }
  if (t.kind == Token::kNumber) {
    v = t.value;
    // One long term makes the whole expression long, so "1 + 2L" takes four bytes in RCDATA.
    isLong = isLong || t.isLong;
    return true;
  }
  if (t.kind == Token::kIdent) {
    // A name does not touch isLong, so by itself it counts as a 16-bit value in RCDATA.
    if (builtinSymbol(t.text, v)) return true;
    return fail(t, "undefined symbol " + t.text);
  }
  return fail(t, "expected a number before '" + t.text + "'");
}

// Style terms joined by "|": each sets its bits, "NOT x" clears them.
bool Parser::style(uint32_t& value, uint32_t* given) {
  do {
    bool clear = acceptWord("NOT");
    int64_t v = 0;
    bool isLong = false;
    // Parsing stops below the "|" level so that the loop sees each "|" itself and a NOT can follow
    // it. Terms work from left to right: with value 0x3, "NOT 0x1 | 0x4" gives 0x2 and then 0x6.
    if (!(clear ? unaryExpr(v, isLong) : andExpr(v, isLong))) return false;
    uint32_t bits = static_cast<uint32_t>(v);
    if (clear) {
      value &= ~bits;
    } else {
      value |= bits;
      // A later NOT does not take bits out of given, which records what was named, not what
      // remains.
      if (given) *given |= bits;
    }
  } while (accept("|"));
  return true;
}

bool Parser::string(std::string& value) {
  const Token& t = next();
  if (t.kind != Token::kString) return fail(t, "expected a string before '" + t.text + "'");
  value = t.text;
  return true;
}

// A control's or class's text: a string, or a number kept as "#n".
bool Parser::textOrOrdinal(std::string& value) {
  // The number 5 becomes "#5", so one string field can carry both forms.
  if (peek().kind == Token::kString) return string(value);
  int v = 0;
  if (!intValue(v)) return false;
  value = "#" + std::to_string(v);
  return true;
}

void Parser::skipMemoryOptions() {
  while (isMemoryOption(peek())) next();
}

// ---- statements

bool Parser::run(std::string& error) {
  while (peek().kind != Token::kEnd) {
    if (!statement()) {
      // The generic message covers a statement that failed without recording one.
      error = error_.empty() ? where(peek()) + "syntax error" : error_;
      return false;
    }
  }
  return true;
}

// Apart from LANGUAGE and STRINGTABLE, a statement starts with its id, so those two words are
// tested before a number is read. The id may be an expression; the word after it picks the reader.
bool Parser::statement() {
  const Token& first = peek();
  if (acceptWord("LANGUAGE")) {
    int64_t a = 0, b = 0;
    return number(a) && expect(",") && number(b);
  }
  if (acceptWord("STRINGTABLE")) return stringTable();
  Token at = first;
  int64_t id = 0;
  if (!number(id)) return false;
  if (id < 0 || id > kMaxResourceId) return fail(at, "resource id " + std::to_string(id) + " out of range");
  const Token& kind = next();
  int n = static_cast<int>(id);
  if (kind.isWord("DIALOGEX")) return dialog(n, at);
  if (kind.isWord("MENU")) return menu(n, at, false);
  if (kind.isWord("MENUEX")) return menu(n, at, true);
  if (kind.isWord("ACCELERATORS")) return accelerators(n, at);
  if (kind.isWord("RCDATA")) return rcData(n, at);
  if (kind.isWord("BITMAP")) return fileResource(2, n, at);
  if (kind.isWord("ICON")) return fileResource(3, n, at);
  return fail(kind, "unsupported resource type '" + kind.text + "'");
}

// Type and id together must be unique, so a menu and a dialog may share a number. The origin
// stored here is what a later duplicate's message quotes.
bool Parser::addResource(CompiledResource res, const Token& at) {
  for (const CompiledResource& r : out_.resources) {
    if (r.type == res.type && r.id == res.id) {
      return fail(at, "resource " + std::to_string(res.id) + " of type " + std::to_string(res.type) +
                          " defined twice (first at " + r.origin + ")");
    }
  }
  res.origin = at.file + ":" + std::to_string(at.line);
  out_.resources.push_back(std::move(res));
  return true;
}

bool Parser::fileResource(int type, int id, const Token& at) {
  skipMemoryOptions();
  // The name's token is kept for its file: the path is resolved from the file that contains the
  // statement, which may be an included one.
  const Token& nameTok = peek();
  std::string name;
  if (!string(name)) return false;
  std::string path = pp_.resolve(name, nameTok.file, true);
  if (path.empty()) return fail(nameTok, "cannot find file \"" + name + "\"");
  std::error_code ec;
  // The error_code form reports a missing or unreadable file by ec and does not throw.
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > 0xFFFFFFFFu) return fail(nameTok, "cannot read file \"" + path + "\"");
  CompiledResource res;
  res.type = type;
  res.id = id;
  // Path and size are stored and bytes stays empty; the contents are not read here.
  res.file = path;
  res.fileSize = static_cast<uint32_t>(size);
  // Listed as a dependency so that a change of the file leads to a new build.
  out_.dependencies.push_back(path);
  return addResource(std::move(res), at);
}

bool Parser::stringTable() {
  while (true) {
    skipMemoryOptions();
    int64_t skip = 0;
    if (acceptWord("LANGUAGE")) {
      if (!number(skip) || !expect(",") || !number(skip)) return false;
    } else if (acceptWord("CHARACTERISTICS") || acceptWord("VERSION")) {
      if (!number(skip)) return false;
    } else {
      break;
    }
  }
  if (!expectBegin()) return false;
  while (!atBlockEnd()) {
    // Each string becomes a resource of its own, so a repeated id is caught by addResource, also
    // across two tables.
    Token at = peek();
    int64_t id = 0;
    if (!number(id)) return false;
    if (id < 0 || id > kMaxResourceId) return fail(at, "string id out of range");
    accept(",");
    CompiledResource res;
    std::string text;
    if (!string(text)) return false;
    res.type = 6;
    res.id = static_cast<int>(id);
    // No terminator is stored: "abc" gives three bytes and an empty string gives none.
    res.bytes.assign(text.begin(), text.end());
    if (!addResource(std::move(res), at)) return false;
  }
  next();
  return true;
}

bool Parser::rcData(int id, const Token& at) {
  skipMemoryOptions();
  // A string straight after the options names a file; strings inside the block are data.
  if (peek().kind == Token::kString) return fileResource(10, id, at);
  if (!expectBegin()) return false;
  CompiledResource res;
  res.type = 10;
  res.id = id;
  while (!atBlockEnd()) {
    const Token& item = peek();
    if (item.kind == Token::kString) {
      next();
      for (char c : item.text) {
        res.bytes.push_back(static_cast<uint8_t>(c));
        // A wide "AB" gives the bytes 41 00 42 00. No terminator is added to either kind of
        // string.
        if (item.wide) res.bytes.push_back(0);  // UTF-16LE of an 8-bit text
      }
    } else {
      int64_t v = 0;
      bool isLong = false;
      if (!number(v, &isLong)) return false;
      // The range covers signed and unsigned readings of the size, so -1 and 65535 are both
      // allowed and both give FF FF.
      int64_t lo = isLong ? INT32_MIN : -32768, hi = isLong ? UINT32_MAX : 0xFFFF;
      if (v < lo || v > hi) return fail(item, "value out of range for its size");
      // The lowest byte goes first: 0x1234 gives 34 12, and 0x1234L gives 34 12 00 00.
      for (int i = 0; i < (isLong ? 4 : 2); ++i) res.bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    accept(",");
  }
  next();
  return addResource(std::move(res), at);
}

// ---- entry points

bool compileRcFile(const std::string& path, const std::vector<std::string>& includeDirs, RcScript& out,
                   std::string& error) {
  out = RcScript();
  Preprocessor pp(includeDirs);
  std::vector<Token> toks;
  if (!pp.runFile(path, toks, error)) return false;
  // Must come before the parser runs, because fileResource appends to this list and a later
  // assignment would lose those entries.
  out.dependencies = pp.files();
  // The preprocessor is passed on because file resources are looked up through its resolve().
  Parser parser(std::move(toks), pp, out);
  return parser.run(error);
}

bool compileRcText(const std::string& text, const std::string& dir, const std::vector<std::string>& includeDirs,
                   RcScript& out, std::string& error) {
  out = RcScript();
  Preprocessor pp(includeDirs);
  std::vector<Token> toks;
  // Text in memory has no file of its own, so it is given the name "script.rc" and dir as its
  // folder.
  if (!pp.runText(text, "script.rc", dir, toks, error)) return false;
  out.dependencies = pp.files();
  Parser parser(std::move(toks), pp, out);
  return parser.run(error);
}

}  // namespace qvrc
