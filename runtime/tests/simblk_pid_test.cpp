// The simulated PID loop, stepped every 0.5 s on the test's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/blk_pidfx.h"
#include "sim_helpers.h"

namespace {

class SimPid : public SimFixture {
 protected:
  // Reverse action, PV 18, SP 20, Kp 10, nothing else: the loop of the
  // first case; tests change what they look at.
  PIDFncBlkDef* addLoop() {
    addAV("PV", 18.0f);
    addAV("SP", 20.0f);
    auto* p = add<PIDFncBlkDef>(BT_PID, "PID");
    p->pv = linked("PV");
    p->setPoint = linked("SP");
    p->proportional = constant(10.0);
    p->integral = constant(0.0);
    p->derivative = constant(0.0);
    p->deadbandIncreasing = constant(0.0);
    p->deadbandDecreasing = constant(0.0);
    p->action = constant(0.0);
    p->rampRate = unsetParm();
    p->enable = unsetParm();
    p->rampTime = 0.0f;
    p->rampTimeInMinutes = false;
    return p;
  }
  std::vector<float> outputs(int32_t count) {
    std::vector<float> out;
    for (int32_t i = 0; i < count; ++i) {
      step();
      out.push_back(table("PID"));
    }
    return out;
  }
};

TEST_F(SimPid, ProportionalActionAndDeadbands) {
  struct Case {
    const char* what;
    float pv, sp;
    double action, dbInc, dbDec;
    float expected;  // after 3 steps; -1: the output never moved (0.0)
  };
  const Case cases[] = {
      {"reverse, error 2", 18.0f, 20.0f, 0.0, 0.0, 0.0, 20.0f},
      {"direct, error 2", 22.0f, 20.0f, 1.0, 0.0, 0.0, 20.0f},
      {"direct, negative error is limited to 0", 18.0f, 20.0f, 1.0, 0.0, 0.0, 0.0f},
      {"error 0 is inside a deadband of 0", 20.0f, 20.0f, 0.0, 0.0, 0.0, 0.0f},
      {"error 2 inside the increasing deadband", 18.0f, 20.0f, 0.0, 2.0, 0.0, 0.0f},
      {"error 2 just beyond the increasing deadband", 18.0f, 20.0f, 0.0, 1.99, 0.0, 20.0f},
      {"large error is limited to 100", 0.0f, 20.0f, 0.0, 0.0, 0.0, 100.0f},
  };
  for (const Case& c : cases) {
    fresh();
    auto* p = addLoop();
    p->action = constant(c.action);
    p->deadbandIncreasing = constant(c.dbInc);
    p->deadbandDecreasing = constant(c.dbDec);
    start();
    ASSERT_TRUE(set("PV", c.pv));
    ASSERT_TRUE(set("SP", c.sp));
    EXPECT_EQ(outputs(1)[0], c.expected) << c.what;  // from the first step
    step(2);
    EXPECT_EQ(table("PID"), c.expected) << c.what;
  }
}

TEST_F(SimPid, ErrorInsideTheDeadbandKeepsTheOutput) {
  addLoop();
  start();
  step();
  ASSERT_EQ(table("PID"), 20.0f);
  ASSERT_TRUE(set("PV", 20.0f));
  step(3);
  EXPECT_EQ(table("PID"), 20.0f);
  // A negative error acts only beyond the decreasing deadband.
  ASSERT_TRUE(set("PV", 20.5f));
  step();
  EXPECT_EQ(table("PID"), 0.0f);
}

TEST_F(SimPid, IntegralAddsUpToOneHundredAndNeverBelowZero) {
  auto* p = addLoop();
  p->proportional = constant(0.0);
  p->integral = constant(1.0);
  start();
  ASSERT_TRUE(set("PV", 10.0f));  // error 10
  const std::vector<float> up = outputs(22);
  for (size_t i = 0; i < up.size(); ++i) EXPECT_EQ(up[i], std::min(100.0f, 5.0f * static_cast<float>(i + 1))) << i;
  // A negative error of 10 takes 5 per step off until 0.
  ASSERT_TRUE(set("PV", 30.0f));
  const std::vector<float> down = outputs(22);
  for (size_t i = 0; i < down.size(); ++i) EXPECT_EQ(down[i], std::max(0.0f, 95.0f - 5.0f * static_cast<float>(i))) << i;
}

TEST_F(SimPid, DerivativeIsFiltered) {
  auto* p = addLoop();
  p->proportional = constant(0.0);
  p->derivative = constant(1.0);
  start();
  ASSERT_TRUE(set("PV", 15.0f));  // error 5 from lastError 0
  // d = 0.1 * (5 * 1 / 0.5) = 1.0, then 0.9 of it each step the error stays.
  const std::vector<float> out = outputs(3);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.9f);
  EXPECT_FLOAT_EQ(out[2], 0.81f);
}

