/*
 * Compiles the text of an f(x) expression into a flat program of operands and of instructions that
 * refer to them by index. ExpCompiler is a recursive descent parser that looks at one lexer token
 * at a time; for each part it recognises it asks the ExpProvider for operands and emits the
 * instruction, and ExpDefinition stores both in the FxPgDef. Lexer and parser throw errors as C
 * strings, which FxCompilerImpl::Compile turns into a false result.
 */
#include "model/fxcompiler.h"

#include <cstdio>
#include <new>

#include "model/textfield.h"

namespace {

// Comparisons and "or" share one level with plus and minus, and "and" shares one with
// multiplication, so a > b + 1 groups as (a > b) + 1. The closing 0 ends the scan in IsOneOf; a
// kind added here also needs a case in the matching switch below, or it throws.
const int32_t kAdditive[] = {FX_PLUS, FX_MINUS, FX_OR, FX_GT, FX_LT, FX_GE, FX_LE, FX_EQ, FX_NEQ, 0};
const int32_t kMultiplicative[] = {FX_STAR, FX_DIV, FX_AND, 0};

int32_t additiveCode(int32_t kind) {
  switch (kind) {
    case FX_PLUS: return FXOP_ADD;
    case FX_MINUS: return FXOP_SUB;
    case FX_OR: return FXOP_OR;
    case FX_GT: return FXOP_GT;
    case FX_LT: return FXOP_LT;
    case FX_GE: return FXOP_GE;
    case FX_LE: return FXOP_LE;
    case FX_EQ: return FXOP_EQ;
    case FX_NEQ: return FXOP_NE;
    default: throw "expected \"+ | -\"";
  }
}

int32_t multiplicativeCode(int32_t kind) {
  switch (kind) {
    case FX_STAR: return FXOP_MUL;
    case FX_DIV: return FXOP_DIV;
    case FX_AND: return FXOP_AND;
    default: throw "expected \"* & /\"";
  }
}

}  // namespace

int32_t ExpDefinition::append(FxOperand* o) {
  def_.operands.emplace_back(o);
  return static_cast<int32_t>(def_.operands.size()) - 1;
}

// The number counts temporaries alone while the returned index counts all operands, so the two
// part as soon as a variable or constant is added.
int32_t ExpDefinition::NewTemp() {
  auto* o = new FxOperand;
  o->kind = FXO_TEMP;
  o->number = def_.tempCount++;
  return append(o);
}

int32_t ExpDefinition::Constant(double value) {
  auto* o = new FxOperand;
  o->kind = FXO_CONSTANT;
  o->value = static_cast<float>(value);
  return append(o);
}

int32_t ExpDefinition::Variable(const char* name) {
  auto* o = new FxOperand;
  o->kind = FXO_VARIABLE;
  copyString(o->name, name, sizeof o->name);
  return append(o);
}

void ExpDefinition::Emit(int32_t op, int32_t dest, int32_t first, int32_t second) {
  auto* i = new FxInstr;
  i->op = op;
  i->dest = dest;
  i->src1 = first;
  i->src2 = second;
  def_.instructions.emplace_back(i);
}

bool ExpCompiler::Compile(ExpProvider& out, const char* text) {
  out_ = &out;
  nesting_ = 0;
  lexer_.reset(new FxLexer());
  lexer_->Reset(text);
  // The result temporary is made first, so in an empty definition it is operand 0. For a+b*2 the
  // operands are 0 result, 1 a, 2 b, 3 constant 2, 4 and 5 temporaries; the code is MUL 4,2,3,
  // then ADD 5,1,4, then ASSIGN 0,5.
  int32_t r = out.NewTemp();
  int32_t v = expression();
  out.Emit(FXOP_ASSIGN, r, v, 0);
  return true;
}

int32_t ExpCompiler::expression() {
  int32_t left = term();
  while (tok().IsOneOf(kAdditive)) {
    int32_t op = additiveCode(tok().Kind());
    lexer_->Next();
    int32_t right = term();
    int32_t t = out_->NewTemp();
    out_->Emit(op, t, left, right);
    // Carrying the result on as the left side makes a-b-c mean (a-b)-c.
    left = t;
  }
  return left;
}

