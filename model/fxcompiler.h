// The f(x) expression compiler: a recursive-descent parser that emits a
// three-address code (operands and instructions) while it parses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/fxlexer.h"
#include "qvtoolslib/countedptr.h"

enum FxOperandKind : int32_t { FXO_CONSTANT = 0, FXO_TEMP = 1, FXO_VARIABLE = 2 };

struct FxOperand {
  int32_t kind = FXO_CONSTANT;
  char name[20] = {};  // variables: the identifier, at most 19 characters
  int32_t number = 0;  // temporaries: 0, 1, 2 ... in order of creation
  float value = 0;     // constants
};

// Operation codes of the instructions.
enum FxOpCode : int32_t {
  FXOP_ASSIGN = 0, FXOP_ADD, FXOP_SUB, FXOP_MUL, FXOP_DIV, FXOP_OR, FXOP_AND,
  FXOP_GT, FXOP_LT, FXOP_GE, FXOP_LE, FXOP_EQ, FXOP_NE, FXOP_NEG, FXOP_NOT,
  FXOP_DT, FXOP_SIN, FXOP_COS, FXOP_SQRT, FXOP_MIN, FXOP_MAX, FXOP_MOD,
  FXOP_EXP, FXOP_LOG, FXOP_POW,
};

// Operands are referred to by their place in the operand list; unused
// sources hold 0.
struct FxInstr {
  int32_t op = 0;
  int32_t dest = 0;
  int32_t src1 = 0;
  int32_t src2 = 0;
};

class bStream;

// One compiled expression.
struct FxPgDef {
  std::vector<CountedPtr<FxOperand>> operands;
  std::vector<CountedPtr<FxInstr>> instructions;
  int32_t tempCount = 0;

  // No record header: i32 operand count, per operand kind, 20-byte name,
  // temporary number and f32 value; i32 instruction count, per instruction
  // its four i32 fields.
  void save(bStream& out) const;
};

// The sink into which the parser emits; each operand factory returns the
// new operand's place in the list.
class ExpProvider {
 public:
  virtual ~ExpProvider() = default;
  virtual int32_t NewTemp() = 0;
  virtual int32_t Constant(double value) = 0;
  virtual int32_t Variable(const char* name) = 0;
  virtual void Emit(int32_t op, int32_t dest, int32_t first, int32_t second) = 0;
};

// Appends to one FxPgDef; owns nothing.
class ExpDefinition : public ExpProvider {
 public:
  explicit ExpDefinition(FxPgDef& def) : def_(def) {}
  int32_t NewTemp() override;
  int32_t Constant(double value) override;
  int32_t Variable(const char* name) override;
  void Emit(int32_t op, int32_t dest, int32_t first, int32_t second) override;

 private:
  int32_t append(FxOperand* o);
  FxPgDef& def_;
};

// The parser. Compile throws its error texts as const char*; FxCompiler
// turns them into a false result. Each compiler keeps its own error buffer,
// so compilations on different threads never share one.
class ExpCompiler {
 public:
  // Parentheses, unary operators and function calls nest at most this deep.
  static constexpr int kMaxNesting = 200;

  ExpCompiler() = default;
  ExpCompiler(const ExpCompiler&) = delete;
  ExpCompiler& operator=(const ExpCompiler&) = delete;

  bool Compile(ExpProvider& out, const char* text);
  // Byte offset of the token at which the last compilation stopped.
  int32_t Position() const { return lexer_ ? lexer_->Position() : 0; }

 private:
  int32_t expression();
  int32_t term();
  int32_t factor();
  int32_t nested(int32_t (ExpCompiler::*parse)());
  void expect(int32_t kind);
  Token& tok() { return lexer_->Current(); }

  ExpProvider* out_ = nullptr;
  CountedPtr<FxLexer> lexer_;
  int nesting_ = 0;
  char error_[80] = {};
};

class FxCompiler {
 public:
  virtual ~FxCompiler() = default;
  // Compiles the kept text into out (given empty). On a syntax error *error
  // becomes "Syntax error" and the result is false; out must not be used then.
  virtual bool Compile(FxPgDef& out, const char** error) = 0;
};

class FxCompilerImpl : public FxCompiler {
 public:
  explicit FxCompilerImpl(const char* text) : text_(text != nullptr ? text : "") {}
  bool Compile(FxPgDef& out, const char** error) override;

 private:
  std::string text_;
};

FxCompiler* newFxCompiler(const char* text);
