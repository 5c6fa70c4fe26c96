// The preprocessor of resource scripts: #include, #define, #undef and the
// conditionals (#if, #ifdef, #ifndef, #elif, #else, #endif). Headers
// (.h, .hh, .hpp, .c) contribute only their directives, as usual for
// resource scripts; other included files contribute their statements too.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/rc/rctoken.h"

namespace qvrc {

class Preprocessor {
 public:
  explicit Preprocessor(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {}

  // Preprocesses a script file into statement tokens with macros expanded.
  bool runFile(const std::string& path, std::vector<Token>& out, std::string& error);
  // The same for a script held in memory; `dir` resolves its includes.
  bool runText(const std::string& text, const std::string& name, const std::string& dir,
               std::vector<Token>& out, std::string& error);

  // Every file read, the script first (for the build's dependency list).
  const std::vector<std::string>& files() const { return files_; }
  // Resolves a file named by the script: the folder of `fromFile`, then the
  // include folders; empty when not found.
  std::string resolve(const std::string& name, const std::string& fromFile, bool quoted) const;

 private:
  struct Cond {
    bool active;      // lines are taken
    bool taken;       // some branch of this group was taken
    bool outerActive;
  };
  bool processText(const std::string& text, const std::string& file, bool headerOnly, int depth,
                   std::vector<Token>& out, std::string& error);
  bool directive(const std::vector<Token>& toks, const std::string& rest, const std::string& file, int line,
                 std::vector<Cond>& conds, std::string& error);
  bool include(const std::vector<Token>& toks, const std::string& rest, const std::string& file,
               int line, int depth, std::vector<Token>& out, std::string& error);
  void expand(const std::vector<Token>& in, std::vector<Token>& out, std::set<std::string>& busy) const;
  bool evalCondition(const std::vector<Token>& toks, int64_t& value, std::string& error) const;

  std::vector<std::string> includeDirs_;
  std::map<std::string, std::vector<Token>> macros_;
  std::set<std::string> defined_;  // also function-like macros, which are not expanded
  std::vector<std::string> files_;
};

// Evaluates a preprocessor condition whose macros are expanded; unknown
// identifiers count as 0.
bool evalPreprocessorExpr(const std::vector<Token>& toks, int64_t& value, std::string& error);

}  // namespace qvrc
