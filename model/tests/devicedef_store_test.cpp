/*
 * Checks that a device written to a stream reads back as the same device, that records of older
 * versions load with defaults, and that damaged records are read within their bounds. Equality is
 * mostly judged on whole byte vectors: save, load, save again and compare. Older layouts are
 * written by hand, field by field, in the order the loader reads them. The stamp is watched
 * throughout, because it has to survive a faithful load and has to move when loading changed what
 * the device holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/blk_io.h"
#include "model/devicedef.h"
#include "model/tests/device_helpers.h"
#include "model/tests/record_helpers.h"
#include "qvtoolslib/vlstring.h"

namespace {

std::vector<uint8_t> deviceBytes(DeviceDef& d) {
  return recordBytes([&](pStreamW& w) { d.save(w); });
}

CountedPtr<DeviceDef> readDevice(const std::vector<uint8_t>& bytes) {
  CountedPtr<DeviceDef> d;
  // The result leaves through the captured pointer, so the device stays usable after readRecord
  // has returned.
  readRecord(bytes, [&](pStreamR& r) { d.reset(newDeviceDefFromStream(r)); });
  return d;
}

// A device with something in every field that its record holds.
CountedPtr<DeviceDef> fullDevice() {
  CountedPtr<DeviceDef> d(newDefaultDevice(19, "Thermostat", 12, 0));
  d->setPassword("pw123");
  d->setSettingB(7);
  d->setSettingC(-3);
  d->setScanMode(SCAN_ON);
  d->setStateByte(0xA5);
  d->addBlock(remoteRead("R1", "comm2", 4, "AV1"));
  d->addBlock(countedBlock(BT_AV, "AV1"));
  DispParmList& dp = d->getDispParms();
  // The argument is the highest index, not a count: after ensureSize(1) both at(0) and at(1)
  // exist, and the reloaded list counts 2.
  dp.ensureSize(1);
  std::strcpy(dp.at(0)->blockName, "Tint");
  std::strcpy(dp.at(1)->code, "SP");
  dp.autoBargraph = 1;
  dp.blankSeconds = 33;
  d->setAux("Notes", "some notes", 10, 0);
  // The data starts with a NUL byte, so the explicit size of 3 matters. Handled as text, this item
  // would be empty.
  d->setAux("NVInfo", "\x00\x01\x02", 3, 0);
  // Gives the edit, program and config times values, so a stamp lost in saving or copying would
  // show up in the comparisons.
  d->changed(CF_NAME | CF_PROGRAM);
  return d;
}

TEST(DeviceRecord, SaveAndLoadAreByteExact) {
  CountedPtr<DeviceDef> d = fullDevice();
  const std::vector<uint8_t> bytes = deviceBytes(*d);
  CountedPtr<DeviceDef> back = readDevice(bytes);
  ASSERT_TRUE(back.isSet());
  // Saving the loaded device again also covers fields without a getter check below, such as the
  // reserved ones and the NVInfo item.
  EXPECT_EQ(deviceBytes(*back), bytes);
  EXPECT_EQ(stampOf(*back), stampOf(*d));
  EXPECT_STREQ(back->getName(), "Thermostat");
  EXPECT_EQ(back->getAddress(), 12);
  EXPECT_EQ(back->getDevType(), 19);
  EXPECT_STREQ(back->getPassword(), "pw123");
  EXPECT_EQ(back->getSettingB(), 7);
  EXPECT_EQ(back->getSettingC(), -3);
  EXPECT_EQ(back->getScanMode(), SCAN_ON);
  EXPECT_EQ(back->getStateByte(), 0xA5);
  EXPECT_EQ(blockNames(*back), blockNames(*d));
  EXPECT_EQ(back->getDispParms().count(), 2);
  EXPECT_EQ(back->getDispParms().autoBargraph, 1);
  int32_t size = 0;
  const uint8_t* notes = back->getAux("Notes", size);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(notes), static_cast<size_t>(size)), "some notes");
  // Loaded blocks must point at the new device, since a block builds its cord through its parent.
  for (int32_t i = 0; i < back->countBlocks(kAllBlocksMask); ++i) EXPECT_EQ(back->getBlockAt(i)->parent, back.get());
}

TEST(DeviceRecord, LayoutOfRecord3001) {
  CountedPtr<DeviceDef> d(newDefaultDevice(21, "M", 9, 0));
  d->setPassword("pw");
  const std::vector<uint8_t> bytes = deviceBytes(*d);
  // Top header, then record 3000, then record 3001.
  const size_t qv = 12;
  EXPECT_EQ(le32(bytes, qv), 3000);
  // A record header takes 12 bytes: tag, version, then the body length at offset 8. The next
  // record starts at header plus length.
  const size_t dev = qv + 12 + static_cast<size_t>(le32(bytes, qv + 8));
  EXPECT_EQ(le32(bytes, dev), kDeviceRecordTag);
  EXPECT_EQ(le32(bytes, dev + 4), kDeviceRecordVersion);
  const size_t body = dev + 12;
  // The stamp fills the first 16 bytes of the body (8 + 4 + 4). After type and address, two
  // reserved fields run from 24 to 104, which makes 40 bytes each.
  EXPECT_EQ(le32(bytes, body + 16), 21);  // devType
  EXPECT_EQ(le32(bytes, body + 20), 9);   // address
  EXPECT_EQ(le32(bytes, body + 104), 100);  // the reserved text's string record
  // The text is a nested record of variable length, so the password offset must be worked out from
  // its length field, at 104 + 8 = 112. Offsets after it are counted from the password.
  const size_t pw = body + 104 + 12 + static_cast<size_t>(le32(bytes, body + 112));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[pw])), "pw");
  // The password takes 16 bytes, then come settingB at 16, settingC at 20, the scan mode at 24,
  // one state byte at 28 and the block count at 29. That single byte leaves the later fields
  // unaligned.
  EXPECT_EQ(le32(bytes, pw + 16), 100000);  // settingB
  EXPECT_EQ(le32(bytes, pw + 24), SCAN_OFF);
  EXPECT_EQ(le32(bytes, pw + 29), 0);  // no blocks
  EXPECT_EQ(le32(bytes, pw + 33), kDispParmListTag);
}

TEST(DeviceRecord, CloneIsDeepWithTheSameStamp) {
  CountedPtr<DeviceDef> d = fullDevice();
  FakeComm comm;
  // The original gets a parent before it is cloned, so the test can show that the copy does not
  // take it over.
  d->setParent(&comm);
  CountedPtr<DeviceDef> copy(cloneDeviceDef(d.get()));
  ASSERT_TRUE(copy.isSet());
  EXPECT_EQ(deviceBytes(*copy), deviceBytes(*d));
  EXPECT_EQ(stampOf(*copy), stampOf(*d));
  EXPECT_NE(copy->getBlockAt(0).get(), d->getBlockAt(0).get());
  EXPECT_NE(&copy->getDispParms(), &d->getDispParms());
  // Overwriting an item in the copy must leave the original's bytes alone, which a shared aux
  // store would not do.
  copy->setAux("Notes", "x", 1, 0);
  int32_t size = 0;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d->getAux("Notes", size)), 10), "some notes");
  const size_t calls = comm.calls.size();
  copy->changed(CF_PROGRAM);  // the copy has no parent
  EXPECT_EQ(comm.calls.size(), calls);
  EXPECT_EQ(cloneDeviceDef(nullptr), nullptr);
}

// The two reserved fields are kept through a load and a save as they were
// read, a last byte that is no NUL included.
TEST(DeviceRecord, ReservedFieldsAreKeptWhole) {
  CountedPtr<DeviceDef> d = fullDevice();
  std::vector<uint8_t> bytes = deviceBytes(*d);
  // Record 3000, then record 3001: its body has the reserved fields at 24.
  const size_t device = 12 + 12 + static_cast<size_t>(le32(bytes, 12 + 8));
  ASSERT_EQ(le32(bytes, device), kDeviceRecordTag);
  const size_t reserved = device + 12 + 24;
  for (size_t i = 0; i < 2 * static_cast<size_t>(kReservedFieldSize); ++i) {
    // Letters fill both fields to the end. With 40 bytes each, the last bytes are 'N' (39 % 26 =
    // 13) and 'B' (79 % 26 = 1), so a load that forced a terminator there would change the bytes.
    bytes[reserved + i] = static_cast<uint8_t>('A' + i % 26);
  }
  CountedPtr<DeviceDef> back = readDevice(bytes);
  ASSERT_TRUE(back.isSet());
  EXPECT_EQ(deviceBytes(*back), bytes);
}

// A record 3001 of an older version written field by field, with stamp
// times 5 and 6 and the given blocks; no display list and no aux record.
std::vector<uint8_t> oldDevice(int32_t version, const std::vector<CountedPtr<FncBlkDef>>& blocks) {
  return recordBytes([&](pStreamW& w) {
    CountedPtr<DeviceDef> named(newDefaultDevice(21, "Old", 3, 0));
    // The qualified call bypasses virtual dispatch and writes just the base record 3000. A plain
    // save call would run the device's own override and add a current record 3001.
    static_cast<QVDef*>(named.get())->QVDef::save(w);
    pStreamWChild r(w, kDeviceRecordTag, version);
    // Edit time 4, programTime 5 and configTime 6 are small known values, so the tests can tell a
    // kept stamp from a refreshed one.
    r.PutUInt64(4);
    r.PutUInt(5);
    r.PutUInt(6);
    r.PutInt(3);
    r.PutInt(3);
    std::vector<uint8_t> reserved(kReservedFieldSize, 0);
    r.Write(reserved.data(), kReservedFieldSize);
    r.Write(reserved.data(), kReservedFieldSize);
    // Up to version 106 the reserved text is a block of fixed size. From 107 on it is a string
    // record that carries its own length.
    if (version <= 106) {
      std::vector<uint8_t> text(kReservedTextSize, 0);
      std::memcpy(text.data(), "old text", 8);
      r.Write(text.data(), kReservedTextSize);
    } else {
      vlString("new text").Save(r);
    }
    // Four letters and twelve NULs make the full 16 bytes of the password field.
    r.Write("pass\0\0\0\0\0\0\0\0\0\0\0\0", kDevicePasswordSize);
    r.PutInt(1);
    r.PutInt(2);
    r.PutInt(SCAN_ON);
    r.PutByte(1);
    r.PutInt(static_cast<int32_t>(blocks.size()));
    for (const auto& b : blocks) saveBlockDef(r, b.get());
  });
}

TEST(DeviceRecord, OlderVersionsLoadWithDefaults) {
  struct Case {
    int32_t version;
    bool internalSource;
    bool refreshed;
  };
  // The stamp is refreshed when two things come together: a version below 108 and a block that
  // reads the internal device. Version 106 without such a block keeps its times, and so does 108
  // with one.
  const Case cases[] = {
      {106, false, false}, {107, false, false}, {107, true, true}, {108, true, false}, {100, true, true},
  };
  for (const Case& c : cases) {
    std::vector<CountedPtr<FncBlkDef>> blocks{countedBlock(BT_AV, "AV1")};
    if (c.internalSource) blocks.push_back(remoteRead("R1", "InternalComm", 0, "X"));
    CountedPtr<DeviceDef> d = readDevice(oldDevice(c.version, blocks));
    ASSERT_TRUE(d.isSet());
    const std::vector<uint8_t> s = stampOf(*d);
    // The edit time stays at 4 in both outcomes. A refresh touches programTime and configTime.
    EXPECT_EQ(le32(s, 0), 4);
    if (c.refreshed) {
      EXPECT_NE(le32(s, 8), 5) << c.version;
      EXPECT_NE(le32(s, 12), 6);
    } else {
      EXPECT_EQ(le32(s, 8), 5) << c.version;
      EXPECT_EQ(le32(s, 12), 6);
    }
    EXPECT_STREQ(d->getPassword(), "pass");
    EXPECT_EQ(d->getScanMode(), SCAN_ON);
    EXPECT_EQ(d->countBlocks(kAllBlocksMask), c.internalSource ? 2 : 1);
    // No display list record and no aux record: their defaults.
    EXPECT_EQ(d->getDispParms().count(), 0);
    EXPECT_EQ(d->getDispParms().returnSeconds, 7);
    int32_t size = 0;
    EXPECT_EQ(d->getAux("Notes", size), nullptr);
  }
}

TEST(DeviceRecord, BlocksOutOfOrderOrDroppedRefreshTheStamp) {
  // Written in an order the device does not keep.
  std::vector<CountedPtr<FncBlkDef>> swapped{countedBlock(BT_DV, "DV1"), countedBlock(BT_AV, "AV1")};
  CountedPtr<DeviceDef> d = readDevice(oldDevice(108, swapped));
  EXPECT_EQ(blockNames(*d), (std::vector<std::string>{"AV1", "DV1"}));
  EXPECT_NE(le32(stampOf(*d), 8), 5);

  std::vector<CountedPtr<FncBlkDef>> ordered{countedBlock(BT_AV, "AV1"), countedBlock(BT_DV, "DV1")};
  std::vector<uint8_t> bytes = oldDevice(108, ordered);
  // The same blocks in the kept order leave programTime at 5, so in the next step the dropped
  // block alone accounts for the change.
  EXPECT_EQ(le32(stampOf(*readDevice(bytes)), 8), 5);
  // Turn the DV block record's tag (its first occurrence; the per-type
  // record inside has the same tag) into one that no block has.
  std::vector<uint8_t> dropped = bytes;
  size_t at = 0;
  // Offset 0 can stand for "not found" because the stream starts with the top header, and the
  // bound keeps the 4-byte read inside the vector.
  for (size_t i = 0; i + 4 <= dropped.size() && at == 0; ++i) {
    if (le32(dropped, i) == kBlockRecordTagBase + BT_DV) at = i;
  }
  ASSERT_NE(at, 0u);
  // The tag is little-endian, so this replaces its lowest byte and leaves the record length
  // intact. The loader can still step over the record.
  dropped[at] = 0x77;
  CountedPtr<DeviceDef> e = readDevice(dropped);
  EXPECT_EQ(blockNames(*e), (std::vector<std::string>{"AV1"}));
  EXPECT_NE(le32(stampOf(*e), 8), 5);
}

TEST(DeviceRecord, CountsNeverReadPastTheRecord) {
  std::vector<uint8_t> bytes = oldDevice(108, {countedBlock(BT_AV, "AV1")});
  // The block count sits 4 bytes before the first block record.
  size_t at = 0;
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (le32(bytes, i) == kBlockRecordTagBase + BT_AV) {
      at = i - 4;
      break;
    }
  }
  ASSERT_EQ(le32(bytes, at), 1);
  // The highest byte turns the count 1 into 0x7F000001, or 2130706433. It is still positive as a
  // signed 32-bit value, so the end of the record must stop the loop, not a sign check.
  bytes[at + 3] = 0x7f;  // a count of about two thousand million
  CountedPtr<DeviceDef> d = readDevice(bytes);
  EXPECT_EQ(d->countBlocks(kAllBlocksMask), 1);

  // Every truncation of a full record reads without harm.
  const std::vector<uint8_t> full = deviceBytes(*fullDevice());
  // Lengths go up in steps of 7, starting with an empty stream, so cuts land at varying places
  // inside headers, fields and block records. The result is not checked, as a cut record may give
  // any device or none.
  for (size_t n = 0; n < full.size(); n += 7) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(n));
    readRecord(cut, [&](pStreamR& r) { CountedPtr<DeviceDef> x(newDeviceDefFromStream(r)); });
  }
}

TEST(DeviceRecord, RangeOfFileIndexes) {
  // A device type outside the tables reads and behaves as an unknown type.
  CountedPtr<DeviceDef> d(newDefaultDevice(77, "X", 1, 0));
  EXPECT_STREQ(d->defaultIoName(d->getDevType(), BT_AI, 0, -1), "");
  // An unknown type still gets the "ADD" block, and saving keeps the number 77 instead of
  // replacing it with a known type.
  EXPECT_EQ(blockNames(*d), (std::vector<std::string>{"ADD"}));
  CountedPtr<DeviceDef> back = readDevice(deviceBytes(*d));
  EXPECT_EQ(back->getDevType(), 77);
}

}  // namespace
