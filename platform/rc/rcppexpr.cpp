// Conditions of #if and #elif: C operators on 64-bit integers.
#include "platform/rc/rcpreproc.h"

namespace qvrc {

namespace {

// Evaluates a condition while parsing it, with no tree in between: the parsing methods read tokens
// from pos_ onward and leave their result in v. Control runs from parse through ternary and binary
// to unary, which goes back to ternary for parentheses. A false return means failure, with the
// message in the caller's error string. An object serves one parse call, since pos_ is not reset.
class CondParser {
 public:
  CondParser(const std::vector<Token>& t, std::string& error) : t_(t), error_(error) {}

  bool parse(int64_t& v) {
    if (!ternary(v)) return false;
    // Leftover tokens are an error: "1 2" stops after the 1 and reports "unexpected 2 in
    // condition".
    if (pos_ != t_.size()) return fail("unexpected " + t_[pos_].text + " in condition");
    return true;
  }

 private:
  bool fail(const std::string& m) {
    // The first, innermost message wins: for "(1 / 0)" the division message survives the "missing
    // )" failure that follows it.
    if (error_.empty()) error_ = m;
    return false;
  }
  bool peek(const char* p) const { return pos_ < t_.size() && t_[pos_].is(p); }
  bool accept(const char* p) {
    if (!peek(p)) return false;
    ++pos_;
    return true;
  }

  bool ternary(int64_t& v) {
    if (!binary(0, v)) return false;
    if (!accept("?")) return true;
    int64_t a = 0, b = 0;
    if (!ternary(a) || !accept(":") || !ternary(b)) return fail("bad ?: in condition");
    v = v ? a : b;
    return true;
  }

  static int level(const std::string& op) {
    static const char* const levels[][4] = {{"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="},
                                            {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    for (int l = 0; l < 10; ++l) {
      for (const char* o : levels[l]) {
        if (o && op == o) return l;
      }
    }
    // Lower than any minLevel, so "?", ":" and ")" end the loop in binary.
    return -1;
  }

  bool binary(int minLevel, int64_t& v) {
    if (!unary(v)) return false;
    while (pos_ < t_.size() && t_[pos_].kind == Token::kPunct) {
      int l = level(t_[pos_].text);
      if (l < minLevel) break;
      std::string op = t_[pos_++].text;
      int64_t r = 0;
      // Asking for l + 1 groups equal levels from the left: in "8 - 3 - 2" the right side stops at
      // the second "-", giving 5 and then 3. In "1 + 2 * 3" the right side takes the "*" first,
      // giving 7.
      if (!binary(l + 1, r)) return false;
      if ((op == "/" || op == "%") && r == 0) return fail("division by zero in condition");
      v = apply(op, v, r);
    }
    return true;
  }

  static int64_t apply(const std::string& op, int64_t a, int64_t b) {
    uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    if (op == "||") return a || b;
    if (op == "&&") return a && b;
    if (op == "|") return static_cast<int64_t>(ua | ub);
    if (op == "^") return static_cast<int64_t>(ua ^ ub);
    if (op == "&") return static_cast<int64_t>(ua & ub);
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    // The count is taken modulo 64, because a shift by 64 or more is undefined in C++: 1 << 65
    // gives 2.
    if (op == "<<") return static_cast<int64_t>(ua << (ub & 63));
    if (op == ">>") return static_cast<int64_t>(ua >> (ub & 63));
    if (op == "+") return static_cast<int64_t>(ua + ub);
    if (op == "-") return static_cast<int64_t>(ua - ub);
    if (op == "*") return static_cast<int64_t>(ua * ub);
    // INT64_MIN / -1 does not fit in 64 bits, so it yields INT64_MIN. binary has already refused a
    // zero divisor.
    if (op == "/") return (a == INT64_MIN && b == -1) ? a : a / b;
    return (a == INT64_MIN && b == -1) ? 0 : a % b;
  }

  bool unary(int64_t& v) {
    if (pos_ >= t_.size()) return fail("condition ends early");
    const Token& t = t_[pos_];
    if (t.is("!") || t.is("~") || t.is("-") || t.is("+")) {
      ++pos_;
      if (!unary(v)) return false;
      if (t.is("!")) v = !v;
      if (t.is("~")) v = ~v;
      if (t.is("-")) v = static_cast<int64_t>(0 - static_cast<uint64_t>(v));
      return true;
    }
    if (t.is("(")) {
      ++pos_;
      if (!ternary(v) || !accept(")")) return fail("missing ) in condition");
      return true;
    }
    ++pos_;
    if (t.kind == Token::kNumber) {
      v = t.value;
      return true;
    }
    if (t.kind == Token::kIdent) {
      v = 0;  // an unknown name counts as 0
      return true;
    }
    return fail("unexpected " + t.text + " in condition");
  }

  const std::vector<Token>& t_;
  std::string& error_;
  size_t pos_ = 0;
};

}  // namespace

bool evalPreprocessorExpr(const std::vector<Token>& toks, int64_t& value, std::string& error) {
  // fail writes only into an empty string, so an old message would hide the new one.
  error.clear();
  CondParser p(toks, error);
  return p.parse(value);
}

}  // namespace qvrc
