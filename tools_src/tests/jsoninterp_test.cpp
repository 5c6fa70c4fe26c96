/*
 * Checks lookups by dotted path in one JSON document: which member a path reaches, how its value
 * is converted, and the exact text of a failure. The getters return success as a bool and hand the
 * error text back through a pointer. Further tests cover a string buffer that is too small, text
 * that does not parse and a very long path.
 */
#include "qvtoolslib/jsoninterp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The odd members exist for path rules: a key with a dot, a key made of two brackets, numbers held
// as strings, and a value too large for a float.
const char kDoc[] = R"({
  "a": [5, 6],
  "name": "Ottawa, ON",
  "nine": "123456789",
  "big": 1e300,
  "frac": 21.75,
  "dotted.key": 7,
  "[]": 3,
  "forecast": {"simpleforecast": {"forecastday": [
      {"high": {"celsius": "12"}}, {"high": {"celsius": "-3"}}]}},
  "flag": true
})";

class JsonTest : public ::testing::Test {
 protected:
  std::unique_ptr<JsonInterpreter> json{newJsonInterpreter(kDoc)};
  const char* err = nullptr;
};

TEST_F(JsonTest, PathsFindNumbersAndStrings) {
  int32_t i = 0;
  EXPECT_TRUE(json->GetInteger("a.[0]", &i, &err));
  EXPECT_EQ(i, 5);
  EXPECT_TRUE(json->GetInteger("A.[1]", &i, &err));  // letter case is ignored
  EXPECT_EQ(i, 6);
  // Empty tokens between dots are dropped, so this path is the same as a.[1].
  EXPECT_TRUE(json->GetInteger("..a..[1].", &i, &err));  // runs of dots split once
  EXPECT_EQ(i, 6);
  EXPECT_TRUE(json->GetInteger(" a . [0] ", &i, &err));  // tokens are trimmed
  EXPECT_EQ(i, 5);
  EXPECT_TRUE(json->GetInteger("\"dotted.key\"", &i, &err));  // quotes keep the dot
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(json->GetInteger("[]", &i, &err));  // two characters: a member name
  EXPECT_EQ(i, 3);
  float f = 0;
  EXPECT_TRUE(json->GetNumber("frac", &f, &err));
  EXPECT_FLOAT_EQ(f, 21.75f);
  EXPECT_TRUE(json->GetNumber("big", &f, &err));
  // 1e300 is beyond the float range, and the call still succeeds with infinity.
  EXPECT_TRUE(std::isinf(f));
  char buf[64];
  EXPECT_TRUE(json->GetString("forecast.simpleforecast.forecastday.[1].high.celsius", buf, sizeof buf, &err));
  // The index [1] picks the second day, and its value is a string in the document, so GetString is
  // the fitting getter.
  EXPECT_STREQ(buf, "-3");
  EXPECT_TRUE(json->GetString("name", buf, sizeof buf, &err));
  EXPECT_STREQ(buf, "Ottawa, ON");
}

TEST_F(JsonTest, FailuresGiveTheirTexts) {
  // A failure names the path only as far as it got: forecast.nothing.celsius stops at
  // forecast.nothing. The GetNumber rows expect the GetInteger prefix as well. A path of dots
  // alone counts as no name at all.
  struct Case {
    const char* path;
    char getter;  // i integer, n number, s string
    const char* text;
  } cases[] = {
      {"a.[2]", 'i', " GetInteger Error: a.[2] not found "},
      {"forecast.simpleforecast.x", 'i', " GetInteger Error: forecast.simpleforecast.x not found "},
      {"forecast.nothing.celsius", 'n', " GetInteger Error: forecast.nothing not found "},
      {"", 'i', " GetInteger Error: No JSON parameter name specified "},
      {"...", 's', " GetString Error: No JSON parameter name specified "},
      {"name", 'n', " GetInteger Error: name is not number type "},
      {"frac", 's', " GetString Error: frac is not string type "},
      {"flag", 'i', " GetInteger Error: flag is not number type "},
      {"frac.x", 'i', " GetInteger Error: frac.x is not an object "},
      {"a.[x]", 'i', " GetInteger Error: a.[x] is not number type "},  // [x] is index 0 -> 5
      {"a.[99999999999]", 'i', " GetInteger Error: a.[99999999999] not found "},
  };
  for (const Case& c : cases) {
    int32_t i = 0;
    float f = 0;
    char buf[64];
    bool ok = c.getter == 'i'   ? json->GetInteger(c.path, &i, &err)
              : c.getter == 'n' ? json->GetNumber(c.path, &f, &err)
                                : json->GetString(c.path, buf, sizeof buf, &err);
    // This row succeeds, so it is checked by value and its text column is not compared.
    if (std::string(c.path) == "a.[x]") {
      EXPECT_TRUE(ok);
      EXPECT_EQ(i, 5);
      continue;
    }
    EXPECT_FALSE(ok) << c.path;
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err, c.text);
  }
}

TEST_F(JsonTest, StringBufferMustHoldTerminator) {
  char buf[10];
  // The value has 9 characters and needs 10 bytes with the closing zero, so a buffer of 9 is
  // refused rather than given a cut string.
  EXPECT_FALSE(json->GetString("nine", buf, 9, &err));
  EXPECT_STREQ(err, " GetString Error: buffer too small, requires 10 bytes ");
  EXPECT_TRUE(json->GetString("nine", buf, 10, &err));
  EXPECT_STREQ(buf, "123456789");
  // The failure left the tree as it was.
  int32_t i = 0;
  EXPECT_TRUE(json->GetInteger("a.[0]", &i, &err));
}

TEST(JsonInterpreter, TextThatDoesNotParse) {
  for (const char* text : {"{\"a\": ", "", static_cast<const char*>(nullptr)}) {
    std::unique_ptr<JsonInterpreter> j(newJsonInterpreter(text));
    // Creation gives an object even for broken, empty or null text; the parse error appears when a
    // getter is called.
    ASSERT_NE(j, nullptr);
    const char* err = nullptr;
    int32_t i = 0;
    EXPECT_FALSE(j->GetInteger("a", &i, &err));
    EXPECT_STREQ(err, " GetInteger Error: Parse error:: not valid json ");
  }
}

TEST(JsonInterpreter, LongPathIsCutNotOverrun) {
  std::unique_ptr<JsonInterpreter> j(newJsonInterpreter("{}"));
  // The error text would repeat the 3000-character path, but must stay below 1024 characters.
  std::string path(3000, 'x');
  const char* err = nullptr;
  int32_t i = 0;
  EXPECT_FALSE(j->GetInteger(path.c_str(), &i, &err));
  EXPECT_LT(std::strlen(err), 1024u);
}

}  // namespace
