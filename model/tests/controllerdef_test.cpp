/*
 * Checks the controller, the top of the tree that holds comms, which in turn hold devices. Tests
 * change the tree at various depths and watch the flags that reach a RecordingOwner set as
 * listener, along with the two times in the controller's stamp. Saving, loading and cloning are
 * compared byte by byte. Old record versions are written by hand with OldCtrlRecord, since save
 * writes the current one, and then loaded to see which fields get defaults.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/controllerdef.h"
#include "model/tests/ctrl_helpers.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/timeutil.h"

namespace {

CountedPtr<ControllerDef> newCtrl(const char* name = "Node1", int32_t type = CT_NETWORK) {
  return CountedPtr<ControllerDef>(newControllerDef(type, 0, name));
}

std::vector<std::string> commNames(ControllerDef& c) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < c.commCount(); ++i) out.emplace_back(c.getCommAt(i)->getName());
  return out;
}

// In the stamp the configuration time is half 0 and the structure time half 1. The saved record
// has them the other way round, structure first.
uint64_t structureTime(ControllerDef& c) { return stampHalf(stampOfDef(c).data(), 1); }
uint64_t configTime(ControllerDef& c) { return stampHalf(stampOfDef(c).data(), 0); }

CountedPtr<ControllerDef> readCtrl(const std::vector<uint8_t>& bytes) {
  CountedPtr<ControllerDef> out;
  readRecord(bytes, [&](pStreamR& r) { out.reset(newControllerDefFromStream(r)); });
  return out;
}

// Writes a fixed-width field padded with zeros. At most width - 1 characters are copied, so the
// text stays terminated.
void putText(pStreamW& w, const char* text, size_t width) {
  std::vector<char> field(width, 0);
  std::strncpy(field.data(), text, width - 1);
  w.Write(field.data(), static_cast<int32_t>(width));
}

// A controller record as an older version wrote it.
struct OldCtrlRecord {
  int32_t version = 5005;
  std::string name = "Node";
  uint64_t structure = 111;
  uint64_t config = 222;
  std::vector<CountedPtr<CommDef>> comms;
  // The value 0xFFFFFFFF means "not set" and so cannot itself be tried as a stored count.
  uint32_t storedCount = 0xFFFFFFFF;  // the comms' count unless set
  std::string cloud = "cloudy";
  int32_t rate = 30;
  uint8_t on = 1;

  std::vector<uint8_t> bytes() const {
    return recordBytes([&](pStreamW& top) {
      CountedPtr<ControllerDef> shell = newCtrl(name.c_str());
      // The qualified call writes the base part alone. A plain save would also write the
      // controller record in its current version.
      shell->QVDef::save(top);
      pStreamWChild w(top, kControllerRecordTag, version);
      w.PutUInt64(structure);
      w.PutUInt64(config);
      putText(w, name.c_str(), 256);
      putText(w, "host.example", 256);
      w.PutInt(9000);
      putText(w, "client", 256);
      // The optional fields follow the version: this byte is there from 5001, the cloud name from
      // 5003, rate and flag from 5004. The order and widths must match what the loader expects, or
      // the values behind them shift.
      if (version > 5000) w.PutByte(1);
      std::vector<char> reserved(8192 + 64 + 64, 0);
      w.Write(reserved.data(), static_cast<int32_t>(reserved.size()));
      w.PutInt(0);
      w.PutByte(0);
      w.PutInt(CT_NETWORK);
      w.PutUInt(storedCount != 0xFFFFFFFF ? storedCount : static_cast<uint32_t>(comms.size()));
      for (auto& c : comms) c->save(w);
      if (version >= 5003) putText(w, cloud.c_str(), 256);
      if (version >= 5004) {
        w.PutInt(rate);
        w.PutByte(on);
      }
    });
  }
};

}  // namespace

TEST(ControllerDef, NewControllerHasTheInternalCommAndDevice) {
  auto c = newCtrl("DefaultController", CT_LOCAL);
  ASSERT_EQ(c->commCount(), 1);
  CommDef* internal = c->getCommAt(0);
  EXPECT_STREQ(internal->getName(), "InternalComm");
  EXPECT_EQ(internal->getKind(), 1);
  EXPECT_EQ(internal->getPortDef()->getPortKind(), PK_SERIAL);
  // A new controller is not empty: it comes with a comm of kind 1 that holds the IO device. Later
  // tests therefore count their own comms from index 1.
  ASSERT_EQ(internal->deviceCount(), 1);
  DeviceDef* io = internal->getDeviceAt(0);
  EXPECT_STREQ(io->getName(), "IO");
  EXPECT_EQ(io->getAddress(), 247);
  EXPECT_EQ(io->getDevType(), 14);
  EXPECT_EQ(io->getKind(), 1);
  EXPECT_EQ(c->getInternalDevice(), io);
  EXPECT_EQ(c->getCtrlType(), CT_LOCAL);
  EXPECT_EQ(c->getSetting(), 5);
  EXPECT_EQ(c->getFlag(), 0);
  EXPECT_EQ(c->cordLevel(), 1);
  NetSettings n;
  c->getNetSettings(n);
  EXPECT_STREQ(n.host, "localhost");
  EXPECT_EQ(n.port, 8150);
  EXPECT_STREQ(n.clientName, "");
  EXPECT_EQ(n.viaCloud, 0);
  EXPECT_STREQ(c->getCloudName(), "");
  // Creating the internal comm counts as a change of structure, while the configuration time is
  // still 0.
  EXPECT_EQ(configTime(*c), 0u);
  EXPECT_NE(structureTime(*c), 0u);

  // The internal device's address is taken on every comm.
  c->addComm(comm("second"), -1);
  EXPECT_FALSE(c->getCommAt(1)->isAddressFree(247));
  // A comm reaches the internal device through its controller, although the device belongs to
  // another comm.
  EXPECT_EQ(c->getCommAt(1)->getInternalDevice(), io);
}

TEST(ControllerDef, UniqueCommNames) {
  auto c = newCtrl();
  EXPECT_STREQ(c->uniqueCommNameOfKind(0), "comm");
  EXPECT_STREQ(c->uniqueCommNameOfKind(1), "Gatway");
  EXPECT_STREQ(c->uniqueCommNameOfKind(2), "VeyNet");
  EXPECT_STREQ(c->uniqueCommNameOfKind(3), "Larkmesh");
  EXPECT_STREQ(c->uniqueCommNameOfKind(4), "ServerGateway");
  // Kind 5 has no base name, so the result is empty.
  EXPECT_STREQ(c->uniqueCommNameOfKind(5), "");
  EXPECT_STREQ(c->uniqueCommName("InternalComm"), "InternalComm_1");
  c->addComm(comm("comm"), -1);
  c->addComm(comm("comm_1"), -1);
  // The base name is tried first, then _1, _2 and so on. With "comm" and "comm_1" taken the answer
  // is "comm_2".
  EXPECT_STREQ(c->uniqueCommNameOfKind(0), "comm_2");
  for (int i = 2; i <= 99; ++i) c->addComm(comm(("comm_" + std::to_string(i)).c_str()), -1);
  // Suffixes end at 99. After that the result is "----", even though "comm_100" would be free, so
  // a caller has to expect this text.
  EXPECT_STREQ(c->uniqueCommNameOfKind(0), "----");
  EXPECT_STREQ(c->uniqueCommName(nullptr), "");
  EXPECT_FALSE(c->isCommNameFree("comm_50"));
  EXPECT_TRUE(c->isCommNameFree("comm_100"));
}

TEST(ControllerDef, FindIsExactSortIgnoresCase) {
  auto c = newCtrl();
  EXPECT_EQ(c->findComm("InternalComm"), 0);
  EXPECT_EQ(c->findComm("internalcomm"), -1);
  EXPECT_EQ(c->findComm(nullptr), -1);
  EXPECT_EQ(c->getCommByName("InternalComm"), c->getCommAt(0));
  EXPECT_EQ(c->getCommByName("nope"), nullptr);
  c->addComm(comm("c"), -1);
  c->addComm(comm("A"), -1);
  c->addComm(comm("b"), -1);
  c->sortComms();
  // The order ignores case: by plain bytes "InternalComm" would come straight after "A".
  EXPECT_EQ(commNames(*c), (std::vector<std::string>{"A", "b", "c", "InternalComm"}));
  // The list belongs to the caller, so the pointer here takes it over. It follows the order of the
  // comms.
  CountedPtr<MutableNameList> list(c->getCommNames(nullptr));
  ASSERT_EQ(list->Count(), 4);
  EXPECT_STREQ(list->Get(1), "b");
}

TEST(ControllerDef, AddRemoveReplaceCommsAndTheirNotifications) {
  RecordingOwner owner;
  auto c = newCtrl();
  c->setListener(&owner);
  c->addComm(comm("a"), -1);
  c->addComm(comm("b"), -1);
  ASSERT_EQ(c->commCount(), 3);
  c->checkAndSetStamp(UINT64_MAX, 0);
  const uint64_t before = structureTime(*c);
  EXPECT_EQ(c->addComm(comm("d"), -1), 3);
  // Compared with "at least" because both changes can fall within the same clock tick.
  EXPECT_GE(structureTime(*c), before);
  EXPECT_EQ(c->addComm(comm("first"), 0), 0);
  EXPECT_EQ(commNames(*c), (std::vector<std::string>{"first", "InternalComm", "a", "b", "d"}));
  // Four adds, four flags. The internal comm was created before the listener was set and does not
  // show up.
  EXPECT_EQ(owner.flags, (std::vector<uint32_t>{0x400, 0x400, 0x400, 0x400}));
  EXPECT_EQ(c->getFirstComm(), c->getCommAt(0));

  c->removeComm(4);
  // Indexes 9 and -1 are out of range and are ignored without a notice, so just one of the three
  // removals adds a flag.
  c->removeComm(9);
  c->removeComm(-1);
  EXPECT_EQ(commNames(*c), (std::vector<std::string>{"first", "InternalComm", "a", "b"}));
  EXPECT_EQ(owner.flags.size(), 5u);

  // Replacing is silent and leaves the stamp.
  auto stamp = stampOfDef(*c);
  CountedPtr<CommDef> repl = comm("repl");
  c->replaceComm(repl, 2);
  c->replaceComm(comm("no"), 4);
  EXPECT_EQ(commNames(*c), (std::vector<std::string>{"first", "InternalComm", "repl", "b"}));
  EXPECT_EQ(stampOfDef(*c), stamp);
  EXPECT_EQ(owner.flags.size(), 5u);
  EXPECT_EQ(c->indexOfComm(repl.get()), 2);
  // The replacement must be given this controller as its parent, or its cord would lack the
  // controller name.
  DefCord cord;
  repl->getCord(cord);
  EXPECT_STREQ(cord.controllerName, "Node1");
  EXPECT_EQ(c->getCommAt(4), nullptr);

  // Changes deep in the tree reach the owner as they came.
  repl->addDevice(device("d", 3), -1);
  repl->getDeviceAt(0)->setName("renamed");
  repl->getPortDef()->mbGateway()->setTcpPort(1);
  // Skips the five flags already checked. The rest are 0x10 for the added device, 0x1 for the new
  // name and 0x20 for the port, in the order of the calls.
  EXPECT_EQ(std::vector<uint32_t>(owner.flags.begin() + 5, owner.flags.end()),
            (std::vector<uint32_t>{0x10, 0x1, 0x20}));
}

TEST(ControllerDef, SettingsStampsAndChangeFlags) {
  RecordingOwner owner;
  auto c = newCtrl();
  c->setListener(&owner);
  // These three setters store the value silently: no flag and no new time. The Notify variants
  // below do both.
  c->setSetting(10);
  c->setFlag(1);
  c->setCtrlType(CT_LOCAL);
  EXPECT_TRUE(owner.flags.empty());
  EXPECT_EQ(configTime(*c), 0u);
  c->setSettingNotify(20);
  EXPECT_NE(configTime(*c), 0u);
  c->setFlagNotify(0);
  EXPECT_EQ(c->getSetting(), 20);
  EXPECT_EQ(c->getFlag(), 0);
  NetSettings n;
  std::strcpy(n.host, "10.1.1.1");
  std::strcpy(n.cloudName, "cloudnode");
  n.viaCloud = 1;
  c->setNetSettings(n);
  EXPECT_STREQ(c->getCloudName(), "cloudnode");
  c->setName("Renamed");
  // In call order: 0x80 each for the setting and the flag, 0x0 for the network settings and 0x1
  // for the name. The network change is reported although its flag value is 0.
  EXPECT_EQ(owner.flags, (std::vector<uint32_t>{0x80, 0x80, 0x0, 0x1}));

  EXPECT_TRUE(c->checkAndSetStamp(UINT64_MAX, 500));
  // A stored 500 refuses an expected 499 and stays as it is, then accepts 500. Here the
  // configuration time is compared, whereas a comm compares its half 1.
  EXPECT_FALSE(c->checkAndSetStamp(499, 600));
  EXPECT_EQ(configTime(*c), 500u);
  EXPECT_TRUE(c->checkAndSetStamp(500, 600));
  EXPECT_EQ(configTime(*c), 600u);

  // A program change on the internal comm refreshes the configuration time.
  c->checkAndSetStamp(UINT64_MAX, 0);
  c->getInternalDevice()->markProgramChanged();
  EXPECT_NE(configTime(*c), 0u);
  c->addComm(comm("other"), -1);
  c->getCommAt(1)->addDevice(device("x", 5), -1);
  // Set back to 0 after the adds, so that the last check sees nothing but the program change. On
  // an ordinary comm that change leaves the controller's time alone.
  c->checkAndSetStamp(UINT64_MAX, 0);
  c->getCommAt(1)->getDeviceAt(0)->markProgramChanged();
  EXPECT_EQ(configTime(*c), 0u);
}

TEST(ControllerDef, CordsAndDisplayNames) {
  RecordingOwner owner;
  auto c = newCtrl("Plant");
  DefCord cord;
  c->getCord(cord);
  EXPECT_EQ(cord.level, 1);
  EXPECT_STREQ(cord.controllerName, "Plant");
  EXPECT_EQ(std::vector<uint8_t>(cord.controllerStamp, cord.controllerStamp + 16), stampOfDef(*c));
  c->setListener(&owner);
  DefCord viaOwner;
  c->getCord(viaOwner);
  // Setting a listener must not alter the cord of the controller.
  EXPECT_TRUE(viaOwner.equals(cord));

  CommDef* internal = c->getCommAt(0);
  DefCord deviceCord;
  internal->getDeviceAt(0)->getCord(deviceCord);
  EXPECT_EQ(deviceCord.level, 3);
  EXPECT_STREQ(deviceCord.commName, "InternalComm");
  EXPECT_STREQ(deviceCord.controllerName, "Plant");
  EXPECT_EQ(deviceCord.deviceAddress, 247);
  // A device's cord gathers data from all three levels, including the stamp of its comm.
  EXPECT_EQ(std::vector<uint8_t>(deviceCord.commStamp, deviceCord.commStamp + 16), stampOfDef(*internal));

  EXPECT_STREQ(c->getDisplayName(cord), "Plant");
  EXPECT_STREQ(c->getDisplayName(deviceCord), "Plant.InternalComm.IO(247)");
  DefCord missing = deviceCord;
  std::strcpy(missing.commName, "nowhere");
  // If the comm is not found, the text ends at the controller and the device is left out too.
  EXPECT_STREQ(c->getDisplayName(missing), "Plant");
}

TEST(ControllerDef, PruneCommsFrom) {
  auto mine = newCtrl();
  mine->addComm(comm("a"), -1);
  mine->addComm(comm("b"), -1);
  mine->addComm(comm("c"), -1);
  auto other = newCtrl();
  other->addComm(comm("c"), -1);
  other->addComm(comm("a"), -1);
  other->addComm(comm("new"), -1);
  // Gives the other controller a stamp of its own, so that equal stamps at the end show it was
  // taken over.
  other->checkAndSetStamp(UINT64_MAX, 99);
  std::vector<CountedPtr<CommDef>> removed;
  // Comms are matched by name. "b" is missing in other and moves to removed; "a" and "c" stay in
  // their old order although other lists them the other way round. "new" is not added by this
  // call.
  mine->pruneCommsFrom(removed, other.get());
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_STREQ(removed[0]->getName(), "b");
  EXPECT_EQ(commNames(*mine), (std::vector<std::string>{"InternalComm", "a", "c"}));
  EXPECT_EQ(stampOfDef(*mine), stampOfDef(*other));
}

TEST(ControllerDef, EveryPortKindSurvivesSaveAndLoadByteExactly) {
  RecordingOwner owner;
  auto c = newCtrl("Plant");
  c->setListener(&owner);
  NetSettings n;
  std::strcpy(n.host, "plant.example");
  std::strcpy(n.clientName, "bench");
  std::strcpy(n.cloudName, "relay-name");
  n.viaCloud = 1;
  n.port = 9100;
  c->setNetSettings(n);
  c->setSettingNotify(15);
  c->setFlagNotify(1);
  // Two comms of each kind follow the internal one, so kind k sits at 1 + 2k and 2 + 2k. That
  // gives index 3 for the gateway, 5 for VeyNet, 9 for the server gateway and 11 for the simulated
  // port, and 1 + 12 = 13 comms.
  for (int32_t kind = 0; kind <= 5; ++kind) {
    for (int32_t k = 0; k < 2; ++k) {
      CountedPtr<CommDef> line = comm(c->uniqueCommNameOfKind(kind), kind);
      // The comm is added before its devices, so nextFreeAddress can also take the controller's
      // internal device into account.
      c->addComm(line, -1);
      line->addDevice(device("d1", line->nextFreeAddress(1)), -1);
      line->addDevice(device("d2", line->nextFreeAddress(1), 21), -1);
    }
  }
  c->getCommAt(3)->getPortDef()->mbGateway()->setHost("gw.example");
  c->getCommAt(5)->getPortDef()->veynet()->setPassword("secret");
  c->getCommAt(9)->getPortDef()->serverGateway()->setPassword("secret2");
  ASSERT_EQ(c->commCount(), 13);

  auto bytes = savedBytes(*c);
  auto back = readCtrl(bytes);
  ASSERT_TRUE(back.isSet());
  // Equal bytes after a second save mean that loading lost no field and refreshed no time.
  EXPECT_EQ(savedBytes(*back), bytes);
  EXPECT_EQ(commNames(*back), commNames(*c));
  EXPECT_EQ(stampOfDef(*back), stampOfDef(*c));
  EXPECT_EQ(back->getSetting(), 15);
  EXPECT_EQ(back->getFlag(), 1);
  EXPECT_STREQ(back->getCloudName(), "relay-name");
  EXPECT_EQ(back->getCommAt(11)->getPortDef()->getPortKind(), PK_SIMULATED);
  EXPECT_EQ(back->getCommAt(11)->deviceCount(), 2);
  EXPECT_STREQ(back->getCommAt(5)->getPortDef()->veynet()->getPassword(), "secret");

  CountedPtr<ControllerDef> copy(cloneControllerDef(c.get()));
  // A clone equals the original down to the stamps, but it has no listener, and adding to it
  // leaves the original at 13 comms.
  EXPECT_EQ(savedBytes(*copy), bytes);
  const size_t before = owner.flags.size();
  copy->addComm(comm("z"), -1);  // a copy has no listener
  EXPECT_EQ(owner.flags.size(), before);
  EXPECT_EQ(c->commCount(), 13);
}

TEST(ControllerDef, OlderRecordVersions) {
  auto storedComm = [](const char* name) {
    CountedPtr<CommDef> line = comm(name);
    line->addDevice(device("d", 3), -1);
    return line;
  };
  // Fields missing from an old version get defaults: cloud flag 0, empty cloud name, rate 5 and
  // flag 0. Just version 5001 under the name "DefaultController" gains an InternalComm in front of
  // the stored comms; the same version named "Node" does not, nor does 5002.
  struct Case {
    int32_t version;
    const char* name;
    uint8_t viaCloud;
    const char* cloud;
    int32_t rate;
    uint8_t on;
    bool newStructureTime;
    std::vector<std::string> comms;
  } cases[] = {
      {5000, "Node", 0, "", 5, 0, true, {"x", "y"}},
      {5001, "DefaultController", 1, "", 5, 0, true, {"InternalComm", "x", "y"}},
      {5001, "Node", 1, "", 5, 0, true, {"x", "y"}},
      {5002, "DefaultController", 1, "", 5, 0, true, {"x", "y"}},
      {5003, "Node", 1, "cloudy", 5, 0, true, {"x", "y"}},
      {5004, "Node", 1, "cloudy", 30, 1, true, {"x", "y"}},
      {5005, "Node", 1, "cloudy", 30, 1, false, {"x", "y"}},
  };
  for (const Case& k : cases) {
    OldCtrlRecord rec;
    rec.version = k.version;
    rec.name = k.name;
    rec.comms = {storedComm("x"), storedComm("y")};
    // Taken before loading, as the lower bound for a structure time set during the load.
    const uint64_t before = getUtcFileTime();
    auto c = readCtrl(rec.bytes());
    ASSERT_TRUE(c.isSet());
    SCOPED_TRACE(k.version);
    NetSettings n;
    c->getNetSettings(n);
    EXPECT_STREQ(c->getName(), k.name);
    EXPECT_STREQ(n.host, "host.example");
    EXPECT_EQ(n.port, 9000);
    EXPECT_STREQ(n.clientName, "client");
    EXPECT_EQ(n.viaCloud, k.viaCloud);
    EXPECT_STREQ(c->getCloudName(), k.cloud);
    EXPECT_EQ(c->getSetting(), k.rate);
    EXPECT_EQ(c->getFlag(), k.on);
    EXPECT_EQ(commNames(*c), k.comms);
    EXPECT_EQ(configTime(*c), 222u);
    // Versions before 5005 get a new structure time on loading, while 5005 keeps the stored 111.
    // The configuration time is kept in all of them.
    if (k.newStructureTime)
      EXPECT_GE(structureTime(*c), before);
    else
      EXPECT_EQ(structureTime(*c), 111u);
    // Saved again, the record is the current version with every field.
    auto again = savedBytes(*c);
    auto back = readCtrl(again);
    EXPECT_EQ(back->getSetting(), k.rate);
    // One load and save brings the old record to a stable form: a second round gives the same
    // bytes.
    EXPECT_EQ(savedBytes(*back), again);
  }
}

TEST(ControllerDef, CommCountBeyondTheStoredCommsStops) {
  // One comm is stored while the count claims 3, 1000 or nearly the largest unsigned value.
  // Loading must stop at the comms that are there.
  for (uint32_t count : {3u, 1000u, 0xFFFFFFF0u}) {
    OldCtrlRecord rec;
    rec.comms = {comm("x")};
    rec.storedCount = count;
    auto c = readCtrl(rec.bytes());
    ASSERT_TRUE(c.isSet());
    EXPECT_EQ(commNames(*c), std::vector<std::string>{"x"});
    // The cloud name and the rate come after the comms, so they prove that the failed search for
    // more comms did not use up their bytes.
    EXPECT_STREQ(c->getCloudName(), "cloudy");
    EXPECT_EQ(c->getSetting(), 30);
  }
  // A record cut anywhere loads without reading past it.
  OldCtrlRecord rec;
  rec.comms = {comm("x"), comm("y")};
  auto full = rec.bytes();
  // The step of 97 spreads the cuts over the record, through fixed fields and comms alike, without
  // trying each length. What matters is that a controller comes back at all.
  for (size_t cut = 12; cut < full.size(); cut += 97) {
    std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
    auto c = readCtrl(part);
    ASSERT_TRUE(c.isSet());
  }
}

TEST(ControllerDef, RenameReachesCommsOnlyForDeepCords) {
  auto c = newCtrl();
  DefCord from = DefCord::forController("Node1");
  DefCord to = DefCord::forController("Other");
  c->renameInComms(from, to);  // level 1: nothing, and nothing breaks
  // Level 2 cords name a comm. "InternalComm" exists in this controller, so the call has a comm to
  // pass the rename to, and the number of comms must stay at one.
  from.level = to.level = 2;
  std::strcpy(from.commName, "InternalComm");
  std::strcpy(to.commName, "Renamed");
  c->renameInComms(from, to);
  EXPECT_EQ(c->commCount(), 1);
}
