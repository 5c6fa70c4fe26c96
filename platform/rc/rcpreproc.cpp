// Preprocessor of resource scripts.
#include "platform/rc/rcpreproc.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qvrc {

namespace {

// Turns script text into one flat list of statement tokens. runFile and runText hand their text to
// processText, which strips comments, sends "#" lines to include or directive, and expands macros
// in the remaining lines. include calls processText again one level deeper, so included files
// append to the same output and share the macro tables, which stay filled for as long as the
// object lives. The stack of conditionals is local to each processText call. The first error ends
// the run, and tokens appended before it stay in out.
constexpr int kMaxIncludeDepth = 32;
// Counts macro names being expanded inside one another. Past the limit a name is copied to the
// output unexpanded, without an error.
constexpr int kMaxExpansionDepth = 64;

// System headers that scripts name but whose symbols the compiler knows itself.
bool isSystemHeader(const std::string& name) {
  // The whole name is compared, ignoring case: "Windows.h" matches, "sdk/windows.h" does not.
  // include asks only after resolve found nothing, so a file of that name in a searched folder is
  // read instead.
  static const char* const names[] = {"windows.h", "winres.h", "afxres.h", "winresrc.h", "commctrl.h",
                                      "winuser.h", "richedit.h", "dlgs.h"};
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* n : names) {
    if (lower == n) return true;
  }
  return false;
}

bool isHeaderName(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".c";
}

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

std::string trimLeft(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// The directive's name and the text after it.
void splitDirective(const std::string& line, std::string& name, std::string& rest) {
  // The first non-blank character must be "#", as processText checks; on a blank line substr(1)
  // would throw. "# define X 1" gives the name "define" and the rest " X 1".
  std::string s = trimLeft(trimLeft(line).substr(1));
  size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
  name = s.substr(0, i);
  rest = s.substr(i);
}

}  // namespace

std::string Preprocessor::resolve(const std::string& name, const std::string& fromFile, bool quoted) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string slashed = name;
  for (char& c : slashed) c = c == '\\' ? '/' : c;  // scripts often write "res\\file.bmp"
  fs::path p(slashed);
  if (p.is_absolute()) return fs::is_regular_file(p, ec) ? p.lexically_normal().string() : std::string();
  std::vector<fs::path> dirs;
  if (quoted && !fromFile.empty()) dirs.push_back(fs::path(fromFile).parent_path());
  for (const std::string& d : includeDirs_) dirs.emplace_back(d);
  for (const fs::path& d : dirs) {
    // A relative include folder counts from the working directory. absolute clears ec when it
    // succeeds, so a miss in one folder does not spoil the test of the next.
    fs::path candidate = fs::absolute(d / p, ec).lexically_normal();
    if (!ec && fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return std::string();
}

bool Preprocessor::runFile(const std::string& path, std::vector<Token>& out, std::string& error) {
  std::error_code ec;
  std::string abs = std::filesystem::absolute(path, ec).lexically_normal().string();
  std::string text;
  if (ec || !readFile(abs, text)) {
    error = path + ": cannot read the script";
    return false;
  }
  files_.push_back(abs);
  return processText(text, abs, false, 0, out, error);
}

bool Preprocessor::runText(const std::string& text, const std::string& name, const std::string& dir,
                           std::vector<Token>& out, std::string& error) {
  // The text is not read from this path. It labels messages, and for a plain name its parent
  // folder is dir, which is where resolve looks first for quoted includes.
  std::string file = (std::filesystem::path(dir) / name).string();
  return processText(text, file, false, 0, out, error);
}

bool Preprocessor::processText(const std::string& raw, const std::string& file, bool headerOnly,
                               int depth, std::vector<Token>& out, std::string& error) {
  bool bom = raw.rfind("\xEF\xBB\xBF", 0) == 0;  // a UTF-8 byte-order mark is skipped
  // Comments go before the text is cut into lines, since a block comment may span several. Their
  // line breaks remain, so lineNo still matches the source.
  std::string text = stripComments(bom ? raw.substr(3) : raw);
  std::vector<Cond> conds;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    int firstLine = lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The innermost entry is enough, because directive never activates a branch whose surroundings
    // are inactive.
    bool active = conds.empty() || conds.back().active;
    if (trimLeft(line).rfind('#', 0) == 0) {
      std::string next;
      // Only directives are continued by a trailing backslash: "#define SUM 1 + \" followed by "2"
      // is read as "#define SUM 1 + 2". lineNo counts both lines, while messages keep firstLine.
      while (!line.empty() && line.back() == '\\' && std::getline(in, next)) {
        ++lineNo;
        if (!next.empty() && next.back() == '\r') next.pop_back();
        line.pop_back();
        line += next;
      }
      std::string name, rest;
      splitDirective(line, name, rest);
      bool conditional = name == "if" || name == "ifdef" || name == "ifndef" || name == "elif" ||
                         name == "else" || name == "endif";
      // Conditionals are followed even in skipped regions; otherwise the #endif of a nested #if
      // would close the outer group.
      if (!active && !conditional) continue;
      std::vector<Token> toks;
      if (name != "error" && name != "pragma" && !tokenizeLine(rest, file, firstLine, toks, error)) {
        if (active) return false;
        toks.clear();  // a malformed line in a skipped region does not matter
        error.clear();
      }
      Token head;
      head.kind = Token::kIdent;
      head.text = name;
      head.file = file;
      head.line = firstLine;
      // directive and include expect the directive's name at toks[0] and its first argument at
      // toks[1].
      toks.insert(toks.begin(), head);
      if (name == "include") {
        if (!include(toks, rest, file, firstLine, depth, out, error)) return false;
      } else if (!directive(toks, rest, file, firstLine, conds, error)) {
        return false;
      }
      continue;
    }
    // Header lines are dropped before they are tokenized, so C declarations in them cannot raise
    // token errors.
    if (!active || headerOnly) continue;
    std::vector<Token> toks;
    if (!tokenizeLine(line, file, lineNo, toks, error)) return false;
    std::set<std::string> busy;
    expand(toks, out, busy);
  }
  // conds belongs to this one text, so an #if opened in an included file must be closed in that
  // same file.
  if (!conds.empty()) {
    error = file + ":" + std::to_string(lineNo) + ": missing #endif";
    return false;
  }
  return true;
}

