/*
 * Checks that the options shown on the pins and the I/O blocks of the device stay in step, in both
 * directions. A click goes through step or toggleSwitch, which change the pin's state and add or
 * remove blocks on the device; reload goes the other way and derives the states from the blocks
 * found. Several tests therefore reload a second PinStates from the same device and expect it to
 * agree with the first. The states must be bound to a connector list before they are reloaded, and
 * reloaded before a click.
 */
#include "Quorvel/faceplate/pinstates.h"

#include <gtest/gtest.h>

#include "Quorvel/faceplate/tests/faceplate_fixture.h"

namespace {

// A default device with states bound to the strips of its type. The states are not loaded here, so
// that a test can add blocks first and then call reload.
struct FaceDevice {
  CountedPtr<DeviceDef> device;
  PinStates states;
  FaceDevice(int type, bool switches) : device(newDefaultDevice(type, "Dev", 7, 0)) {
    states.bind(&connectorsOf(type, switches), type);
  }
  // Keys name pins by their I/O channel on most strips, so tests need no connector or pin index.
  PinRef pin(int key) { return states.pinOfKey(key); }
};

TEST(PinStates, LeftClicksCycleAnInputPin) {
  FaceDevice f(3, false);  // Vevoz5U, pin "5" is key 4
  f.device->addBlock(CountedPtr<FncBlkDef>(new AIFncBlkDef("AI5", 4, 783)));
  f.states.reload(f.device.get());
  const PinRef p = f.pin(4);
  EXPECT_EQ(f.states.currentCode(p), 1);
  // Function 1 is an input and the pin is on side 0, which gives direction 3.
  EXPECT_EQ(arrowDirectionOf(connectorsOf(3, false)[p.connector].side, termFunction(1).direction), 3);

  // Asked for before the step, while the pin has no DI block yet.
  const std::string diName = f.device->defaultIoName(3, BT_DI, 4, -1);
  f.states.step(f.device.get(), p, true);
  EXPECT_EQ(f.states.currentCode(p), 3);
  ASSERT_NE(fpIoBlockOn(f.device.get(), 4), nullptr);
  EXPECT_EQ(fpIoBlockOn(f.device.get(), 4)->blockType(), BT_DI);
  EXPECT_EQ(std::string(fpIoBlockOn(f.device.get(), 4)->blockName), diName);
  // The old AI block must be gone, not just joined by the new one.
  EXPECT_EQ(fpCountOn(f.device.get(), 4), 1);

  f.states.step(f.device.get(), p, true);
  EXPECT_EQ(f.states.currentCode(p), 0);
  EXPECT_EQ(fpIoBlockOn(f.device.get(), 4), nullptr);

  f.states.step(f.device.get(), p, true);
  EXPECT_EQ(f.states.currentCode(p), 1);
  EXPECT_EQ(fpIoBlockOn(f.device.get(), 4)->blockType(), BT_AI);
  // The block added above was deleted on the way round, so this mask comes from the step itself.
  EXPECT_EQ(static_cast<AIFncBlkDef*>(fpIoBlockOn(f.device.get(), 4))->inputTypeMask, 783);
}

TEST(PinStates, RightClicksStepBackwardsAndReloadAgrees) {
  FaceDevice f(3, false);
  f.states.reload(f.device.get());
  const PinRef p = f.pin(4);
  EXPECT_EQ(f.states.currentCode(p), 0);
  // Going back from the first of the options 0, 1, 3 wraps to the last.
  f.states.step(f.device.get(), p, false);
  EXPECT_EQ(f.states.currentCode(p), 3);
  f.states.step(f.device.get(), p, false);
  EXPECT_EQ(f.states.currentCode(p), 1);
  PinStates again;
  again.bind(&connectorsOf(3, false), 3);
  again.reload(f.device.get());
  EXPECT_EQ(again.currentCode(p), 1);
}

TEST(PinStates, SingleOptionPinsDoNotReact) {
  FaceDevice f(3, false);
  f.states.reload(f.device.get());
  const int32_t before = f.device->countBlocks(kAllBlocksMask);
  for (int key : {0, 1, 5, 6, 8}) {  // supply, ground, bus, relay common
    f.states.step(f.device.get(), f.pin(key), true);
    f.states.step(f.device.get(), f.pin(key), false);
    // The option index stays 0 because a single option has nothing to step to, and the block count
    // below shows that the device was left alone.
    EXPECT_EQ(f.states.at(f.pin(key)).option, 0) << key;
  }
  EXPECT_EQ(f.device->countBlocks(kAllBlocksMask), before);
}

TEST(PinStates, CountersAndFrequencyInputsMapToTheirCodes) {
  FaceDevice f(19, false);  // Rovan6, "AI1" is key 6 with I5
  f.device->addBlock(CountedPtr<FncBlkDef>(new CIFncBlkDef("C", 6)));
  f.device->addBlock(CountedPtr<FncBlkDef>(new FIFncBlkDef("F", 7)));
  f.device->addBlock(CountedPtr<FncBlkDef>(new AIFncBlkDef("X", 400)));  // matches no pin
  f.states.reload(f.device.get());
  EXPECT_EQ(f.states.currentCode(f.pin(6)), 21);
  EXPECT_EQ(f.states.currentCode(f.pin(7)), 22);
  // The options are 0, 1, 3, 21, 22, so one step forward from 21 replaces the CI block with an FI
  // block.
  f.states.step(f.device.get(), f.pin(6), true);
  EXPECT_EQ(fpIoBlockOn(f.device.get(), 6)->blockType(), BT_FI);
}

// The CO2 pin has key 28 but its block sits on channel -19, so the pin cannot be matched by
// channel alone. Channels -19 and -3 exclude each other: turning CO2 on removes the block on -3,
// and turning it off creates that block anew with its defaults.
TEST(PinStates, Vured6Co2TradesPlacesWithTint) {
  FaceDevice f(17, false);
  ASSERT_NE(fpIoBlockOn(f.device.get(), -3), nullptr);
  f.states.reload(f.device.get());
  const PinRef co2 = f.pin(28);
  f.states.step(f.device.get(), co2, true);
  FncBlkDef* ai = fpIoBlockOn(f.device.get(), -19);
  ASSERT_NE(ai, nullptr);
  auto* co2Block = static_cast<AIFncBlkDef*>(ai);
  // Mask 256 is bit 8 alone, which matches the input type 8 below.
  EXPECT_EQ(co2Block->inputTypeMask, 256);
  EXPECT_EQ(co2Block->inputType, 8);
  EXPECT_STREQ(co2Block->units.unitsText, "PPM");
  EXPECT_EQ(fpIoBlockOn(f.device.get(), -3), nullptr);

  PinStates again;
  again.bind(&connectorsOf(17, false), 17);
  again.reload(f.device.get());
  EXPECT_EQ(again.currentCode(co2), 1);

  f.states.step(f.device.get(), co2, true);
  EXPECT_EQ(fpIoBlockOn(f.device.get(), -19), nullptr);
  FncBlkDef* tint = fpIoBlockOn(f.device.get(), -3);
  ASSERT_NE(tint, nullptr);
  EXPECT_STREQ(tint->blockName, "Tint");
  EXPECT_EQ(tint->reg, 101);
  EXPECT_EQ(static_cast<AIFncBlkDef*>(tint)->inputTypeMask, 777);
  EXPECT_EQ(fpCountOn(f.device.get(), -3), 1);
}

TEST(PinStates, Tarvo6SwitchAddsTwoInputsAndSurvivesReload) {
  FaceDevice f(20, true);
  f.states.reload(f.device.get());
  const PinRef k1 = f.pin(17);
  f.states.toggleSwitch(f.device.get(), k1);
  // The two inputs of a switch get channels derived from the pin's key: 100 + 17 and 1000 + 17.
  FncBlkDef* hand = fpIoBlockOn(f.device.get(), 117);
  FncBlkDef* automatic = fpIoBlockOn(f.device.get(), 1017);
  ASSERT_NE(hand, nullptr);
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(hand->blockType(), BT_DI);
  EXPECT_EQ(static_cast<DIFncBlkDef*>(hand)->normallyOpen, 1);
  EXPECT_EQ(static_cast<DIFncBlkDef*>(automatic)->normallyOpen, 1);

  // Reselecting the device: the box is filled, the 117 input sets no pin.
  PinStates again;
  again.bind(&connectorsOf(20, true), 20);
  again.reload(f.device.get());
  EXPECT_EQ(again.at(k1).switchOn, 1);
  EXPECT_EQ(again.currentCode(k1), 0);
  for (int key = 0; key < 30; ++key) {
    if (key != 17 && again.pinOfKey(key).valid()) {
      EXPECT_EQ(again.at(again.pinOfKey(key)).switchOn, 0) << key;
    }
  }

  f.states.toggleSwitch(f.device.get(), k1);
  EXPECT_EQ(fpIoBlockOn(f.device.get(), 117), nullptr);
  EXPECT_EQ(fpIoBlockOn(f.device.get(), 1017), nullptr);
  again.reload(f.device.get());
  EXPECT_EQ(again.at(k1).switchOn, 0);
}

TEST(PinStates, ArrowDirectionsPerSide) {
  // Indexed by side. Directions pair up as 0 with 1 and 2 with 3, so an output arrow is the input
  // arrow of the same side turned round.
  const int into[4] = {3, 2, 1, 0};
  const int other[4] = {2, 3, 0, 1};
  for (int side = 0; side < 4; ++side) {
    EXPECT_EQ(arrowDirectionOf(side, TD_IN), into[side]);
    EXPECT_EQ(arrowDirectionOf(side, TD_OUT), other[side]);
  }
}

}  // namespace
