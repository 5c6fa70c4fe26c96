// The simulated logic, comparison and selection blocks, each driven through
// a device stepped every 0.5 s on the test's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/sim/simblk_logic.h"
#include "sim_helpers.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

class SimLogic : public SimFixture {};

struct TwoInputCase {
  const char* what;
  int32_t type;
  BlkParm a;
  BlkParm b;
  int32_t invert;
  float expected;
};

// An input is on when it differs from 0, so not-a-number and the missing value both count as on.
// An input that is unset or linked to no block stops the evaluation altogether: the output keeps
// its starting 0 even when inverted, where an input taken as off would have given 1 for AND.
TEST_F(SimLogic, AndOrTable) {
  const TwoInputCase cases[] = {
      {"AND of a still missing source counts it on", BT_AND, linked("LOOP"), constant(1), 0, 1.0f},
      {"AND of a still missing source, inverted", BT_AND, linked("LOOP"), constant(1), 1, 0.0f},
      {"AND on and off", BT_AND, constant(1), constant(0), 0, 0.0f},
      {"AND on and off, inverted", BT_AND, constant(1), constant(0), 1, 1.0f},
      {"AND of not-a-number counts it on", BT_AND, constant(kNaN), constant(2), 0, 1.0f},
      {"AND with an unset input stays 0", BT_AND, unsetParm(), constant(1), 0, 0.0f},
      {"AND with an unset input, inverted, stays 0", BT_AND, constant(0), unsetParm(), 1, 0.0f},
      {"AND linked to no block stays 0", BT_AND, linked("NOPE"), constant(1), 1, 0.0f},
      {"OR off and off", BT_OR, constant(0), constant(0), 0, 0.0f},
      {"OR off and off, inverted", BT_OR, constant(0), constant(0), 1, 1.0f},
      {"OR off and on", BT_OR, constant(0), constant(-3), 0, 1.0f},
      {"OR off and on, inverted", BT_OR, constant(0), constant(-3), 1, 0.0f},
      {"OR with an unset input stays 0", BT_OR, unsetParm(), constant(1), 0, 0.0f},
      {"OR with an unset input, inverted, stays 0", BT_OR, unsetParm(), constant(0), 1, 0.0f},
  };
  for (const TwoInputCase& c : cases) {
    fresh();
    add(BT_RAV, "LOOP");  // no data interface: an empty slot, its table value stays -1e37
    if (c.type == BT_AND) {
      auto* g = add<ANDFncBlkDef>(BT_AND, "G");
      g->inputA = c.a;
      g->inputB = c.b;
      g->outputEdge = c.invert;
    } else {
      auto* g = add<ORFncBlkDef>(BT_OR, "G");
      g->inputA = c.a;
      g->inputB = c.b;
      g->outputEdge = c.invert;
    }
    start();
    step(3);
    EXPECT_EQ(table("G"), c.expected) << c.what;
  }
}

// The output is on only when the input is strictly above the threshold, so 5.0 against 5.0 is off.
// Comparing not-a-number is false, which gives 0, or 1 when inverted.
TEST_F(SimLogic, LevelDetectorTable) {
  struct Case {
    double input;
    int32_t invert;
    float expected;
  };
  const Case cases[] = {{5.0, 0, 0.0f}, {5.0, 1, 1.0f}, {5.001, 0, 1.0f}, {5.001, 1, 0.0f},
                        {4.0, 0, 0.0f}, {kNaN, 0, 0.0f}, {kNaN, 1, 1.0f}};
  for (const Case& c : cases) {
    fresh();
    auto* l = add<LVDFncBlkDef>(BT_LVD, "L");
    l->input = constant(c.input);
    l->threshold = constant(5.0);
    l->outputEdge = c.invert;
    start();
    step();
    EXPECT_EQ(table("L"), c.expected) << c.input << " invert " << c.invert;
  }
}