bool Preprocessor::include(const std::vector<Token>& toks, const std::string& rest, const std::string& file,
                           int line, int depth, std::vector<Token>& out, std::string& error) {
  std::string at = file + ":" + std::to_string(line) + ": ";
  std::string name;
  bool quoted = toks.size() >= 2 && toks[1].kind == Token::kString;
  if (quoted) {
    name = toks[1].text;
  } else {
    // The raw text is used because tokens would split the name: "<windows.h>" has its ">" at 10,
    // and substr(1, 9) gives "windows.h". Macros are not expanded here, so a macro name after
    // #include ends in this error.
    std::string r = trimLeft(rest);
    size_t close = r.find('>');
    if (r.empty() || r[0] != '<' || close == std::string::npos) {
      error = at + "#include expects \"file\" or <file>";
      return false;
    }
    name = r.substr(1, close - 1);
  }
  std::string path = resolve(name, file, quoted);
  if (path.empty()) {
    if (!quoted || isSystemHeader(name)) return true;  // system headers: their symbols are built in
    error = at + "cannot find include file \"" + name + "\"";
    return false;
  }
  // The script itself is depth 0. A file that keeps including itself ends here with an error
  // instead of exhausting the stack.
  if (depth >= kMaxIncludeDepth) {
    error = at + "#include nested too deeply";
    return false;
  }
  std::string text;
  if (!readFile(path, text)) {
    error = at + "cannot read include file \"" + path + "\"";
    return false;
  }
  // Nothing filters repeats: a file included twice is processed twice and listed twice.
  files_.push_back(path);
  return processText(text, path, isHeaderName(path), depth + 1, out, error);
}

