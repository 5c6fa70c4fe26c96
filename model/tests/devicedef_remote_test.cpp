/*
 * Tests how a device works out which points outside itself its blocks read and write, and how it
 * reacts when a device it uses changes or is renamed. Most cases add blocks to a bare device, let
 * a collect call fill a set owned by the test, and check its size and its first and last elements,
 * so the expected values rest on the set ordering as well as on the collecting. A fake comm,
 * attached with setParent, supplies sibling devices and the internal device. Without one, the same
 * calls are checked for what they fall back to.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/devicedef.h"
#include "model/tests/device_helpers.h"
#include "model/tests/record_helpers.h"

namespace {

// Type 21 starts with no blocks of its own, so whatever a set holds comes from the blocks a test
// adds.
CountedPtr<DeviceDef> blank(int32_t address = 1) {
  return CountedPtr<DeviceDef>(newDefaultDevice(21, "D", address, 0));
}

TEST(RemotePoints, SetsKeepOneElementPerKey) {
  CountedPtr<DeviceDef> d = blank();
  d->addBlock(remoteRead("R1", "comm1", 3, "AV1"));
  d->addBlock(remoteRead("R2", "comm1", 3, "AV1", true));  // same point again
  d->addBlock(remoteRead("R3", "comm1", 2, "AV9"));
  d->addBlock(modbusRead("M1", 5, 40, 2));
  d->addBlock(modbusRead("M2", 5, 40, 7));  // same device, function and register
  d->addBlock(modbusRead("M3", 5, 41, 1, 4));
  d->addBlock(remoteRead("I1", "InternalComm", 0, "Clock"));

  DeviceBlockRefSet sources;
  d->collectRemoteSources(sources);
  // R1 and R2 name the same point and merge, R3 adds a second one, and I1 is left out because it
  // reads the internal device. Four remote reads thus give two elements.
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources.begin()->address, 2);  // ordered by address first
  EXPECT_STREQ(sources.rbegin()->blockName, "AV1");

  MBSourceSet modbus;
  d->collectModbusSources(modbus);
  // M1 and M2 agree on device 5, function and register 40, so the second insert is refused and its
  // format 7 is dropped. M3 differs in function and register and sorts last.
  ASSERT_EQ(modbus.size(), 2u);
  EXPECT_EQ(modbus.begin()->reg, 40);
  EXPECT_EQ(modbus.begin()->function, 3);  // 0 means 3 for an analog block
  EXPECT_EQ(modbus.begin()->format, 2);    // the first block's format stays
  EXPECT_EQ(modbus.rbegin()->function, 4);
  EXPECT_STREQ(modbus.begin()->commName, "comm1");

  DeviceBlockRefSet targets;
  d->collectWriteTargets(targets);
  EXPECT_TRUE(targets.empty());
}

TEST(RemotePoints, DigitalModbusReadsDefaultToFunction2) {
  CountedPtr<DeviceDef> d = blank();
  CountedPtr<FncBlkDef> b = countedBlock(BT_RDV, "RD");
  auto* rv = static_cast<RVFncBlkDef*>(b.get());
  // Kind 1 makes this a Modbus source. No function is set here, so the collecting has to supply
  // the default for a digital block.
  rv->source.kind = 1;
  rv->source.deviceAddress = 9;
  rv->source.reg = 3;
  d->addBlock(b);
  MBSourceSet modbus;
  d->collectModbusSources(modbus);
  ASSERT_EQ(modbus.size(), 1u);
  EXPECT_EQ(modbus.begin()->function, 2);
}

TEST(RemotePoints, WriteTargets) {
  CountedPtr<DeviceDef> d = blank();
  d->addBlock(remoteWrite("W1", "comm1", 5, "SP"));
  d->addBlock(remoteWrite("W2", "comm1", 6, "", true, 1));  // a Modbus point adds nothing
  d->addBlock(remoteWrite("W3", "InternalComm", 0, "X"));    // nor does the internal device
  DeviceBlockRefSet targets;
  d->collectWriteTargets(targets);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets.begin()->address, 5);
  EXPECT_STREQ(targets.begin()->blockName, "SP");
}

TEST(RemotePoints, InternalSources) {
  CountedPtr<DeviceDef> internal(newDefaultDevice(14, "IO", 247, 1));
  CountedPtr<FncBlkDef> clock = countedBlock(BT_AV, "Clock");
  // The expected id matches adding the two halves and keeping 16 bits: 0x0003 + 0xFFFF = 0x10002,
  // which leaves 0x0002.
  clock->stamp = 0x0003FFFF;  // folds to 0x0002
  internal->addBlock(clock);

  CountedPtr<DeviceDef> d = blank();
  d->addBlock(remoteRead("I1", "InternalComm", 0, "clock"));
  d->addBlock(remoteRead("I2", "InternalComm", 0, "Missing"));

  InternalSourceSet lone;
  d->collectInternalSources(lone);  // no comm: both, with id 0
  // Without a comm there is no internal device to look names up in, so "Missing" cannot be
  // filtered out and neither block gets a real id.
  ASSERT_EQ(lone.size(), 2u);
  EXPECT_EQ(lone.begin()->blockId, 0);

  FakeComm comm;
  comm.internal = internal.get();
  d->setParent(&comm);
  InternalSourceSet set;
  d->collectInternalSources(set);
  ASSERT_EQ(set.size(), 1u);  // the missing block is skipped
  // The lookup ignores case, since "clock" finds the block "Clock", but the element keeps the
  // spelling used by the reading block.
  EXPECT_STREQ(set.begin()->blockName, "clock");
  EXPECT_STREQ(set.begin()->commName, "InternalComm");
  EXPECT_EQ(set.begin()->address, 0);
  EXPECT_EQ(set.begin()->blockId, 2);
}

TEST(RemotePoints, ReferencesAddress) {
  CountedPtr<DeviceDef> none = blank();
  for (int32_t a : {0, 1, 5, 247}) EXPECT_FALSE(none->referencesAddress(a));

  CountedPtr<DeviceDef> writer = blank();
  writer->addBlock(remoteWrite("W1", "comm1", 5, "SP"));
  EXPECT_TRUE(writer->referencesAddress(5));
  EXPECT_FALSE(writer->referencesAddress(6));

  CountedPtr<DeviceDef> reader = blank();
  reader->addBlock(remoteRead("R1", "comm1", 8, "AV1"));
  reader->addBlock(modbusRead("M1", 9, 1, 0));
  EXPECT_TRUE(reader->referencesAddress(8));
  EXPECT_TRUE(reader->referencesAddress(9));
  EXPECT_FALSE(reader->referencesAddress(0));

  CountedPtr<DeviceDef> internalReader = blank();
  internalReader->addBlock(remoteRead("I1", "InternalComm", 0, "X"));
  EXPECT_TRUE(internalReader->referencesAddress(0));

  // Address 0 never looks at block targets or sources on a comm.
  CountedPtr<DeviceDef> zero = blank();
  zero->addBlock(remoteWrite("W0", "comm1", 0, "SP"));  // kind 0 at address 0 reads as internal
  zero->addBlock(remoteRead("R0", "comm1", 0, "AV"));
  EXPECT_FALSE(zero->referencesAddress(0));
}

TEST(RemotePoints, ChangesOfReferencedDevicesRefreshConfigTime) {
  // insertBlock raises nothing, so the stamp starts at zero.
  CountedPtr<DeviceDef> d(newDefaultDevice(21, "F", 1, 0));
  d->insertBlock(remoteWrite("W1", "comm1", 5, "SP"));
  // A stamp is compared as 16 bytes: the edit time in bytes 0 to 7, programTime at 8 and
  // configTime at 12.
  const std::vector<uint8_t> zero(16, 0);
  d->setChangeTime(CF_CONFIG_A, 5);       // flag 4 changes nothing
  d->setChangeTime(CF_DEVICE_LIST, 6);    // a device this one does not use
  d->setChangeTime(0x100 | CF_NAME, 5);   // only 0x02 and 0x10 of the low byte count
  EXPECT_EQ(stampOf(*d), zero);
  // Flag and address must both match. W1 only writes to address 5, so a write target counts as a
  // use of that device just as a source does.
  d->setChangeTime(CF_DEVICE_LIST, 5);
  const std::vector<uint8_t> s = stampOf(*d);
  EXPECT_EQ(le32(s, 8), 0);   // programTime stays
  EXPECT_NE(le32(s, 12), 0);  // configTime moves
}

TEST(RemotePoints, CommWideCollectionsGoThroughTheComm) {
  CountedPtr<DeviceDef> a = blank(1);
  CountedPtr<DeviceDef> b = blank(2);
  a->addBlock(remoteRead("R1", "comm1", 2, "AV1"));
  b->addBlock(modbusRead("M1", 7, 3, 0));
  DeviceBlockRefSet sources;
  MBSourceSet modbus;
  a->collectCommRemoteSources(sources);  // no comm: nothing
  a->collectCommModbusSources(modbus);
  EXPECT_TRUE(sources.empty());
  EXPECT_TRUE(modbus.empty());

  FakeComm comm;
  comm.devices = {a.get(), b.get()};
  a->setParent(&comm);
  b->setParent(&comm);
  // Both sets are still empty here, so the sizes below come from the comm alone: R1 on the first
  // device is the one remote read, M1 on the second the one Modbus read.
  a->collectCommRemoteSources(sources);
  b->collectCommModbusSources(modbus);
  EXPECT_EQ(sources.size(), 1u);
  EXPECT_EQ(modbus.size(), 1u);
  EXPECT_EQ(a->getSiblingByAddress(2), b.get());
  EXPECT_EQ(a->getSiblingByAddress(3), nullptr);
}

TEST(RemotePoints, RenamesReachTheRemoteReads) {
  CountedPtr<DeviceDef> d = blank();
  CountedPtr<FncBlkDef> r = remoteRead("R1", "comm1", 3, "AV1");
  d->addBlock(r);
  // The device and the test share one block object, so a rename made through the device shows up
  // through this pointer.
  auto* rv = static_cast<RVFncBlkDef*>(r.get());

  DefCord from;
  from.level = 2;
  std::strcpy(from.commName, "comm1");
  DefCord to = from;
  std::strcpy(to.commName, "line2");
  d->renameInBlocks(from, to);  // a comm rename reaches the block
  EXPECT_STREQ(rv->source.comm, "line2");

  // The block now reads from "line2", so the old cord has to carry the new comm name for the
  // device rename to match.
  from = to;
  from.level = 3;
  from.deviceAddress = 3;
  to = from;
  to.deviceAddress = 4;
  d->renameInBlocks(from, to);
  EXPECT_EQ(rv->source.deviceAddress, 4);

  // The comm name and address still match the block, which leaves level 1 as the reason that
  // nothing is renamed.
  from = to;
  from.level = 1;
  to = from;
  to.level = 1;
  std::strcpy(to.commName, "other");
  d->renameInBlocks(from, to);  // controller level: nothing
  EXPECT_STREQ(rv->source.comm, "line2");
}

}  // namespace

namespace {

TEST(RemotePoints, SetOrderComparesTextsAsUnsignedBytes) {
  DeviceBlockRefSet set;
  // Byte 0xE9 is 233 unsigned and sorts after 'z' (122). Compared as signed char it would be
  // negative and come first. The escape ends before 't', which is no hex digit.
  set.insert(DeviceBlockRef(1, "\xE9t", "A"));
  set.insert(DeviceBlockRef(1, "zz", "A"));
  set.insert(DeviceBlockRef(0, "\xE9t", "B"));
  set.insert(DeviceBlockRef(1, "zz", "A"));
  // The fourth insert repeats the second in address and both texts, so three elements remain, with
  // address 0 in front whatever its comm name.
  ASSERT_EQ(set.size(), 3u);
  auto it = set.begin();
  EXPECT_EQ(it->address, 0);
  EXPECT_STREQ((++it)->commName, "zz");
  EXPECT_STREQ((++it)->commName, "\xE9t");

  InternalSourceSet internal;
  internal.insert(InternalSourceRef(0, "InternalComm", "X", 5));
  internal.insert(InternalSourceRef(0, "InternalComm", "X", 9));  // the id takes no part
  ASSERT_EQ(internal.size(), 1u);
  EXPECT_EQ(internal.begin()->blockId, 5);
}

}  // namespace