class SimTst : public SimFixture {
 protected:
  // Puts the input exactly on the set point of 20 with a deadband of 1 on either side, so the
  // block starts off with no time collected. The hysteresis is a length of time, in the given
  // unit, and not a distance from the set point.
  void build(double hysteresis, double action = 1.0, int32_t unit = kUnitSeconds) {
    addAV("IN", 20.0f);
    auto* t = add<TSTFncBlkDef>(BT_TST, "TST");
    t->input = linked("IN");
    t->setPoint = constant(20.0);
    t->deadbandOn = constant(1.0);
    t->deadbandOff = constant(1.0);
    t->hysteresis = constant(hysteresis);
    t->hysteresisUnit = unit;
    t->action = constant(action);
    start();
    step(3);
    ASSERT_EQ(table("TST"), 0.0f);
  }
};

// Both limits belong to the switching range: 20 + 1 = 21 switches on and 20 - 1 = 19 switches off.
// At 19.5 the block keeps its state, however many steps pass.
TEST_F(SimTst, WithoutHysteresisSwitchesOnTheFirstStepBeyondTheDeadband) {
  build(0.0);
  ASSERT_TRUE(set("IN", 21.0f));
  step();
  EXPECT_EQ(table("TST"), 1.0f);
  ASSERT_TRUE(set("IN", 19.5f));  // inside the off deadband
  step(5);
  EXPECT_EQ(table("TST"), 1.0f);
  ASSERT_TRUE(set("IN", 19.0f));
  step();
  EXPECT_EQ(table("TST"), 0.0f);
}

// 10 s are 20 steps of 0.5 s. The output changes on the step after that time has been collected,
// hence the 21st.
TEST_F(SimTst, TenSecondsOfHysteresisSwitchOnThe21stStep) {
  build(10.0);
  ASSERT_TRUE(set("IN", 22.0f));
  step(20);
  EXPECT_EQ(table("TST"), 0.0f);
  step();
  EXPECT_EQ(table("TST"), 1.0f);
}

// The 30 steps at 20.5, inside the deadband, neither add to the collected time nor reset it. So 12
// + 8 = 20 steps are still not enough and the next one, the 21st beyond the deadband, switches.
TEST_F(SimTst, TimeBeyondTheDeadbandAddsUpAcrossInterruptions) {
  build(10.0);
  ASSERT_TRUE(set("IN", 22.0f));
  step(12);
  ASSERT_TRUE(set("IN", 20.5f));
  step(30);
  ASSERT_TRUE(set("IN", 22.0f));
  step(8);
  EXPECT_EQ(table("TST"), 0.0f);
  step();
  EXPECT_EQ(table("TST"), 1.0f);
}

// Action 0 reverses the block, which now switches on at or below 20 - 1 = 19. The hysteresis of
// 2/60 minute is 2 s or 4 steps, so the fifth step switches.
TEST_F(SimTst, ReverseActionAndMinutes) {
  build(1.0 / 60.0 * 2.0, 0.0, kUnitMinutes);  // 2 s
  ASSERT_TRUE(set("IN", 19.0f));
  step(4);
  EXPECT_EQ(table("TST"), 0.0f);
  step();
  EXPECT_EQ(table("TST"), 1.0f);
}

// Any selector value other than 0 picks B, which is why the missing value does too. Without a
// selector block, or with an unset chosen input, nothing is written and the output keeps its
// starting 0.
TEST_F(SimLogic, SelectorTable) {
  struct Case {
    const char* what;
    const char* selector;
    float selectorValue;
    int32_t selectorInvert;
    BlkParm b;
    float expected;
  };
  const Case cases[] = {
      {"selector 0 picks A", "S", 0.0f, 0, constant(7), 3.0f},
      {"selector 1 picks B", "S", 1.0f, 0, constant(7), 7.0f},
      {"inverted selector 0 picks B", "S", 0.0f, 1, constant(7), 7.0f},
      {"a missing selector value picks B", "LOOP", 0.0f, 0, constant(7), 7.0f},
      {"no selector block keeps the value", "NOPE", 0.0f, 0, constant(7), 0.0f},
      {"an unset chosen input keeps the value", "S", 1.0f, 0, unsetParm(), 0.0f},
  };
  for (const Case& c : cases) {
    fresh();
    addAV("S", c.selectorValue);
    add(BT_RAV, "LOOP");
    auto* s = add<SELFncBlkDef>(BT_SEL, "SEL");
    s->inputA = constant(3);
    s->inputB = c.b;
    setFixedText(s->selector, c.selector, kBlockNameSize);
    s->selectorOption = c.selectorInvert;
    start();
    step(2);
    EXPECT_EQ(table("SEL"), c.expected) << c.what;
  }
}