bool Preprocessor::directive(const std::vector<Token>& toks, const std::string& rest, const std::string& file,
                             int line, std::vector<Cond>& conds, std::string& error) {
  const std::string& name = toks[0].text;
  std::string at = file + ":" + std::to_string(line) + ": ";
  bool outer = conds.empty() || conds.back().active;
  auto needName = [&]() {
    if (toks.size() < 2 || toks[1].kind != Token::kIdent) {
      error = at + "#" + name + " expects a name";
      return false;
    }
    return true;
  };
  if (name == "define") {
    if (!needName()) return false;
    defined_.insert(toks[1].text);
    // A function-like macro ("(" right after the name) is kept defined, never expanded.
    std::string r = trimLeft(rest);
    // Only a "(" that touches the name counts: "F(x) x" has it at index 1, while "F (1)" has a
    // space there and becomes an ordinary macro with the body "(1)".
    bool functionLike = r.size() > toks[1].text.size() && r[toks[1].text.size()] == '(';
    // A name without a body stores an empty list, so its uses vanish from the output. A second
    // #define replaces the first without an error.
    if (!functionLike) macros_[toks[1].text] = std::vector<Token>(toks.begin() + 2, toks.end());
    return true;
  }
  if (name == "undef") {
    if (!needName()) return false;
    defined_.erase(toks[1].text);
    macros_.erase(toks[1].text);
    return true;
  }
  if (name == "ifdef" || name == "ifndef") {
    if (outer && !needName()) return false;
    bool has = toks.size() >= 2 && defined_.count(toks[1].text) > 0;
    bool take = outer && (name == "ifdef" ? has : !has);
    // An entry is pushed even when outer is false, so that each #endif pops the entry of its own
    // #if.
    conds.push_back({take, take, outer});
    return true;
  }
  if (name == "if") {
    int64_t v = 0;
    // In a skipped region the condition is not evaluated, so errors in it do not count and v stays
    // 0.
    if (outer && !evalCondition(std::vector<Token>(toks.begin() + 1, toks.end()), v, error)) {
      error = at + error;
      return false;
    }
    bool take = outer && v != 0;
    conds.push_back({take, take, outer});
    return true;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (conds.empty()) {
      error = at + "#" + name + " without #if";
      return false;
    }
    Cond& c = conds.back();
    if (name == "endif") {
      conds.pop_back();
      return true;
    }
    // At most one branch of a group is taken. For "#if 0", "#elif 1", "#else", the #elif sets
    // active and taken, and the #else then finds taken set and switches off. Later #elif
    // conditions are not evaluated.
    if (!c.outerActive || c.taken) {
      c.active = false;
      return true;
    }
    // Starting at 1 lets #else share the code below as a branch whose condition is true.
    int64_t v = 1;
    if (name == "elif" && !evalCondition(std::vector<Token>(toks.begin() + 1, toks.end()), v, error)) {
      error = at + error;
      return false;
    }
    c.active = c.taken = v != 0;
    return true;
  }
  if (name == "pragma" || name == "line") return true;
  if (name == "error") {
    error = at + "#error";
    return false;
  }
  error = at + "unknown directive #" + name;
  return false;
}

void Preprocessor::expand(const std::vector<Token>& in, std::vector<Token>& out,
                          std::set<std::string>& busy) const {
  for (const Token& t : in) {
    auto it = t.kind == Token::kIdent ? macros_.find(t.text) : macros_.end();
    // busy holds the names under expansion, which stops self-reference: with "#define A A + 1", a
    // use of A gives "A + 1" and the inner A is copied as it is.
    if (it == macros_.end() || busy.count(t.text) || busy.size() >= kMaxExpansionDepth) {
      out.push_back(t);
      continue;
    }
    // Expanded tokens report the place of use.
    std::vector<Token> body = it->second;
    for (Token& b : body) {
      b.file = t.file;
      b.line = t.line;
    }
    busy.insert(t.text);
    expand(body, out, busy);
    // Released again so that a second A later on the same line still expands.
    busy.erase(t.text);
  }
}

bool Preprocessor::evalCondition(const std::vector<Token>& toks, int64_t& value, std::string& error) const {
  // "defined X" and "defined(X)" are answered before macros expand.
  std::vector<Token> resolved;
  for (size_t i = 0; i < toks.size(); ++i) {
    // With "#define DEBUG 1", expanding first would turn "defined DEBUG" into "defined 1", which
    // has no name left to look up.
    if (!toks[i].isWord("defined")) {
      resolved.push_back(toks[i]);
      continue;
    }
    bool paren = i + 1 < toks.size() && toks[i + 1].is("(");
    size_t nameAt = i + (paren ? 2 : 1);
    if (nameAt >= toks.size() || toks[nameAt].kind != Token::kIdent ||
        (paren && (nameAt + 1 >= toks.size() || !toks[nameAt + 1].is(")")))) {
      error = "bad defined()";
      return false;
    }
    Token n = toks[i];
    n.kind = Token::kNumber;
    n.value = defined_.count(toks[nameAt].text) ? 1 : 0;
    resolved.push_back(n);
    // Moves to the last token used, and the loop steps past it: for "defined(X)" at 0 the name is
    // at 2, the ")" at 3, and reading resumes at 4.
    i = nameAt + (paren ? 1 : 0);
  }
  std::vector<Token> expanded;
  std::set<std::string> busy;
  expand(resolved, expanded, busy);
  return evalPreprocessorExpr(expanded, value, error);
}

}  // namespace qvrc