TEST_F(SimPid, SoftStartScalesTheFirstTenSeconds) {
  auto* p = addLoop();
  p->rampTime = 10.0f;
  start();
  const std::vector<float> out = outputs(24);
  for (size_t i = 0; i < 20; ++i) EXPECT_NEAR(out[i], 20.0f * 0.05f * static_cast<float>(i), 1e-4f) << i;
  for (size_t i = 20; i < out.size(); ++i) EXPECT_EQ(out[i], 20.0f) << i;
}

TEST_F(SimPid, RampTimeInMinutes) {
  auto* p = addLoop();
  p->rampTime = 1.0f;
  p->rampTimeInMinutes = true;
  start();
  const std::vector<float> out = outputs(3);
  EXPECT_NEAR(out[1], 20.0f * 0.5f / 60.0f, 1e-4f);
}

TEST_F(SimPid, RateLimitMovesAtMostHalfAPercentPerStep) {
  auto* p = addLoop();
  p->rampRate = constant(1.0);
  start();
  // The table holds no value before the first step (-1e37): the output
  // starts from the lower limit.
  const std::vector<float> up = outputs(4);
  EXPECT_EQ(up, std::vector<float>({0.0f, 0.5f, 1.0f, 1.5f}));
  // Against the table's value: a write moves the starting point.
  ASSERT_TRUE(set("PID", 30.0f));
  EXPECT_FLOAT_EQ(outputs(1)[0], 29.5f);
}

TEST_F(SimPid, DisableGivesZeroAndRestartsTheSoftStart) {
  addAV("EN", 1.0f);
  auto* p = addLoop();
  p->enable = linked("EN");
  p->integral = constant(0.1);
  p->rampTime = 2.0f;
  start();
  step(10);
  ASSERT_GT(table("PID"), 20.0f);
  ASSERT_TRUE(set("EN", 0.0f));
  EXPECT_EQ(outputs(3), std::vector<float>({0.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(set("EN", 1.0f));
  const std::vector<float> out = outputs(5);
  EXPECT_EQ(out[0], 0.0f);  // the soft start again
  // The integral starts from nothing again: 2 * 0.5 * 0.1 per step.
  EXPECT_FLOAT_EQ(out[1], (20.0f + 0.2f) * 0.25f);
  EXPECT_FLOAT_EQ(out[4], 20.5f);
}

TEST_F(SimPid, MissingInputsStopTheLoop) {
  for (int32_t which = 0; which < 3; ++which) {
    fresh();
    auto* p = addLoop();
    if (which == 0) p->derivative = linked("NOPE");
    if (which == 1) p->deadbandDecreasing = unsetParm();
    if (which == 2) p->pv = linked("NOPE");
    start();
    ASSERT_TRUE(set("PID", 42.0f));
    step(5);
    EXPECT_EQ(table("PID"), 42.0f) << which;
  }
}

TEST_F(SimPid, NoTimePassedLeavesTheOutputANumber) {
  auto* p = addLoop();
  p->integral = constant(1.0);
  p->derivative = constant(1.0);
  start();
  step();
  ASSERT_FLOAT_EQ(table("PID"), 20.0f + 1.0f + 0.4f);
  sim_->Step(true);  // the clock has not moved: no integration, no derivative
  EXPECT_FLOAT_EQ(table("PID"), 21.4f);
  step();
  EXPECT_FLOAT_EQ(table("PID"), 20.0f + 2.0f + 0.36f);
}

}  // namespace
