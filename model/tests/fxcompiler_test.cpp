/*
 * Checks the compiler that turns formula text into an operand list and four-number instructions.
 * Most tests go through the compile helper, which hides the parser and reports a failure only as a
 * general message. Error tests also drive the parser directly with its own sink, because the
 * detailed text and the position are available only there. Further tests cover the nesting limit,
 * null text and two compilations running in parallel threads.
 */
#include "model/fxcompiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Operands as "t0 c2 v:a", instructions as "(1,4,2,3)(0,0,4,0)".
std::string operands(const FxPgDef& d) {
  // Instructions refer to operands by their place in this list, starting at 0, and not by
  // temporary number. In "t0 c2 v:a c1 t1 t2", t1 is operand 4.
  std::string s;
  for (const auto& o : d.operands) {
    if (!s.empty()) s += ' ';
    char buf[64];
    if (o->kind == FXO_TEMP) std::snprintf(buf, sizeof buf, "t%d", o->number);
    if (o->kind == FXO_CONSTANT) std::snprintf(buf, sizeof buf, "c%g", static_cast<double>(o->value));
    if (o->kind == FXO_VARIABLE) std::snprintf(buf, sizeof buf, "v:%s", o->name);
    s += buf;
  }
  return s;
}

std::string instructions(const FxPgDef& d) {
  std::string s;
  for (const auto& i : d.instructions) {
    char buf[64];
    // The order is operation, destination, first source, second source; an unused source is 0,
    // which is also the index of t0.
    std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", i->op, i->dest, i->src1, i->src2);
    s += buf;
  }
  return s;
}

bool compile(const std::string& text, FxPgDef& out, const char** error) {
  // The compiler object is released when this helper returns, so the error text handed back has to
  // outlive it.
  CountedPtr<FxCompiler> c(newFxCompiler(text.c_str()));
  return c->Compile(out, error);
}

TEST(FxCompiler, EmissionOrder) {
  struct Case { const char* text; const char* ops; const char* code; };
  // Operand 0 is the result, and the last instruction copies the final value into it. For
  // "2*(a+1)", (1,4,2,3) adds operands 2 and 3 into 4, (3,5,1,4) multiplies 2 by that into 5, and
  // (0,0,5,0) stores it. An operator takes its temporary after its operands, a function before its
  // arguments: "sin(x)" lists t1 ahead of x. A variable used twice, as in "a+a", gets two
  // operands.
  const Case cases[] = {
      {"a", "t0 v:a", "(0,0,1,0)"},
      {"-a", "t0 v:a t1", "(13,2,1,0)(0,0,2,0)"},
      {"sin(x)", "t0 t1 v:x", "(16,1,2,0)(0,0,1,0)"},
      {"dt()", "t0 t1", "(15,1,0,0)(0,0,1,0)"},
      {"2*(a+1)", "t0 c2 v:a c1 t1 t2", "(1,4,2,3)(3,5,1,4)(0,0,5,0)"},
      // comparisons and "or" bind at the "+" level, left to right
      {"1 < 2 < 3", "t0 c1 c2 t1 c3 t2", "(8,3,1,2)(8,5,3,4)(0,0,5,0)"},
      {"a or b and c", "t0 v:a v:b v:c t1 t2", "(6,4,2,3)(5,5,1,4)(0,0,5,0)"},
      {"a + b > c", "t0 v:a v:b t1 v:c t2", "(1,3,1,2)(7,5,3,4)(0,0,5,0)"},
      {"a > b + c", "t0 v:a v:b t1 v:c t2", "(7,3,1,2)(1,5,3,4)(0,0,5,0)"},
      {"-a*b", "t0 v:a t1 v:b t2", "(13,2,1,0)(3,4,2,3)(0,0,4,0)"},
      {"not a and b", "t0 v:a t1 v:b t2", "(14,2,1,0)(6,4,2,3)(0,0,4,0)"},
      {"- -a", "t0 v:a t1 t2", "(13,2,1,0)(13,3,2,0)(0,0,3,0)"},
      {"max(T1, T2) > 21 and not DI3", "t0 t1 v:T1 v:T2 c21 v:DI3 t2 t3 t4",
       "(20,1,2,3)(14,6,5,0)(6,7,4,6)(7,8,1,7)(0,0,8,0)"},
      {"pow(2, 3) - mod(a, b) / c", "t0 t1 c2 c3 t2 v:a v:b v:c t3 t4",
       "(24,1,2,3)(21,4,5,6)(4,8,4,7)(2,9,1,8)(0,0,9,0)"},
      {"sqrt(exp(log(cos(x))))", "t0 t1 t2 t3 t4 v:x", "(17,4,5,0)(23,3,4,0)(22,2,3,0)(18,1,2,0)(0,0,1,0)"},
      {"min(a,b)", "t0 t1 v:a v:b", "(19,1,2,3)(0,0,1,0)"},
      {"(a - b) - c", "t0 v:a v:b t1 v:c t2", "(2,3,1,2)(2,5,3,4)(0,0,5,0)"},
      {"a - (b - c)", "t0 v:a v:b v:c t1 t2", "(2,4,2,3)(2,5,1,4)(0,0,5,0)"},
      {"a+a", "t0 v:a v:a t1", "(1,3,1,2)(0,0,3,0)"},
      // numbers in the forms the lexer reads
      {"0x10", "t0 c16", "(0,0,1,0)"},
      {"1.5e3", "t0 c1500", "(0,0,1,0)"},
      {"1.", "t0 c1", "(0,0,1,0)"},
      {"2.5E-1", "t0 c0.25", "(0,0,1,0)"},
      // text after the first complete expression is ignored
      {"a b", "t0 v:a", "(0,0,1,0)"},
      {"a)", "t0 v:a", "(0,0,1,0)"},
      {"a 'comment", "t0 v:a", "(0,0,1,0)"},
      {"a ' # illegal after the quote", "t0 v:a", "(0,0,1,0)"},
  };
  for (const auto& c : cases) {
    FxPgDef d;
    // A successful compilation must leave the caller's error pointer alone, which this marker text
    // reveals.
    const char* err = "untouched";
    ASSERT_TRUE(compile(c.text, d, &err)) << c.text;
    EXPECT_STREQ(err, "untouched");
    EXPECT_EQ(operands(d), c.ops) << c.text;
    EXPECT_EQ(instructions(d), c.code) << c.text;
  }
}

