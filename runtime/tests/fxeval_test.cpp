// f(x) blocks: formulas compiled by the model's compiler and run each step
// over the device's table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qvtoolslib/bytes.h"
#include "runtime/sim/fxeval.h"
#include "sim_helpers.h"

namespace {

class SimFx : public SimFixture {};

TEST_F(SimFx, FormulaTable) {
  struct Case {
    const char* formula;
    float expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Missing values read as 0, so LOOP + 1 is 1 and NOBLOCK + 5 is 5. Two steps of half a second
  // make 2*dt() equal 1. Comparisons with 0/0 are false except the unequal ones, yet 0/0 counts as
  // true for and. The result of mod takes the sign of its first operand, and 7 - 2 - 1 groups from
  // the left.
  const Case cases[] = {
      {"2*dt()", 1.0f},          {"LOOP + 1", 1.0f},      {"1/0", inf},            {"-1/0", -inf},
      {"0/0 > 1", 0.0f},       {"0/0 < 1", 0.0f},       {"0/0 >= 1", 0.0f},      {"0/0 <= 1", 0.0f},
      {"0/0 = 0/0", 0.0f},     {"0/0 <> 0/0", 1.0f},    {"0/0 != 1", 1.0f},      {"min(3,3)", 3.0f},
      {"min(2,5)", 2.0f},      {"max(2,5)", 5.0f},      {"mod(-7,3)", -1.0f},    {"mod(7,-3)", 1.0f},
      {"(0/0) and 1", 1.0f},   {"0 or 0", 0.0f},        {"2 or 0", 1.0f},        {"not 0", 1.0f},
      {"!2", 0.0f},            {"-(3)", -3.0f},         {"pow(2,10)", 1024.0f},  {"sqrt(16)", 4.0f},
      {"exp(0)", 1.0f},        {"log(1)", 0.0f},        {"sin(0)", 0.0f},        {"cos(0)", 1.0f},
      {"X * 2 + 1", 9.0f},     {"NOBLOCK + 5", 5.0f},   {"7 - 2 - 1", 4.0f},     {"3 = 3", 1.0f},
  };
  for (const Case& c : cases) {
    fresh();
    add(BT_RAV, "LOOP");  // no data interface: an empty slot, never leaves -1e37
    addAV("X", 4.0f);
    addFX("F", c.formula);
    start();
    step(2);
    EXPECT_EQ(table("F"), c.expected) << c.formula;
  }
}

TEST_F(SimFx, NotANumberReachesTheTable) {
  for (const char* formula : {"0/0", "sqrt(-1)", "log(-1)"}) {
    fresh();
    addFX("F", formula);
    start();
    step();
    // Not a number is unequal even to itself, so these formulas cannot be checked by comparison as
    // in the table above.
    EXPECT_TRUE(std::isnan(table("F"))) << formula;
  }
}

TEST_F(SimFx, DtIsTheTimeSinceTheBlocksPreviousEvaluation) {
  addFX("F", "dt()");
  start();
  clock_.AdvanceMs(1200);  // the first dt counts from construction
  // Called directly, because the helper step() would move the clock by a further half second.
  sim_->Step(true);
  EXPECT_FLOAT_EQ(table("F"), 1.2f);
  step();
  EXPECT_FLOAT_EQ(table("F"), 0.5f);
}

TEST_F(SimFx, ASyntaxErrorLeavesTheBlockAtZeroForGood) {
  addAV("X", 4.0f);
  addFX("F", "X * (2");
  start();
  step(3);
  EXPECT_EQ(table("F"), 0.0f);
  ASSERT_TRUE(set("F", 6.0f));  // a written value is kept
  step(3);
  EXPECT_EQ(table("F"), 6.0f);
  // A second block object built from the same definition, only to ask whether its formula
  // compiled.
  CountedPtr<RtSimBlk> blk(CreateSimBlock(device_.get(), ix("F")));
  EXPECT_FALSE(static_cast<FXSimBlkImpl*>(blk.get())->IsCompiled());
}

TEST_F(SimFx, OnlyANonVolatileFormulaMarksTheDeviceChanged) {
  struct Case {
    bool nonVolatile;
    bool changed;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    fresh();
    addAI("X", 1.0f);
    addFX("F", "X * 2", c.nonVolatile);
    start();
    step();
    ASSERT_TRUE(sim_->SaveNV().IsOk());
    // The formula is evaluated again but gives the same 2.0, and only a different value counts as
    // a change.
    step(2);  // the value stays: nothing changed
    bool changed = true;
    sim_->IsNVChanged(changed);
    EXPECT_FALSE(changed) << c.nonVolatile;
    // Setting the input does not mark the device by itself, as the volatile case shows: F goes to
    // 10.0 there too, and the flag stays false.
    ASSERT_TRUE(set("X", 5.0f));
    step();
    sim_->IsNVChanged(changed);
    EXPECT_EQ(changed, c.changed) << c.nonVolatile;
    EXPECT_EQ(table("F"), 10.0f);
  }
}

TEST_F(SimFx, NonVolatileFormulaValuesAreSavedAndRestored) {
  addAI("X", 3.0f);
  addFX("F", "X * 2", true);
  start();
  step();
  ASSERT_TRUE(sim_->SaveNV().IsOk());
  // No step follows, so the 6.0 can come only from the file.
  start();
  EXPECT_EQ(table("F"), 6.0f);
  EXPECT_EQ(value("F"), 6.0f);
}

TEST(FxVar, DeviceVariablesReadMissingAndAbsentBlocksAsZero) {
  SimRtScanBuffer values(2, 5.0);
  SimRtScanBuffer* current = &values;
  // The variables take the address of the pointer, not the table itself, so both current and
  // values must outlive them. Index -1 stands for a block that does not exist: writes to it are
  // dropped.
  DevVar present(1, &current);
  DevVar absent(-1, &current);
  EXPECT_EQ(present.Get(), 0.0f);  // still -1e37
  present.Set(2.5f);
  EXPECT_EQ(values.At(1), 2.5f);
  values.Put(1, -2e37f);  // only the marker itself reads as 0
  EXPECT_EQ(present.Get(), -2e37f);
  absent.Set(4.0f);
  EXPECT_EQ(absent.Get(), 0.0f);
  TempVar t;
  t.SetBool(true);
  EXPECT_EQ(t.Get(), 1.0f);
  t.SetDouble(0.1);
  EXPECT_EQ(t.Get(), 0.1f);
  // This bit pattern is positive infinity as a float.
  t.SetBits(0x7F800000u);
  EXPECT_EQ(t.Get(), std::numeric_limits<float>::infinity());
}

}  // namespace
