// The live-value and automatic/manual tables of the canvas model.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "editor/proqvcontents.h"
#include "editor_helpers.h"

namespace {

// Each test gets its own device and parent. The contents object is declared last, so it is
// destroyed before the parent and device it was made with.
struct ValuesFixture : ::testing::Test {
  CountedPtr<DeviceDef> device = makeDevice();
  RecordingParent parent;
  std::unique_ptr<ProqvContents> c;

  void make(int32_t blocks) {
    // The blocks go in before the contents are made from the device. Index i is named AV(i+1), so
    // index 1 is "AV2" in the checks on names.
    for (int32_t i = 0; i < blocks; ++i) addLogic(device.get(), BT_AV, ("AV" + std::to_string(i + 1)).c_str());
    c.reset(makeProqvContents(device.get(), &parent));
  }
  // What the pane stores after a read: keys 0..n-1, value 1000 + key.
  void storeRead(int32_t n) {
    std::vector<float> v;
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < n; ++i) {
      keys.push_back(i);
      v.push_back(1000.0f + static_cast<float>(i));
    }
    c->SetValues(n, v.data(), keys);
  }
};

TEST_F(ValuesFixture, MissingAndAutomaticBeforeFirstRead) {
  make(3);
  for (int32_t i = 0; i < 3; ++i) {
    // -1e37f is the value read back when the table holds none.
    EXPECT_EQ(c->GetValue(i), -1e37f);
    EXPECT_EQ(c->GetAutoManual(i), 0);
  }
}

TEST_F(ValuesFixture, OnlyDeviceIndicesBelow512AreHeld) {
  make(600);
  storeRead(600);
  std::vector<uint8_t> states(600, 1);
  // The states come without keys: the position in the array is the device index.
  c->SetAutoManualStates(600, states.data());
  EXPECT_EQ(c->GetValue(0), 1000.0f);
  // Index 511 is the last one held. 512 was stored in the same calls, yet reads as missing and
  // automatic.
  EXPECT_EQ(c->GetValue(511), 1511.0f);
  EXPECT_EQ(c->GetValue(512), -1e37f);
  EXPECT_EQ(c->GetValue(599), -1e37f);
  EXPECT_EQ(c->GetAutoManual(511), 1);
  EXPECT_EQ(c->GetAutoManual(512), 0);
  EXPECT_EQ(c->GetAutoManual(-1), 0);
}

TEST_F(ValuesFixture, SetValueWritesThroughAndUpdatesTheKeyedEntry) {
  make(3);
  // Only keys 0 and 1 are stored, which leaves block 2 without an entry.
  storeRead(2);
  c->SetValue(1, 42.5f);
  EXPECT_EQ(c->GetValue(1), 42.5f);
  EXPECT_EQ(c->GetValue(0), 1000.0f);
  // No key for block 2: no table entry, but the controller still gets it.
  c->SetValue(2, 7.0f);
  EXPECT_EQ(c->GetValue(2), -1e37f);
  ASSERT_EQ(parent.values.size(), 2u);
  EXPECT_EQ(parent.values[0].blockIndex, 1);
  EXPECT_EQ(parent.values[0].blockName, "AV2");
  EXPECT_EQ(parent.values[0].value, 42.5f);
  EXPECT_EQ(parent.values[1].blockName, "AV3");
}

TEST_F(ValuesFixture, DoubleToggleReturnsToFirstState) {
  make(2);
  const uint8_t first = c->GetAutoManual(1);
  c->SetAutoManual(1, !c->GetAutoManual(1));
  EXPECT_NE(c->GetAutoManual(1), first);
  c->SetAutoManual(1, !c->GetAutoManual(1));
  EXPECT_EQ(c->GetAutoManual(1), first);
  ASSERT_EQ(parent.states.size(), 2u);
  // The parent sees the new state of each toggle in order, 1 and then 0, because the block starts
  // as automatic.
  EXPECT_EQ(parent.states[0].state, 1);
  EXPECT_EQ(parent.states[1].state, 0);
}

TEST_F(ValuesFixture, StateOutsideTableStillWritesToController) {
  make(1);
  c->SetAutoManual(600, 1);
  EXPECT_EQ(c->GetAutoManual(600), 0);
  EXPECT_TRUE(parent.states.empty());  // no block has device index 600
  c->SetAutoManual(0, 1);
  ASSERT_EQ(parent.states.size(), 1u);
  EXPECT_EQ(parent.states[0].blockName, "AV1");
}

TEST_F(ValuesFixture, WithoutParentWritesGoNowhere) {
  addLogic(device.get(), BT_AV, "AV1");
  std::unique_ptr<ProqvContents> printing(makeProqvContents(device.get(), nullptr));
  // No value is checked here; the call only has to return with a null parent.
  printing->SetValue(0, 3.0f);
  printing->SetAutoManual(0, 1);
  // The table still takes the state when there is no parent to pass it to.
  EXPECT_EQ(printing->GetAutoManual(0), 1);
}

// The pane's reader thread stores while the canvas reads and writes.
TEST_F(ValuesFixture, ReaderThreadAndCanvasDoNotRace) {
  make(20);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    std::vector<float> v(20);
    std::vector<uint8_t> s(20);
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < 20; ++i) keys.push_back(i);
    for (int round = 0; !stop.load(); ++round) {
      for (int32_t i = 0; i < 20; ++i) {
        v[static_cast<size_t>(i)] = static_cast<float>(round);
        s[static_cast<size_t>(i)] = static_cast<uint8_t>(round & 1);
      }
      c->SetValues(20, v.data(), keys);
      c->SetAutoManualStates(20, s.data());
    }
  });
  int odd = 0;
  for (int k = 0; k < 2000; ++k) {
    const float v = c->GetValue(k % 20);
    // The reader stores round numbers from 0 up and the canvas writes 1, so a negative value other
    // than the missing marker could not have been stored by either.
    if (v != -1e37f && v < 0.0f) ++odd;
    if (c->GetAutoManual(k % 20) > 1) ++odd;
    if (k % 100 == 0) c->SetValue(k % 20, 1.0f);
    if (k % 150 == 0) c->SetAutoManual(k % 20, 1);
  }
  // The reader loops until it sees this flag, so it must be set before join() or the test would
  // hang.
  stop = true;
  reader.join();
  EXPECT_EQ(odd, 0);
}

}  // namespace