TEST(FxCompiler, OperatorCodes) {
  struct Case { const char* op; int code; };
  const Case cases[] = {{"+", 1}, {"-", 2}, {"*", 3}, {"/", 4}, {"or", 5}, {"|", 5}, {"and", 6}, {"&", 6},
                        {">", 7}, {"<", 8}, {">=", 9}, {"<=", 10}, {"=", 11}, {"<>", 12}, {"!=", 12}};
  for (const auto& c : cases) {
    FxPgDef d;
    const char* err = nullptr;
    // The spaces keep word operators apart from the names; "aorb" would be read as one identifier.
    std::string text = std::string("a ") + c.op + " b";
    ASSERT_TRUE(compile(text, d, &err)) << text;
    char expected[64];
    // Operand 0 is t0, a and b are 1 and 2, and the temporary for the result is 3.
    std::snprintf(expected, sizeof expected, "(%d,3,1,2)(0,0,3,0)", c.code);
    EXPECT_EQ(instructions(d), expected) << text;
  }
  FxPgDef d;
  // Passing no error pointer is accepted when the text compiles. "!" gives the same code, 14, as
  // "not".
  ASSERT_TRUE(compile("!a", d, nullptr));
  EXPECT_EQ(instructions(d), "(14,2,1,0)(0,0,2,0)");
}

