// The count of a flash's failed attempts under its caller's policy, the
// pause before a retry, and the erase that settles only when it went
// through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/devisp.h"
#include "runtime/flashexchange.h"

namespace {

struct AttemptsCase {
  const char* what;
  int32_t attempts;
  std::string outcomes;  // an attempt a letter: o went through, x failed
  std::string expected;  // d done, a again, g give up
};

class FlashAttemptsTest : public ::testing::TestWithParam<AttemptsCase> {};

TEST_P(FlashAttemptsTest, CountsFailuresInARow) {
  const AttemptsCase& c = GetParam();
  SCOPED_TRACE(c.what);
  FlashPolicy policy;
  policy.attempts = c.attempts;
  FlashAttempts attempts(policy);
  std::string outcome;
  for (char o : c.outcomes) {
    const FlashTry t = attempts.Judge(o == 'o');
    outcome += t == FlashTry::kDone ? 'd' : t == FlashTry::kAgain ? 'a' : 'g';
  }
  EXPECT_EQ(outcome, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, FlashAttemptsTest,
    ::testing::Values(AttemptsCase{"five in a row give up", 5, "xxxxx", "aaaag"},
                      AttemptsCase{"a success starts the count again", 5, "xxxxoxxxxx", "aaaadaaaag"},
                      AttemptsCase{"twenty-six for a page", 26, std::string(26, 'x'), std::string(25, 'a') + "g"},
                      AttemptsCase{"one attempt", 1, "ox", "dg"}));

TEST(FlashAttempts, WaitsToRetryOnlyAfterAFailure) {
  std::vector<int32_t> waits;
  FlashAttempts attempts(FlashPolicy{5, 800, 3000, [&](int32_t ms) { waits.push_back(ms); }});
  attempts.WaitToRetry();
  attempts.Judge(false);
  attempts.WaitToRetry();
  attempts.Judge(true);
  attempts.WaitToRetry();
  EXPECT_EQ(waits, std::vector<int32_t>{800});
}

// An interface whose erase answers as told; nothing else is asked.
class EraseAnswer : public DevISPintf {
 public:
  explicit EraseAnswer(bool ok) : ok_(ok) {}
  bool SetIspMode(const char**) override { return false; }
  bool EraseFlash(const char** errorText) override {
    if (!ok_ && errorText != nullptr) *errorText = "EraseFlash Exception code:4";
    return ok_;
  }
  bool EraseFlashAlt(const char**) override { return false; }
  bool SendProgPage(const uint8_t*, int32_t, int32_t, const char**) override { return false; }
  bool SetIspEOF(const char**) override { return false; }

 private:
  const bool ok_;
};

TEST(FlashErase, SettlesOnlyAfterAnEraseThatWentThrough) {
  for (bool ok : {true, false}) {
    std::vector<int32_t> waits;
    EraseAnswer isp(ok);
    const char* text = "";
    EXPECT_EQ(flashErase(isp, FlashPolicy{5, 800, 3000, [&](int32_t ms) { waits.push_back(ms); }}, &text), ok);
    EXPECT_EQ(waits, ok ? std::vector<int32_t>{3000} : std::vector<int32_t>{});
    EXPECT_STREQ(text, ok ? "" : "EraseFlash Exception code:4");
  }
}

}  // namespace
