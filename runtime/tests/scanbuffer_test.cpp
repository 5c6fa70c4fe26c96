// The value table of a device: layout from the device's blocks, reads and
// writes by block index, invalidation, and the refusal of programs too
// large for the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "runtime/device/scanbuffer.h"
#include "testing/fakes/fakeclock.h"

namespace {

// A device holding only the blocks a test adds.
CountedPtr<DeviceDef> emptyDevice() {
  // A default device may come with blocks of its own. Removing index 0 until the count is 0 clears
  // them, so the sizes and offsets the tests expect depend only on the blocks they add.
  CountedPtr<DeviceDef> d(newDefaultDevice(14, "Dev", 3, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  return d;
}

// The override flag is set before the block goes into the device. The tests look blocks up with
// findBlock afterwards and do not assume that an index follows the order of the add calls.
void add(DeviceDef* d, int32_t type, const std::string& name, bool manual = false) {
  CountedPtr<FncBlkDef> b(newBlockDef(type, name.c_str(), 0));
  b->manualOverride = manual;
  d->insertBlock(b);
}

// The blocks with manual override in block order: bit k of the override
// area belongs to entry k.
std::vector<int32_t> overrideOrder(std::vector<int32_t> blocks) {
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

// The caller owns the buffer. A failure is reported here with the status text, but a function that
// returns a value cannot use ASSERT, so each test checks the pointer itself before using it.
std::unique_ptr<RtDeviceScanBuffer> make(DeviceDef* d) {
  RTStatus status;
  std::unique_ptr<RtDeviceScanBuffer> b(newRtDeviceScanBuffer(d, 5.0, status));
  EXPECT_TRUE(b != nullptr) << status.text;
  return b;
}

// 33 digital and 2 analog blocks, 3 of them (D0, D32, A1) with manual override.
CountedPtr<DeviceDef> mixedDevice() {
  CountedPtr<DeviceDef> d = emptyDevice();
  for (int i = 0; i < 33; ++i) add(d.get(), BT_DV, "D" + std::to_string(i), i == 0 || i == 32);
  add(d.get(), BT_AV, "A0");
  add(d.get(), BT_AV, "A1", true);
  return d;
}

}  // namespace

// The table is a 4-byte word, the digital bits, one float per analog block and the override bits.
// 33 digital blocks need two 32-bit words, or 8 bytes, 2 floats take 8 and 3 override bits take
// one word of 4, so the size is 4 + 8 + 8 + 4 = 24.
TEST(RtDeviceScanBuffer, MixedDeviceLayout) {
  CountedPtr<DeviceDef> d = mixedDevice();
  auto b = make(d.get());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->BitBytes(), 8);
  EXPECT_EQ(b->OverrideBytes(), 4);
  EXPECT_EQ(b->Size(), 24);

  // The device's own bytes, placed at the offsets it reports them at.
  uint8_t* data = b->Data();
  // Digital position p is bit p % 8 of byte 4 + p / 8, so position 32 is bit 0 of byte 8, the
  // first bit of the second word.
  data[4] = 0x01;                              // digital position 0
  data[8] = 0x01;                              // digital position 32
  storeLE32(data + 12, floatBits(2.5f));       // analog position 0
  storeLE32(data + 16, floatBits(-7.25f));     // analog position 1
  // Overrides have their own numbering, separate from the digital and analog positions. 0x06
  // leaves bit 0 clear, so the first override block in block order reads 0 and the other two read
  // 1.
  data[20] = 0x06;                             // override bits 1 and 2

  EXPECT_EQ(b->ValueOf(d->findBlock("D0")), 1.0f);
  EXPECT_EQ(b->ValueOf(d->findBlock("D1")), 0.0f);
  EXPECT_EQ(b->ValueOf(d->findBlock("D31")), 0.0f);
  EXPECT_EQ(b->ValueOf(d->findBlock("D32")), 1.0f);
  EXPECT_EQ(b->ValueOf(d->findBlock("A0")), 2.5f);
  EXPECT_EQ(b->ValueOf(d->findBlock("A1")), -7.25f);

  const std::vector<int32_t> manual =
      overrideOrder({d->findBlock("D0"), d->findBlock("D32"), d->findBlock("A1")});
  // One entry for each of the 33 + 2 blocks. The filler 9 is neither 0 nor 1, so an entry that was
  // written can be told from one that was skipped.
  std::vector<uint8_t> states(35, 9);
  b->GetOverrideStates(states);
  EXPECT_EQ(states[static_cast<size_t>(manual[0])], 0);
  EXPECT_EQ(states[static_cast<size_t>(manual[1])], 1);
  EXPECT_EQ(states[static_cast<size_t>(manual[2])], 1);
  EXPECT_EQ(states[static_cast<size_t>(d->findBlock("D5"))], 9);  // not an override item: untouched
}

// With no digital and no override blocks both bit areas vanish, which leaves the leading 4 bytes
// and two floats: 4 + 2 * 4 = 12.
TEST(RtDeviceScanBuffer, WithoutDigitalBlocksTheFirstFloatIsAt4) {
  CountedPtr<DeviceDef> d = emptyDevice();
  add(d.get(), BT_AV, "A0");
  add(d.get(), BT_AV, "A1");
  auto b = make(d.get());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->BitBytes(), 0);
  EXPECT_EQ(b->Size(), 12);
  storeLE32(b->Data() + 4, floatBits(21.5f));
  EXPECT_EQ(b->ValueOf(d->findBlock("A0")), 21.5f);
}

// The first index past the end and -1 are the two edges. Reads there give the missing value, and
// the byte comparison shows that writes with such an index change nothing anywhere in the table.
TEST(RtDeviceScanBuffer, IndexesOutsideTheProgramReadMissing) {
  CountedPtr<DeviceDef> d = mixedDevice();
  auto b = make(d.get());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->ValueOf(b->BlockCount()), kMissingValue);
  EXPECT_EQ(b->ValueOf(-1), kMissingValue);
  std::vector<uint8_t> before(b->Data(), b->Data() + b->Size());
  b->StoreValue(b->BlockCount(), 3.0f);
  b->SetOverride(b->BlockCount(), 1);
  b->SetOverride(-1, 1);
  EXPECT_EQ(std::vector<uint8_t>(b->Data(), b->Data() + b->Size()), before);
}

