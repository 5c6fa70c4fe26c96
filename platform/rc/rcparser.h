// The statement parser of resource scripts, over preprocessed tokens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rc/rccompiler.h"
#include "platform/rc/rcpreproc.h"
#include "platform/rc/rctoken.h"
#include "platform/resources.h"

namespace qvrc {

// Walks an already preprocessed token list and is bound to one RcScript for its results. The
// object owns the tokens and its position in them, and run is the one public method; the token,
// value and statement methods behind it are private. It holds pp and out by reference, so both
// must outlive it.
class Parser {
 public:
  Parser(std::vector<Token> toks, const Preprocessor& pp, RcScript& out)
      : toks_(std::move(toks)), pp_(pp), out_(out) {
    // The kind stays at its default kEnd, so no is() or isWord() test matches this token, whatever
    // its text.
    end_.text = "end of script";
    if (!toks_.empty()) {
      end_.file = toks_.back().file;
      end_.line = toks_.back().line;
    }
  }
  bool run(std::string& error);

 private:
  // token access
  const Token& peek(size_t ahead = 0) const;
  const Token& next();
  bool accept(const char* punct);
  bool acceptWord(const char* word);
  bool expect(const char* punct);
  bool expectBegin();
  bool atBlockEnd() const;
  bool fail(const Token& at, const std::string& message);

  // values
  bool number(int64_t& value, bool* isLong = nullptr);
  bool intValue(int& value);
  bool style(uint32_t& value, uint32_t* given = nullptr);
  bool string(std::string& value);
  bool textOrOrdinal(std::string& value);
  bool orExpr(int64_t& v, bool& isLong);
  bool andExpr(int64_t& v, bool& isLong);
  bool addExpr(int64_t& v, bool& isLong);
  bool unaryExpr(int64_t& v, bool& isLong);
  void skipMemoryOptions();

  // statements
  bool statement();
  bool addResource(CompiledResource res, const Token& at);
  bool fileResource(int type, int id, const Token& at);
  bool stringTable();
  bool rcData(int id, const Token& at);
  bool dialog(int id, const Token& at);
  bool dialogOptions(platform::DialogTemplate& d);
  bool control(platform::DialogTemplate& d);
  bool menu(int id, const Token& at, bool extended);
  bool menuItems(std::vector<platform::MenuItem>& items, bool extended, int depth);
  bool menuItem(std::vector<platform::MenuItem>& items, bool extended, int depth);
  bool accelerators(int id, const Token& at);

  std::vector<Token> toks_;
  Token end_;  // what peek() gives past the last token
  size_t pos_ = 0;
  const Preprocessor& pp_;
  RcScript& out_;
  std::string error_;
};

}  // namespace qvrc