// The option inverts the output here, not the choice: with A = 3 and invert 1 the result is 0,
// whereas an inverted choice would have picked B and given 1. The chosen input is first reduced to
// 0 or 1, so 3 gives 1.
TEST_F(SimLogic, DigitalSelectorGivesTheChosenState) {
  struct Case {
    double a;
    int32_t invert;
    float expected;
  };
  for (const Case& c : {Case{3.0, 0, 1.0f}, Case{3.0, 1, 0.0f}, Case{0.0, 0, 0.0f}, Case{0.0, 1, 1.0f}}) {
    fresh();
    addAV("S", 0.0f);
    auto* s = add<SELDFncBlkDef>(BT_SELD, "SELD");
    s->inputA = constant(c.a);
    s->inputB = constant(1);
    setFixedText(s->selector, "S", kBlockNameSize);
    s->outputEdge = c.invert;
    start();
    step();
    EXPECT_EQ(table("SELD"), c.expected) << c.a << " invert " << c.invert;
  }
}

// Between two points the result is linear, 2.5 giving 25, and outside them it is the value of the
// nearest end point, so -1 gives 0 and 20 gives 100.
TEST_F(SimLogic, TableInterpolatesBetweenItsPoints) {
  addAV("X", 0.0f);
  auto* t = add<TBLFncBlkDef>(BT_TBL, "TBL");
  setFixedText(t->input, "X", kBlockNameSize);
  t->points.points = {{0.0f, 0.0f}, {10.0f, 100.0f}};
  start();
  struct Case {
    float x;
    float y;
  };
  // The order of the rows matters at the end: the last one leaves the output at 0, the value the
  // not-a-number check below expects to find kept.
  for (const Case& c : {Case{2.5f, 25.0f}, Case{-1.0f, 0.0f}, Case{20.0f, 100.0f}, Case{10.0f, 100.0f},
                        Case{0.0f, 0.0f}}) {
    ASSERT_TRUE(set("X", c.x));
    step();
    EXPECT_FLOAT_EQ(table("TBL"), c.y) << c.x;
  }
  // Not a number: the value stays.
  ASSERT_TRUE(set("X", std::numeric_limits<float>::quiet_NaN()));
  step();
  EXPECT_FLOAT_EQ(table("TBL"), 0.0f);
}

// The 30th point is (29, 290), so 29.5 and 35 both lie past the last point in use and give its
// value.
TEST_F(SimLogic, TableUsesOnlyItsFirst30Points) {
  addAV("X", 29.5f);
  auto* t = add<TBLFncBlkDef>(BT_TBL, "TBL");
  setFixedText(t->input, "X", kBlockNameSize);
  for (int i = 0; i < 40; ++i) t->points.points.push_back({static_cast<float>(i), 10.0f * static_cast<float>(i)});
  start();
  step();
  EXPECT_FLOAT_EQ(table("TBL"), 290.0f);  // 40 points would give 295
  ASSERT_TRUE(set("X", 35.0f));
  step();
  EXPECT_FLOAT_EQ(table("TBL"), 290.0f);
}

// An empty table is not an error: the input goes through unchanged. A table whose source does not
// exist writes nothing and stays at 0.
TEST_F(SimLogic, TableWithoutPointsPassesItsInputAndWithoutSourceHolds) {
  addAV("X", 4.5f);
  auto* t = add<TBLFncBlkDef>(BT_TBL, "TBL");
  setFixedText(t->input, "X", kBlockNameSize);
  auto* u = add<TBLFncBlkDef>(BT_TBL, "TBL2");
  setFixedText(u->input, "NOPE", kBlockNameSize);
  start();
  step();
  EXPECT_FLOAT_EQ(table("TBL"), 4.5f);
  EXPECT_FLOAT_EQ(table("TBL2"), 0.0f);
}