int32_t ExpCompiler::term() {
  int32_t left = factor();
  while (tok().IsOneOf(kMultiplicative)) {
    int32_t op = multiplicativeCode(tok().Kind());
    lexer_->Next();
    int32_t right = factor();
    int32_t t = out_->NewTemp();
    out_->Emit(op, t, left, right);
    left = t;
  }
  return left;
}

// One level deeper; the parser's recursion stays bounded whatever the text.
int32_t ExpCompiler::nested(int32_t (ExpCompiler::*parse)()) {
  // A throw skips the decrement below, which is why Compile sets nesting_ back to 0. Chains such
  // as a+b+c loop in expression and cost no level; unary operators, parentheses and function
  // arguments do.
  if (++nesting_ > kMaxNesting) throw "Expression nested too deeply";
  int32_t v = (this->*parse)();
  --nesting_;
  return v;
}

void ExpCompiler::expect(int32_t kind) {
  if (tok().Kind() != kind) {
    // The message lives in a member, so the thrown pointer stays valid as long as the compiler
    // object does.
    std::snprintf(error_, sizeof error_, "Expected %s", fxKindName(kind));
    throw static_cast<const char*>(error_);
  }
  lexer_->Next();
}

int32_t ExpCompiler::factor() {
  int32_t kind = tok().Kind();
  switch (kind) {
    case FX_MINUS:
    case FX_NOT: {
      lexer_->Next();
      // The operand is a factor, so a unary operator binds tighter than a binary one: -a*b is
      // (-a)*b, and not a > b is (not a) > b.
      int32_t v = nested(&ExpCompiler::factor);
      int32_t t = out_->NewTemp();
      out_->Emit(kind == FX_MINUS ? FXOP_NEG : FXOP_NOT, t, v, 0);
      return t;
    }
    case FX_IDENT: {
      char name[40];
      int32_t v = out_->Variable(tok().Text(name));
      lexer_->Next();
      return v;
    }
    case FX_NUMBER: {
      int32_t v = out_->Constant(tok().Value());
      lexer_->Next();
      return v;
    }
    case FX_LPAREN: {
      lexer_->Next();
      int32_t v = nested(&ExpCompiler::expression);
      expect(FX_RPAREN);
      return v;
    }
    case FX_DT: {
      lexer_->Next();
      int32_t t = out_->NewTemp();
      out_->Emit(FXOP_DT, t, 0, 0);
      expect(FX_LPAREN);
      expect(FX_RPAREN);
      return t;
    }
    case FX_SIN: case FX_COS: case FX_SQRT: case FX_EXPF: case FX_LOG: {
      int32_t code = kind == FX_SIN ? FXOP_SIN : kind == FX_COS ? FXOP_COS : kind == FX_SQRT ? FXOP_SQRT
                   : kind == FX_EXPF ? FXOP_EXP : FXOP_LOG;
      lexer_->Next();
      int32_t t = out_->NewTemp();
      expect(FX_LPAREN);
      int32_t v = nested(&ExpCompiler::expression);
      out_->Emit(code, t, v, 0);
      expect(FX_RPAREN);
      return t;
    }
    case FX_MIN: case FX_MAX: case FX_MOD: case FX_POW: {
      int32_t code = kind == FX_MIN ? FXOP_MIN : kind == FX_MAX ? FXOP_MAX : kind == FX_MOD ? FXOP_MOD : FXOP_POW;
      lexer_->Next();
      int32_t t = out_->NewTemp();
      expect(FX_LPAREN);
      int32_t a = nested(&ExpCompiler::expression);
      expect(FX_COMMA);
      int32_t b = nested(&ExpCompiler::expression);
      out_->Emit(code, t, a, b);
      expect(FX_RPAREN);
      return t;
    }
    default:
      throw "expected identifier, number, or (expression)";
  }
}

bool FxCompilerImpl::Compile(FxPgDef& out, const char** error) {
  ExpDefinition def(out);
  ExpCompiler compiler;
  try {
    return compiler.Compile(def, text_.c_str());
  } catch (const char*) {
    // The thrown text is replaced by one fixed message. Operands and instructions appended before
    // the error are not taken back here.
    if (error != nullptr) *error = "Syntax error";
    return false;
  }
}

FxCompiler* newFxCompiler(const char* text) { return new (std::nothrow) FxCompilerImpl(text); }