TEST(FxCompiler, OperandDetails) {
  FxPgDef d;
  ASSERT_TRUE(compile("3.7", d, nullptr));
  ASSERT_EQ(d.operands.size(), 2u);
  EXPECT_EQ(d.operands[1]->kind, FXO_CONSTANT);
  EXPECT_EQ(d.operands[1]->value, 3.7f);
  EXPECT_EQ(d.operands[1]->number, 0);
  // Even a lone constant needs the result temporary, so the count is 1 and the constant sits at
  // index 1.
  EXPECT_EQ(d.tempCount, 1);

  FxPgDef v;
  std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
  ASSERT_TRUE(compile(name, v, nullptr));
  // Names are cut to 19 characters without an error, so two variables that differ only later on
  // end up with the same name.
  EXPECT_STREQ(v.operands[1]->name, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(v.operands[1]->value, 0.0f);
}

TEST(FxCompiler, SyntaxErrors) {
  struct Case { const char* text; const char* detail; int position; };
  // The position is the offset of the token that did not fit: in "max(a)" it is 5, the closing
  // bracket, and for text that stops too early it is the text's length. "a+b;" fails although
  // "a+b" is complete, because the token after it is still read.
  const Case cases[] = {
      {"", "expected identifier, number, or (expression)", 0},
      {"   ", "expected identifier, number, or (expression)", 3},
      {"max(a)", "Expected COMMA", 5},
      {"min(a, b", "Expected ')'", 8},
      {"(a", "Expected ')'", 2},
      {"dt", "Expected '('", 2},
      {"dt(1)", "Expected ')'", 3},
      {"sin x", "Expected '('", 4},
      {"'a", "expected identifier, number, or (expression)", 0},
      {"dv", "expected identifier, number, or (expression)", 0},
      {"a + dv(b)", "expected identifier, number, or (expression)", 4},
      {"a +", "expected identifier, number, or (expression)", 3},
      {"a * )", "expected identifier, number, or (expression)", 4},
      {".5", "Illegal character", 0},
      {"x + #", "Illegal character", 4},
      {"a+b;", "Illegal character", 3},
  };
  for (const auto& c : cases) {
    FxPgDef d;
    const char* err = nullptr;
    EXPECT_FALSE(compile(c.text, d, &err)) << c.text;
    EXPECT_STREQ(err, "Syntax error") << c.text;

    FxPgDef d2;
    ExpDefinition sink(d2);
    // The parser is declared outside the try block because its message and position are both read
    // after the throw.
    ExpCompiler parser;
    const char* detail = nullptr;
    try {
      parser.Compile(sink, c.text);
    } catch (const char* e) {
      detail = e;
    }
    ASSERT_NE(detail, nullptr) << c.text;
    EXPECT_STREQ(detail, c.detail) << c.text;
    EXPECT_EQ(parser.Position(), c.position) << c.text;
  }
}

TEST(FxCompiler, NestingIsLimited) {
  const int limit = ExpCompiler::kMaxNesting;
  struct Case { std::string open, close; };
  // Brackets, prefix operators and function calls each use up nesting levels, so each shape is
  // tested alone.
  const Case shapes[] = {{"(", ")"}, {"-", ""}, {"not ", ""}, {"sin(", ")"}, {"max(1,", ")"}};
  for (const auto& s : shapes) {
    std::string ok, deep;
    for (int i = 0; i < limit; ++i) ok += s.open;
    ok += "a";
    for (int i = 0; i < limit; ++i) ok += s.close;
    // One more level than the accepted text, which places the limit exactly at kMaxNesting.
    deep = s.open + ok + s.close;
    FxPgDef d1, d2;
    const char* err = nullptr;
    EXPECT_TRUE(compile(ok, d1, &err)) << s.open;
    EXPECT_FALSE(compile(deep, d2, &err)) << s.open;
    EXPECT_STREQ(err, "Syntax error");
  }
  // A very deep text fails without exhausting the stack.
  FxPgDef d;
  const char* err = nullptr;
  // With 100000 open brackets, the limit must stop the descent long before the text ends.
  EXPECT_FALSE(compile(std::string(100000, '('), d, &err));
}

// Each compilation keeps its own "Expected %s" text.
TEST(FxCompiler, ErrorTextsPerCompilation) {
  auto run = [](const char* text, const char* expected, bool* ok) {
    *ok = true;
    // Many repetitions make the two threads likely to overlap; a message buffer shared between
    // them could then show the other thread's text.
    for (int i = 0; i < 2000; ++i) {
      FxPgDef d;
      ExpDefinition sink(d);
      ExpCompiler parser;
      try {
        parser.Compile(sink, text);
        *ok = false;
      } catch (const char* e) {
        if (std::string(e) != expected) *ok = false;
      }
    }
  };
  bool ok1 = false, ok2 = false;
  // Each thread writes only its own flag, and the flags are read after both joins, so no lock is
  // needed.
  std::thread a(run, "max(a)", "Expected COMMA", &ok1);
  std::thread b(run, "(a", "Expected ')'", &ok2);
  a.join();
  b.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

TEST(FxCompiler, NullTextFails) {
  CountedPtr<FxCompiler> c(newFxCompiler(nullptr));
  FxPgDef d;
  const char* err = nullptr;
  // Null text is reported as an ordinary syntax error.
  EXPECT_FALSE(c->Compile(d, &err));
  EXPECT_STREQ(err, "Syntax error");
}

}  // namespace
