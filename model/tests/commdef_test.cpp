/*
 * Checks how a comm keeps its devices, port settings and stamp, and what it reports to its
 * controller. Most tests build a comm with the shared helpers, change it, then compare the device
 * order, the two 64-bit halves of the 16-byte stamp and the flags that a RecordingController has
 * collected. In that stamp half 1 moves with the device list and half 0 with the port settings.
 * Loading is tested on saved bytes, some of them patched in place at fixed offsets, so those tests
 * depend on the record layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "model/commdef.h"
#include "model/tests/ctrl_helpers.h"
#include "model/tests/device_helpers.h"
#include "qvtoolslib/timeutil.h"

namespace {

std::vector<int32_t> addresses(CommDef& c) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < c.deviceCount(); ++i) out.push_back(c.getDeviceAt(i)->getAddress());
  return out;
}

std::vector<std::string> names(CommDef& c) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < c.deviceCount(); ++i) out.emplace_back(c.getDeviceAt(i)->getName());
  return out;
}

// A device that reads a block at another address, with program and
// configuration times 0 until something refreshes them.
CountedPtr<DeviceDef> readerOf(const char* name, int32_t address, int32_t sourceAddress) {
  CountedPtr<DeviceDef> d = device(name, address);
  d->insertBlock(remoteRead("R1", "comm1", sourceAddress, "AV1"));
  // The times are cleared in the saved bytes, and the device is then loaded from them. Loading
  // leaves the zeros alone, which the tests rely on to see a later refresh.
  auto bytes = recordBytes([&](pStreamW& w) { d->save(w); });
  // Records start at byte 12. A record header is tag, version and length, 12 bytes in all, so i +
  // 20 is byte 8 of the body and the fill clears body bytes 8 to 15. The bound i + 28 keeps that
  // fill inside the buffer.
  for (size_t i = 12; i + 28 <= bytes.size(); ++i) {
    if (le32(bytes, i) == 3001 && le32(bytes, i + 4) == kDeviceRecordVersion) {
      std::fill(bytes.begin() + static_cast<long>(i) + 20, bytes.begin() + static_cast<long>(i) + 28, 0);
      break;
    }
  }
  CountedPtr<DeviceDef> out;
  readRecord(bytes, [&](pStreamR& r) { out.reset(newDeviceDefFromStream(r)); });
  return out;
}

// The configuration time is the 4-byte value at byte 12 of a device stamp, unlike the 8-byte
// halves used for comm stamps.
uint32_t configTimeOf(DeviceDef& d) {
  auto s = stampOf(d);
  return static_cast<uint32_t>(le32(s, 12));
}

}  // namespace

TEST(CommDef, NewCommDefaults) {
  auto c = comm("line1", PK_MBGATEWAY);
  EXPECT_STREQ(c->getName(), "line1");
  EXPECT_EQ(c->getKind(), 0);
  EXPECT_EQ(c->deviceCount(), 0);
  EXPECT_EQ(c->getPortDef()->getPortKind(), PK_MBGATEWAY);
  // A new comm has an all-zero stamp, so a non-zero half in later tests proves that a change was
  // recorded.
  EXPECT_EQ(stampOfDef(*c), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(c->cordLevel(), 2);
  EXPECT_EQ(c->simulationMode(), 0);
  EXPECT_EQ(comm("sim", PK_SIMULATED)->simulationMode(), 2);
  // Names and the internal device come from the parent. Without one the answers are null, and the
  // cord below has an empty controller name.
  EXPECT_EQ(c->getCommNames(), nullptr);
  EXPECT_EQ(c->getInternalDevice(), nullptr);
  DefCord cord;
  c->getCord(cord);
  EXPECT_EQ(cord.level, 2);
  EXPECT_STREQ(cord.commName, "line1");
  EXPECT_STREQ(cord.controllerName, "");
}

TEST(CommDef, AddInsertRemoveAndReplaceDevices) {
  RecordingController ctrl;
  auto c = comm("comm1");
  c->setParent(&ctrl);
  EXPECT_EQ(c->addDevice(device("a", 1), -1), 0);
  EXPECT_EQ(c->addDevice(device("c", 3), -1), 1);
  // An index inserts before that position and -1 appends; the result is the index the device ended
  // up at. Here "b" goes between "a" and "c".
  EXPECT_EQ(c->addDevice(device("b", 2), 1), 1);
  EXPECT_EQ(c->addDevice(device("dup", 2), -1), 3);  // addresses are not tested here
  EXPECT_EQ(addresses(*c), (std::vector<int32_t>{1, 2, 3, 2}));
  EXPECT_EQ(ctrl.flags, (std::vector<uint32_t>{0x10, 0x10, 0x10, 0x10}));
  // Adding devices writes half 1 of the stamp and leaves half 0, the port half, at zero.
  EXPECT_NE(stampHalf(stampOfDef(*c).data(), 1), 0u);
  EXPECT_EQ(stampHalf(stampOfDef(*c).data(), 0), 0u);

  c->removeDeviceAt(3);
  // Three devices are left after the first removal, so -1 and 3 are both out of range and are
  // ignored without a notification. The flags therefore grow from four adds to five entries, not
  // seven.
  c->removeDeviceAt(-1);
  c->removeDeviceAt(3);
  EXPECT_EQ(names(*c), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ctrl.flags.size(), 5u);

  CountedPtr<DeviceDef> fresh = device("new", 9);
  c->replaceDevice(fresh, 1);
  // Index 3 is one past the end, so this device is dropped. The valid replacement above sends no
  // flag either, and the count stays at 5.
  c->replaceDevice(device("no", 10), 3);
  EXPECT_EQ(names(*c), (std::vector<std::string>{"a", "new", "c"}));
  EXPECT_EQ(ctrl.flags.size(), 5u);
  EXPECT_EQ(c->indexOfDevice(fresh.get()), 1);
  EXPECT_EQ(c->getDeviceByAddress(9), fresh.get());
  EXPECT_EQ(c->getDeviceAt(3), nullptr);
  EXPECT_EQ(c->getDeviceAt(-1), nullptr);
  // The new device reaches the comm: its cord runs through it.
  DefCord cord;
  fresh->getCord(cord);
  EXPECT_EQ(cord.level, 3);
  EXPECT_STREQ(cord.commName, "comm1");
  EXPECT_EQ(cord.deviceAddress, 9);
}

TEST(CommDef, FindSortAndOthers) {
  auto c = comm("comm1");
  c->addDevice(device("Zeta", 30, 14), -1);
  c->addDevice(device("alpha", 10, 21), -1);
  c->addDevice(device("Beta", 20, 14), -1);
  EXPECT_EQ(c->findDevice("Beta"), 2);
  // The lookup respects case, unlike sortByName below.
  EXPECT_EQ(c->findDevice("beta"), -1);
  EXPECT_EQ(c->findDevice(nullptr), -1);
  EXPECT_EQ(c->indexOfAddress(10), 1);
  EXPECT_EQ(c->indexOfAddress(11), -1);

  std::vector<DeviceDef*> others;
  // With 0 the other devices are returned whatever their type; with 1 just those sharing the given
  // device's type. Zeta and Beta are both 14 and alpha is 21, so the second call finds Beta alone.
  // The list is cleared in between so that the second count stands by itself.
  c->getOtherDevices(others, c->getDeviceAt(0), 0);
  EXPECT_EQ(others.size(), 2u);
  others.clear();
  c->getOtherDevices(others, c->getDeviceAt(0), 1);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_STREQ(others[0]->getName(), "Beta");

  c->sortByName();
  // Case is ignored in the order: a plain byte comparison would put "Beta" before "alpha".
  EXPECT_EQ(names(*c), (std::vector<std::string>{"alpha", "Beta", "Zeta"}));
  c->sortByAddress();
  EXPECT_EQ(addresses(*c), (std::vector<int32_t>{10, 20, 30}));
}

TEST(CommDef, AddressRules) {
  auto c = comm("comm1");
  for (int32_t a : {1, 2, 3, 254}) c->addDevice(device("d", a), -1);
  EXPECT_FALSE(c->isAddressFree(2));
  EXPECT_TRUE(c->isAddressFree(4));
  // The search starts at the given address and goes round from 254 to 1. From 254, the addresses
  // 254, 1, 2 and 3 are taken, so the answer is 4. The starts 0 and 255 lie outside 1 to 254 and
  // give 4 as well.
  EXPECT_EQ(c->nextFreeAddress(1), 4);
  EXPECT_EQ(c->nextFreeAddress(254), 4);
  EXPECT_EQ(c->nextFreeAddress(255), 4);
  EXPECT_EQ(c->nextFreeAddress(0), 4);

  auto wrap = comm("comm2");
  wrap->addDevice(device("top", 254), -1);
  EXPECT_EQ(wrap->nextFreeAddress(254), 1);

  // The controller's own device takes its address on every comm.
  RecordingController ctrl;
  // The device is not added to the comm; the comm learns of it through its parent. io keeps it
  // alive while the controller points to it.
  CountedPtr<DeviceDef> io = device("IO", 247);
  ctrl.internal = io.get();
  auto other = comm("comm3");
  other->setParent(&ctrl);
  EXPECT_FALSE(other->isAddressFree(247));
  EXPECT_TRUE(other->isAddressFree(246));
  // Address 247 is free in the comm's own list, but the internal device holds it, so the search
  // moves on to 248.
  EXPECT_EQ(other->nextFreeAddress(247), 248);

  auto full = comm("full");
  for (int32_t a = 1; a <= 254; ++a) full->addDevice(device("d", a), -1);
  // With all 254 addresses used the search must end after one round; 0 means that none is free.
  EXPECT_EQ(full->nextFreeAddress(1), 0);
  EXPECT_EQ(full->nextFreeAddress(200), 0);
}

TEST(CommDef, NotificationsClimbAndSpreadToReaders) {
  RecordingController ctrl;
  auto c = comm("comm1");
  c->setParent(&ctrl);
  // Added in this order, no device is told of an address it reads from.
  CountedPtr<DeviceDef> target = readerOf("target", 5, 5);
  CountedPtr<DeviceDef> reader = readerOf("reader", 1, 5);
  c->addDevice(target, -1);
  c->addDevice(reader, -1);
  c->addDevice(device("by", 7), -1);
  ASSERT_EQ(configTimeOf(*reader), 0u);
  ASSERT_EQ(configTimeOf(*target), 0u);
  // Drops the flags sent by the three adds, so the list below holds the two calls to changed and
  // nothing else.
  ctrl.flags.clear();

  // The second argument is the address of the changed device. With -1 no address is named, so the
  // reader of address 5 keeps its zero time; with 5 it gets a new one.
  c->changed(0x2, -1);
  EXPECT_EQ(configTimeOf(*reader), 0u);
  c->changed(0x2, 5);
  EXPECT_NE(configTimeOf(*reader), 0u);
  EXPECT_EQ(configTimeOf(*target), 0u);  // the device at the address itself is not told
  // Both calls climb to the parent with their flags unchanged, whether or not a reader was told.
  EXPECT_EQ(ctrl.flags, (std::vector<uint32_t>{0x2, 0x2}));
  EXPECT_EQ(ctrl.touches, 0);
}

TEST(CommDef, InternalCommTouchesTheController) {
  // The name is compared without regard to case. For the internal comm the flags 0x2, 0x4 and 0x8
  // touch the controller, while 0x1 and 0x10 do not. Under another name 0x2 touches nothing.
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t touches;
  } cases[] = {
      {"InternalComm", 0x2, 1}, {"internalcomm", 0x4, 1}, {"INTERNALCOMM", 0x8, 1},
      {"InternalComm", 0x1, 0}, {"InternalComm", 0x10, 0}, {"comm1", 0x2, 0},
  };
  for (const Case& k : cases) {
    RecordingController ctrl;
    auto c = comm(k.name);
    c->setParent(&ctrl);
    c->changed(k.flags, -1);
    EXPECT_EQ(ctrl.touches, k.touches) << k.name << " " << k.flags;
    // The flag is passed on in all six cases; touching the controller comes on top of that.
    EXPECT_EQ(ctrl.flags, std::vector<uint32_t>{k.flags});
  }
}

TEST(CommDef, PortChangesStampTheComm) {
  RecordingController ctrl;
  auto c = comm("comm1");
  c->setParent(&ctrl);
  c->getPortDef()->serialPort()->setBaudRate(19200);  // unchanged value still counts
  EXPECT_EQ(ctrl.flags, std::vector<uint32_t>{0x20});
  // The reverse of adding a device: a port change writes half 0 and leaves half 1 at zero.
  EXPECT_NE(stampHalf(stampOfDef(*c).data(), 0), 0u);
  EXPECT_EQ(stampHalf(stampOfDef(*c).data(), 1), 0u);

  auto other = comm("x", PK_LARKMESH);
  other->getPortDef()->larkmesh()->setCommPort("COM7");
  // The settings are copied, not shared, and the whole copy counts as one change. Setting a value
  // on the copy then notifies this comm's controller and leaves the source at 0.
  c->setPortDef(other->getPortDef());
  EXPECT_NE(c->getPortDef(), other->getPortDef());
  EXPECT_STREQ(c->getPortDef()->larkmesh()->getCommPort(), "COM7");
  EXPECT_EQ(ctrl.flags.size(), 2u);
  c->getPortDef()->larkmesh()->setMacAddress(3);  // the copy reports to this comm
  EXPECT_EQ(ctrl.flags.size(), 3u);
  EXPECT_EQ(other->getPortDef()->larkmesh()->getMacAddress(), 0);
}

TEST(CommDef, CheckAndSetStamp) {
  auto c = comm("comm1");
  // The first argument is the time the caller expects, the second the new one. UINT64_MAX skips
  // the comparison. With 77 stored, 76 is refused and changes nothing, while 77 is accepted and
  // stores 90. For a comm this works on half 1; a controller uses half 0.
  EXPECT_TRUE(c->checkAndSetStamp(UINT64_MAX, 77));
  EXPECT_FALSE(c->checkAndSetStamp(76, 90));
  EXPECT_EQ(stampHalf(stampOfDef(*c).data(), 1), 77u);
  EXPECT_TRUE(c->checkAndSetStamp(77, 90));
  EXPECT_EQ(stampHalf(stampOfDef(*c).data(), 1), 90u);
}

TEST(CommDef, SyncFromTakesThePortAndTheStamp) {
  RecordingController ctrl;
  auto other = comm("comm1", PK_MBGATEWAY);
  other->getPortDef()->mbGateway()->setHost("gw");
  // The same comm with another port kind in its record: equal stamps.
  auto bytes = savedBytes(*other);
  bool patched = false;
  for (size_t i = 12; i + 16 <= bytes.size(); ++i) {
    if (le32(bytes, i) == 5000 && le32(bytes, i + 4) == 105) {
      // The port kind is the first value of the body, so its low byte is at i + 12. The stamp lies
      // elsewhere and stays as saved, which gives two comms with equal stamps and different ports.
      bytes[i + 12] = PK_SERIAL;
      patched = true;
      break;
    }
  }
  ASSERT_TRUE(patched);
  CountedPtr<CommDef> c;
  readRecord(bytes, [&](pStreamR& r) { c.reset(newCommDefFromStream(r)); });
  c->setParent(&ctrl);
  ASSERT_EQ(stampOfDef(*c), stampOfDef(*other));
  // Equal stamps mean nothing to do: the differing port kind is not noticed, and the controller
  // hears nothing.
  c->syncFrom(other.get());
  EXPECT_EQ(c->getPortDef()->getPortKind(), PK_SERIAL);
  EXPECT_TRUE(ctrl.flags.empty());

  // A new stamp on the source makes the next sync take effect.
  other->checkAndSetStamp(UINT64_MAX, 5678);
  c->syncFrom(other.get());
  EXPECT_EQ(c->getPortDef()->getPortKind(), PK_MBGATEWAY);
  EXPECT_STREQ(c->getPortDef()->mbGateway()->getHost(), "gw");
  // Taking the port over sends flag 0x20 like a port change, yet the comm ends with the source's
  // stamp rather than a fresh time. A further sync would find them equal.
  EXPECT_EQ(stampOfDef(*c), stampOfDef(*other));
  EXPECT_EQ(ctrl.flags, std::vector<uint32_t>{0x20});
}

TEST(CommDef, MergeDevicesFromMatchesByAddress) {
  RecordingController ctrl;
  auto mine = comm("comm1");
  mine->setParent(&ctrl);
  mine->addDevice(device("keep", 1), -1);
  mine->addDevice(device("gone", 2), -1);
  mine->addDevice(device("same", 3), -1);
  mine->addDevice(device("gone2", 4), -1);

  auto theirs = comm("comm1");
  theirs->addDevice(device("renamed", 1), -1);  // same address, other name, same stamp
  theirs->addDevice(CountedPtr<DeviceDef>(cloneDeviceDef(mine->getDeviceAt(2))), -1);
  theirs->addDevice(device("added", 9), -1);
  // The clone starts with the same stamp as "same" at address 3. Renaming it makes the stamps
  // differ, so the merge has to replace that device.
  theirs->getDeviceAt(1)->setName("changed");  // a new edit time: stamps differ
  theirs->checkAndSetStamp(UINT64_MAX, 4242);
  DeviceDef* kept = mine->getDeviceAt(0);
  ctrl.flags.clear();

  std::vector<CountedPtr<DeviceDef>> removed;
  // Devices are matched by address: 1 has equal stamps and stays, 3 is replaced, 2 and 4 are
  // missing from theirs and move to removed, and 9 is new. Address 1 keeps the name "keep" because
  // the stamp decides, not the name.
  mine->mergeDevicesFrom(removed, theirs.get());
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_STREQ(removed[0]->getName(), "gone");
  EXPECT_STREQ(removed[1]->getName(), "gone2");
  EXPECT_EQ(names(*mine), (std::vector<std::string>{"keep", "changed", "added"}));
  EXPECT_EQ(mine->getDeviceAt(0), kept);  // equal stamps: not replaced
  // Devices are taken over as copies with the same stamp, so the two comms do not share an object.
  EXPECT_NE(mine->getDeviceAt(1), theirs->getDeviceAt(1));
  EXPECT_EQ(stampOfDef(*mine->getDeviceAt(1)), stampOfDef(*theirs->getDeviceAt(1)));
  EXPECT_EQ(stampOfDef(*mine), stampOfDef(*theirs));
  EXPECT_EQ(ctrl.flags, std::vector<uint32_t>{0x10});  // only the added device

  // Disjoint sets: everything of mine goes, everything of theirs comes.
  auto a = comm("a");
  a->addDevice(device("x", 1), -1);
  auto b = comm("b");
  b->addDevice(device("y", 2), -1);
  b->addDevice(device("z", 3), -1);
  removed.clear();
  a->mergeDevicesFrom(removed, b.get());
  EXPECT_EQ(removed.size(), 1u);
  EXPECT_EQ(names(*a), (std::vector<std::string>{"y", "z"}));
  EXPECT_NE(a->getDeviceAt(0), b->getDeviceAt(0));
}

TEST(CommDef, SumOverDevicesWraps) {
  auto c = comm("comm1");
  EXPECT_EQ(c->sumOverDevices(), 0u);
  CountedPtr<DeviceDef> d1 = device("a", 1);
  CountedPtr<DeviceDef> d2 = device("b", 2);
  c->addDevice(d1, -1);
  c->addDevice(d2, -1);
  // Gives one device a non-zero time; the last check makes sure the sums are not just equal
  // because both are 0.
  d1->markProgramChanged();
  uint64_t expect = stampHalf(stampOfDef(*d1).data(), 1) + stampHalf(stampOfDef(*d2).data(), 1);
  EXPECT_EQ(c->sumOverDevices(), expect);
  EXPECT_NE(expect, 0u);
}

TEST(CommDef, DisplayNameAndDeviceCord) {
  auto c = comm("line");
  c->addDevice(device("Dev", 7), -1);
  DefCord cord;
  c->getCord(cord);
  EXPECT_STREQ(c->getDisplayName(cord), "line");
  cord.level = 3;
  cord.deviceAddress = 7;
  // A level 3 cord adds the device found by its address, printed with at least two digits. An
  // address that is not in the comm leaves the comm name alone.
  EXPECT_STREQ(c->getDisplayName(cord), "line.Dev(07)");
  cord.deviceAddress = 8;
  EXPECT_STREQ(c->getDisplayName(cord), "line");

  std::string longName(250, 'n');
  auto big = comm(longName.c_str());
  big->addDevice(device("Device", 9), -1);
  cord.deviceAddress = 9;
  // The full text would be 250 characters plus the 11 of ".Device(09)", 261 in all; it is cut to
  // 255.
  EXPECT_EQ(std::strlen(big->getDisplayName(cord)), 255u);

  uint8_t stamp[16] = {1, 2, 3};
  DefCord dc;
  // The device stamp in the cord is the one passed in, not the device's own.
  c->getDeviceCord(dc, c->getDeviceAt(0), stamp);
  EXPECT_EQ(dc.level, 3);
  EXPECT_EQ(dc.deviceAddress, 7);
  EXPECT_EQ(dc.deviceStamp[2], 3);
  EXPECT_STREQ(dc.commName, "line");
}

TEST(CommDef, SaveLoadIsByteExactAndQuiet) {
  RecordingController ctrl;
  auto c = comm("comm1", PK_SERVERGATEWAY);
  c->setParent(&ctrl);
  c->addDevice(device("a", 1), -1);
  // The reader brings a block and zeroed times into the record, so the byte comparison also shows
  // that loading refreshes no time.
  c->addDevice(readerOf("b", 2, 1), -1);
  c->getPortDef()->serverGateway()->setPassword("pw");
  auto bytes = savedBytes(*c);
  // Record 3000, then 3002 version 106.
  EXPECT_EQ(le32(bytes, 12), 3000);
  CountedPtr<CommDef> back;
  readRecord(bytes, [&](pStreamR& r) { back.reset(newCommDefFromStream(r)); });
  EXPECT_EQ(savedBytes(*back), bytes);
  EXPECT_EQ(stampOfDef(*back), stampOfDef(*c));
  EXPECT_EQ(back->getPortDef()->getPortKind(), PK_SERVERGATEWAY);
  EXPECT_EQ(names(*back), (std::vector<std::string>{"a", "b"}));
  // Loaded devices reach their comm.
  DefCord cord;
  back->getDeviceAt(1)->getCord(cord);
  EXPECT_STREQ(cord.commName, "comm1");

  CountedPtr<CommDef> copy(cloneCommDef(c.get()));
  EXPECT_EQ(savedBytes(*copy), bytes);
  EXPECT_NE(copy->getDeviceAt(0), c->getDeviceAt(0));
  const size_t before = ctrl.flags.size();
  copy->addDevice(device("c", 3), -1);  // the copy has no parent
  EXPECT_EQ(ctrl.flags.size(), before);
}

TEST(CommDef, DeviceCountBeyondTheStoredDevicesStops) {
  auto c = comm("comm1", PK_MBGATEWAY);
  c->addDevice(device("a", 1), -1);
  c->getPortDef()->mbGateway()->setHost("gw");
  auto bytes = savedBytes(*c);
  // Find the device count (after 3002's header, 8 + 8 + 256 + 1 bytes in).
  size_t at = 0;
  for (size_t i = 12; i + 8 < bytes.size(); ++i) {
    if (le32(bytes, i) == 3002 && le32(bytes, i + 4) == 106) {
      // The count follows the 12-byte header and 273 bytes of body. A change to the fields in
      // front of it must be followed here.
      at = i + 12 + 8 + 8 + 256 + 1;
      break;
    }
  }
  ASSERT_NE(at, 0u);
  // The counts are one too many, far too many, and a value that would be -1 when read as signed.
  for (uint32_t n : {2u, 1000000u, 0xFFFFFFFFu}) {
    auto patched = bytes;
    for (int k = 0; k < 4; ++k) patched[at + k] = static_cast<uint8_t>(n >> (8 * k));
    CountedPtr<CommDef> back;
    readRecord(patched, [&](pStreamR& r) { back.reset(newCommDefFromStream(r)); });
    ASSERT_TRUE(back.isSet());
    EXPECT_EQ(back->deviceCount(), 1);
    // The port settings must still load after the device loop has stopped early.
    EXPECT_EQ(back->getPortDef()->getPortKind(), PK_MBGATEWAY);
    EXPECT_STREQ(back->getPortDef()->mbGateway()->getHost(), "gw");
  }
}

TEST(CommDef, RenameReachesTheDevicesOnlyForDeepCords) {
  auto c = comm("comm1");
  CountedPtr<DeviceDef> d = device("a", 1);
  d->insertBlock(remoteRead("R1", "comm1", 2, "AV1"));
  c->addDevice(d, -1);
  DefCord from = DefCord::forController("Ctrl");
  from.level = 2;
  std::strcpy(from.commName, "comm1");
  DefCord to = from;
  std::strcpy(to.commName, "renamed");
  // Both targets carry the new comm name and differ in level alone, so the unchanged name after
  // the first call comes from level 1 and not from the text.
  DefCord low = to;
  low.level = 1;
  c->renameInDevices(from, low);
  DeviceBlockRefSet set;
  c->collectRemoteSources(set);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_STREQ(set.begin()->commName, "comm1");
  c->renameInDevices(from, to);
  set.clear();
  c->collectRemoteSources(set);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_STREQ(set.begin()->commName, "renamed");
}