TEST(RtDeviceScanBuffer, WritesAndDigitalTruth) {
  CountedPtr<DeviceDef> d = mixedDevice();
  auto b = make(d.get());
  ASSERT_TRUE(b);
  const int32_t d7 = d->findBlock("D7");
  b->StoreValue(d7, 0.5f);  // any value other than 0 sets the bit
  EXPECT_EQ(b->ValueOf(d7), 1.0f);
  // D7 is digital position 7, the top bit of the first digital byte: 1 << 7 = 0x80.
  EXPECT_EQ(b->Data()[4], 0x80);
  b->StoreValue(d7, 0.0f);
  EXPECT_EQ(b->ValueOf(d7), 0.0f);
  b->StoreValue(d->findBlock("A1"), 12.75f);
  EXPECT_EQ(loadLE32(b->Data() + 16), floatBits(12.75f));
  const std::vector<int32_t> manual =
      overrideOrder({d->findBlock("D0"), d->findBlock("D32"), d->findBlock("A1")});
  // The bit number is the rank of D32 among the override blocks, not its block index, so it is
  // worked out from the sorted list.
  const auto k = std::find(manual.begin(), manual.end(), d->findBlock("D32")) - manual.begin();
  b->SetOverride(d->findBlock("D32"), 1);
  EXPECT_EQ(b->Data()[20], 1 << k);
  b->SetOverride(d->findBlock("D32"), 0);
  b->SetOverride(d->findBlock("D3"), 1);  // no override item: nothing
  // One check for two calls: the bit of D32 is cleared again, and the call for D3 has set none.
  EXPECT_EQ(b->Data()[20], 0x00);
}