TEST_F(SimLogic, TextReportsAChangeOnce) {
  addAV("SRC", 3.0f);
  auto* t = add<TXTFncBlkDef>(BT_TXT, "TXT");
  t->input = linked("SRC");
  // The block is made and evaluated on its own, without a running device, because the result of
  // Evaluate, whether the value changed, is what is tested here.
  CountedPtr<RtSimBlk> txt(CreateSimBlock(device_.get(), ix("TXT")));
  ASSERT_TRUE(txt.isSet());
  // Room for two blocks, SRC and TXT. The block reads its source from this table and writes its
  // own value back to it.
  SimRtScanBuffer values(2, 5.0);
  values.Put(ix("SRC"), 3.0f);
  EXPECT_TRUE(txt->Evaluate(values));  // from the missing value to 3
  EXPECT_FALSE(txt->Evaluate(values));
  values.Put(ix("SRC"), 4.0f);
  EXPECT_TRUE(txt->Evaluate(values));
  EXPECT_FALSE(txt->Evaluate(values));
  EXPECT_FLOAT_EQ(values.At(ix("TXT")), 4.0f);
  // A text block keeps its value across runs.
  const char* name = nullptr;
  float v = 0;
  ASSERT_TRUE(txt->GetNV(name, v));
  EXPECT_STREQ(name, "TXT");
  EXPECT_FLOAT_EQ(v, 4.0f);
}

// The source must not count as a kept value itself, or setting it would mark the device changed
// and hide whether the text did.
TEST_F(SimLogic, AChangingTextMarksTheDeviceChanged) {
  addAI("SRC", 3.0f);  // an input keeps no value across runs
  auto* t = add<TXTFncBlkDef>(BT_TXT, "TXT");
  t->input = linked("SRC");
  start();
  // The first step takes the text from the missing value to its source's value, which is a change
  // in itself, so saving comes after it to start from an unchanged state.
  step();
  ASSERT_TRUE(sim_->SaveNV().IsOk());
  step(3);
  // Starts as true so that the false expected below can only come from the call.
  bool changed = true;
  sim_->IsNVChanged(changed);
  EXPECT_FALSE(changed);
  ASSERT_TRUE(set("SRC", 4.0f));
  // Setting the source alone changes nothing that is kept. The text follows on the next step, and
  // only then is the device marked changed.
  sim_->IsNVChanged(changed);
  EXPECT_FALSE(changed);
  step();
  sim_->IsNVChanged(changed);
  EXPECT_TRUE(changed);
}

// Mode 0 fires when the value goes from 0 to anything else; modes 1 and 5 fire when it goes back
// to 0. The first value is only remembered, so a leading 1 in mode 0 does not fire, and 2 after 2
// is no edge. The missing value counts as on, so a 0 after it fires in mode 1.
TEST(SimEdge, NothingFiresOnTheFirstStep) {
  struct Case {
    int32_t mode;
    std::vector<float> values;
    std::vector<bool> fired;
  };
  const Case cases[] = {
      {0, {1, 1, 0, 2, 2, 0}, {false, false, false, true, false, false}},
      {0, {0, 1}, {false, true}},
      {1, {0, 0, 1, 0}, {false, false, false, true}},
      {5, {1, 0}, {false, true}},
      {1, {-1e37f, 0}, {false, true}},
  };
  for (const Case& c : cases) {
    SimEdge edge(c.mode);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(edge.Update(c.values[i]), c.fired[i]) << c.mode << " " << i;
  }
}

TEST(SimInput, KindsFollowTheParameter) {
  CountedPtr<DeviceDef> dev(newDefaultDevice(21, "Dev", 1, 0));
  dev->addBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_AV, "AV1", 0)));
  struct Case {
    BlkParm parm;
    SimInput::Kind kind;
  };
  const Case cases[] = {
      {linked("AV1"), SimInput::Kind::kLinked},   {linked("av1"), SimInput::Kind::kLinked},
      {linked("NONE"), SimInput::Kind::kMissing}, {constant(-1e36), SimInput::Kind::kUnset},
      {constant(-9.9e35), SimInput::Kind::kConstant}, {constant(0), SimInput::Kind::kConstant},
      {BlkParm::make("AV1", -1e37, false), SimInput::Kind::kUnset},
  };
  for (const Case& c : cases) EXPECT_EQ(SimInput(dev.get(), c.parm).kind(), c.kind) << c.parm.constant;
}

}  // namespace