// The fake clock has to exist before the buffer, which takes its time stamp from it when it is
// made.
TEST(RtDeviceScanBuffer, InvalidateHidesValuesAndKeepsOverrides) {
  FakeClock clock;
  CountedPtr<DeviceDef> d = mixedDevice();
  auto b = make(d.get());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetTime(), FakeClock::kDefaultUtc);
  EXPECT_TRUE(b->HasData());  // valid from allocation
  b->StoreValue(d->findBlock("D1"), 1.0f);
  b->StoreValue(d->findBlock("A0"), 4.0f);
  b->SetOverride(d->findBlock("A1"), 1);

  b->Invalidate(FakeClock::kDefaultUtc + 10);
  EXPECT_FALSE(b->HasData());
  EXPECT_EQ(loadLE32(b->Data()), 15u);
  EXPECT_EQ(b->GetTime(), FakeClock::kDefaultUtc + 10);
  for (int32_t i = 0; i < b->BlockCount(); ++i) EXPECT_EQ(b->ValueOf(i), kMissingValue) << i;
  EXPECT_EQ(b->Data()[4], 0);
  // The values are overwritten and not merely hidden: the bit set for D1 is gone and the float of
  // A0 no longer holds 4.0.
  EXPECT_EQ(loadLE32(b->Data() + 12), 0xFCF0BDC2u);

  // While the table is invalid, stores of analog and digital values are dropped, so a single write
  // cannot make one block look valid among missing ones.
  std::vector<uint8_t> before(b->Data(), b->Data() + b->Size());
  b->StoreValue(d->findBlock("A0"), 8.0f);
  b->StoreValue(d->findBlock("D1"), 1.0f);
  EXPECT_EQ(std::vector<uint8_t>(b->Data(), b->Data() + b->Size()), before);

  // The vector starts empty and is sized to the block count by the call. The override set for A1
  // before Invalidate is still there, unlike the values.
  std::vector<uint8_t> states;
  b->GetOverrideStates(states);
  ASSERT_EQ(states.size(), 35u);
  EXPECT_EQ(states[static_cast<size_t>(d->findBlock("A1"))], 1);
}

// The override area starts at byte 20, so a copy of exactly 20 bytes has none of it. Both calls
// get the length of the copy and have to stay within it, and the state list still gets all 35
// entries.
TEST(RtDeviceScanBuffer, ReadsOfAShortCopyStayInside) {
  CountedPtr<DeviceDef> d = mixedDevice();
  auto b = make(d.get());
  ASSERT_TRUE(b);
  std::vector<uint8_t> copy(b->Data(), b->Data() + 20);  // override area cut off
  std::vector<uint8_t> states;
  b->UnpackBits(copy.data(), static_cast<int32_t>(copy.size()), states);
  b->SetBit(copy.data(), static_cast<int32_t>(copy.size()), d->findBlock("A1"), 1);
  EXPECT_EQ(states.size(), 35u);
}

// 256 blocks that all have manual override fill 256 / 8 = 32 override bytes, the largest program
// accepted. One more block gives no buffer at all, and the status text names the count of 257.
TEST(RtDeviceScanBuffer, NoBufferForMoreThan256Blocks) {
  CountedPtr<DeviceDef> d = emptyDevice();
  for (int i = 0; i < 256; ++i) add(d.get(), i % 2 ? BT_DV : BT_AV, "B" + std::to_string(i), true);
  auto full = make(d.get());
  ASSERT_TRUE(full);
  EXPECT_EQ(full->BlockCount(), 256);
  EXPECT_EQ(full->OverrideBytes(), 32);

  add(d.get(), BT_DV, "B256");
  RTStatus status;
  // This calls the factory directly because make() would report the expected null as a failure.
  std::unique_ptr<RtDeviceScanBuffer> none(newRtDeviceScanBuffer(d.get(), 5.0, status));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(status.code, kRtNotFound);
  EXPECT_NE(std::string(status.text).find("257"), std::string::npos) << status.text;
}
