// Reading legacy project files built byte by byte in the old layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/project/legacy_reader.h"
#include "model/project_mgr.h"
#include "model/tests/ctrl_helpers.h"
#include "model/tests/legacy_writer.h"

using namespace legacy_test;

namespace {

// The type part (the children after the definition, common and channel
// records) of today's record of a block.
std::vector<uint8_t> typePartOf(FncBlkDef* block) {
  // Takes over the caller's reference, so a block made just for this call is released on return
  // and must not be used by the caller afterwards.
  CountedPtr<FncBlkDef> held(block);
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter t(s.get(), 1, 1);
    saveBlockDef(t, block);
  }
  std::vector<uint8_t> bytes = bytesOf(s.get());
  BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
  pStreamR top(&blob);
  // Opening a child reader and letting it go moves the parent's cursor behind that child. The two
  // empty scopes below use this to step over the definition and common records.
  pStreamR rec(top);
  { pStreamR def(rec); }
  { pStreamR common(rec); }
  // The channel record is present for a block with a channel and for PIR and DSP blocks. If it
  // were not skipped under the same condition, it would end up at the front of the type part.
  if (blockChannelOf(block) != -1 || block->blockType() == BT_PIR || block->blockType() == BT_DSP) {
    pStreamR channel(rec);
  }
  // Whatever is left in the block record is copied raw, child headers included, so it can be put
  // into a legacy block unchanged.
  return std::vector<uint8_t>(rec.Cursor(), rec.Cursor() + rec.Remaining());
}

template <class F>
std::vector<uint8_t> childBytes(int32_t tag, int32_t version, F fill) {
  // Wraps what fill writes in one record with the given tag and version. The result includes the
  // record's own header, like the children that typePartOf returns.
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter t(s.get(), tag, version);
    fill(t);
  }
  return bytesOf(s.get());
}

LegacyBlock legacyBlock(int32_t type, const char* name) {
  LegacyBlock b;
  b.type = type;
  b.header.name = name;
  // The register is derived from the type, so EveryTypeTakesTheHeader can work out what to expect:
  // type 5 has register 50.
  b.header.reg = type * 10;
  if (type == BT_AI || type == BT_AO || type == BT_DI || type == BT_DO) b.channel = 3;
  switch (type) {
    case BT_AI:
      // Input type 1, mask 3, input range -5 to 95, then a 32-byte filter operand: 16 bytes of
      // source name, 8 of constant, the dynamic and edge flags and 6 bytes of fill.
      b.typePart = childBytes(1, 108, [](pStreamW& c) {
        c.PutInt(1);
        c.PutInt(3);
        c.PutDouble(-5.0);
        c.PutDouble(95.0);
        putText(c, "AV1", 16);
        c.PutDouble(2.5);
        c.PutByte(1);
        c.PutByte(1);
        putZeros(c, 6);
      });
      break;
    case BT_AO: {
      auto* ao = new AOFncBlkDef("x", 1);
      // The reader is expected to turn this 3 into 0 while keeping the 42.0 below, so the value
      // must differ from 0 to prove anything.
      ao->outputType = 3;
      ao->outputHigh = 42.0;
      b.typePart = typePartOf(ao);
      break;
    }
    case BT_DI:
      b.typePart = childBytes(1, 103, [](pStreamW& c) { c.PutInt(1); });
      break;
    case BT_DO:
      b.typePart = typePartOf(new DOFncBlkDef("x", 1));
      break;
    case BT_FX: {
      auto* fx = new FXFncBlkDef("x", 0);
      fx->setExpression("A+1");
      // Set so that the test can see the reader clear it; the same goes for the FXD and CTR blocks
      // below.
      fx->nonVolatile = true;
      b.typePart = typePartOf(fx);
      break;
    }
    case BT_FXD: {
      auto* fx = new FXDFncBlkDef("x", 0);
      fx->nonVolatile = true;
      b.typePart = typePartOf(fx);
      break;
    }
    case BT_CTR: {
      auto* ctr = static_cast<CTRFncBlkDef*>(newBlockDef(BT_CTR, "x", 0));
      ctr->nonVolatile = true;
      ctr->countEdge = 1;
      b.typePart = typePartOf(ctr);
      break;
    }
    case BT_CLK:
      // Seven lines of 148 bytes: 8 day bytes, 130 slot bytes, two single bytes and two integers.
      // The first integer comes back as the anchor of the slots.
      b.typePart = childBytes(1, 100, [](pStreamW& c) {
        for (int line = 0; line < 7; ++line) {
          uint8_t days[8] = {1, 0, 1, 0, 1, 0, 0, 0};
          c.Write(days, 8);
          uint8_t slots[130] = {};
          slots[line + 10] = 1;
          c.Write(slots, 130);
          c.PutByte(0);
          c.PutByte(0);
          c.PutInt(line);
          c.PutInt(line + 1);
        }
      });
      break;
    default:
      // A new block's defaults will do for the other types. The name "x" does not matter, since
      // typePartOf drops the records before the type part and the legacy header brings its own
      // name.
      b.typePart = typePartOf(newBlockDef(type, "x", 0));
  }
  return b;
}

std::string nameOf(int32_t type) {
  char name[8];
  // Two digits, so type 7 becomes "T07".
  std::snprintf(name, sizeof name, "T%02d", type);
  return name;
}

std::vector<int32_t> legacyTypes() {
  std::vector<int32_t> t;
  for (int32_t i = 1; i <= 32; ++i) {
    // SNP is left out because the reader skips it, as UnknownTypesAreSkipped shows; with it the
    // block count would not match.
    if (i != BT_SNP) t.push_back(i);
  }
  return t;
}

CountedPtr<DeviceDef> readDevice(const LegacyDevice& d) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    // The record version comes from the device, as old projects carry devices with another version
    // than new ones. The scope closes the writer before the bytes are taken.
    pStreamWriter t(s.get(), 1, d.recordVersion);
    writeDevice(t, d);
  }
  // These bytes are gone when the function returns, so the device must not keep pointers into
  // them.
  std::vector<uint8_t> bytes = bytesOf(s.get());
  BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
  pStreamR top(&blob);
  return CountedPtr<DeviceDef>(readLegacyDevice(top, 0));
}

LegacyProjectData readProject(const std::vector<uint8_t>& bytes, ControllerDefParent* owner) {
  BlobRef blob(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
  pStreamR top(&blob);
  LegacyProjectData data;
  // The owner may be null, as in TruncatedFilesNeverCrash. Where one is given, it has to be passed
  // in here because the controllers are created during this call.
  readLegacyProject(top, data, owner);
  return data;
}

std::vector<uint8_t> savedController(ControllerDef* c) {
  // Gives a controller as plain bytes, so that two controllers can be compared without going
  // through their fields one by one.
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter t(s.get(), 1, 1);
    c->save(t);
  }
  return bytesOf(s.get());
}

}  // namespace

// The layout grew with the version. 100 has no gateway port and gets 502; up to 101 the port is an
// index, from 102 a name. The 104 record also brings the veynet host, user, password, port 9000
// and driver 7, and 105 adds the TCP flag. Older records get the defaults 8651, 0 and empty texts.
TEST(LegacyPort, FieldsByVersion) {
  struct Case {
    int32_t version, index;
    const char* name;
    int32_t gatewayPort, vPort, driverId;
    uint8_t useTcp;
  } cases[] = {
      {100, 2, "COM3", 502, 8651, 0, 0},   {101, 2, "COM3", 1502, 8651, 0, 0},
      {101, 15, "", 1502, 8651, 0, 0},     {101, -1, "", 1502, 8651, 0, 0},
      {102, 2, "/dev/ttyUSB0", 1502, 8651, 0, 0}, {104, 2, "/dev/ttyUSB0", 1502, 9000, 7, 0},
      {105, 2, "/dev/ttyUSB0", 1502, 9000, 7, 1},
  };
  for (const Case& c : cases) {
    LegacyPort p;
    p.version = c.version;
    // The index counts from 0, so 2 becomes "COM3". 15 and -1 are outside the range and give an
    // empty name. From 102 on the index no longer decides the name.
    p.index = c.index;
    // The kind is the same in all cases, yet the serial, gateway and veynet settings are checked
    // together: they are read whatever kind is chosen.
    p.kind = PK_MBGATEWAY;
    std::vector<uint8_t> bytes = childBytes(1, 1, [&](pStreamW& w) { writePort(w, p); });
    BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
    pStreamR top(&blob);
    CountedPtr<COMMPortDef> port(readLegacyPort(top, nullptr));
    // Stops here on a null port, as the checks below would dereference it.
    ASSERT_TRUE(port.isSet());
    SCOPED_TRACE(c.version);
    EXPECT_EQ(port->getPortKind(), PK_MBGATEWAY);
    EXPECT_STREQ(port->serialPort()->getPortName(), c.name);
    EXPECT_EQ(port->serialPort()->getBaudRate(), 19200);
    EXPECT_EQ(port->serialPort()->getTimeOut(), 500);
    EXPECT_STREQ(port->mbGateway()->getHost(), "gw.example");
    EXPECT_EQ(port->mbGateway()->getTcpPort(), c.gatewayPort);
    EXPECT_EQ(port->veynet()->getTcpPort(), c.vPort);
    EXPECT_STREQ(port->veynet()->getHost(), c.version >= 103 ? "vey.example" : "");
    EXPECT_STREQ(port->veynet()->getUserName(), c.version >= 103 ? "user" : "");
    EXPECT_STREQ(port->veynet()->getPassword(), c.version >= 103 ? "pw" : "");
    EXPECT_EQ(port->veynet()->getDriverId(), c.driverId);
    EXPECT_EQ(port->veynet()->getUseTcp(), c.useTcp);
  }
}

// Puts one block of each readable type into a single device. A type part read too short or too
// long would also spoil the blocks behind it, so the count and the look-up by name test the record
// borders too.
TEST(LegacyBlock, EveryTypeTakesTheHeader) {
  LegacyDevice d;
  for (int32_t type : legacyTypes()) {
    std::string name = nameOf(type);
    d.blocks.push_back(legacyBlock(type, name.c_str()));
  }
  CountedPtr<DeviceDef> dev(readDevice(d));
  ASSERT_TRUE(dev.isSet());
  EXPECT_STREQ(dev->getName(), "Room");
  EXPECT_EQ(dev->getAddress(), 12);
  ASSERT_EQ(dev->countBlocks(kAllBlocksMask), static_cast<int32_t>(legacyTypes().size()));
  for (int32_t type : legacyTypes()) {
    // The display block answers to "LCD" after loading, whatever name its legacy header had.
    std::string name = type == BT_DSP ? "LCD" : nameOf(type);
    SCOPED_TRACE(name);
    CountedPtr<FncBlkDef> b = dev->getBlockByName(name.c_str());
    ASSERT_TRUE(b.isSet());
    EXPECT_EQ(b->blockType(), type);
    // The device gives AO and PID blocks their fixed registers.
    if (type != BT_AO && type != BT_PID) {
      EXPECT_EQ(b->reg, type * 10);
    }
    if (type != BT_TXT) {  // a text table block's units come from its table
      EXPECT_STREQ(b->units.unitsText, "degC");
      EXPECT_EQ(b->units.format, 2);
      EXPECT_FLOAT_EQ(b->units.low, -10.0f);
      EXPECT_FLOAT_EQ(b->units.high, 50.0f);
    }
    EXPECT_EQ(b->reserved, 9);
    EXPECT_FALSE(b->acceptBroadcasts);
    if (type == BT_AI || type == BT_AO || type == BT_DI || type == BT_DO) {
      EXPECT_EQ(blockChannelOf(b.get()), 3);
    }
  }
  // The raw pointer stays valid after the temporary CountedPtr is gone, because the device still
  // holds the block. This holds for the pointers below as long as dev lives.
  auto* ai = static_cast<AIFncBlkDef*>(dev->getBlockByName(nameOf(BT_AI).c_str()).get());
  EXPECT_EQ(ai->inputType, 1);
  // Written as 3. A version 108 record gets bit 512 added, which makes 515; AIMaskBitByVersion
  // checks where this ends.
  EXPECT_EQ(ai->inputTypeMask, 3 | 512);
  EXPECT_DOUBLE_EQ(ai->inputHigh, 95.0);
  EXPECT_STREQ(ai->filter.source, "AV1");
  EXPECT_DOUBLE_EQ(ai->filter.constant, 2.5);
  EXPECT_TRUE(ai->filter.dynamic);
  EXPECT_TRUE(ai->filter.edge);
  auto* ao = static_cast<AOFncBlkDef*>(dev->getBlockByName(nameOf(BT_AO).c_str()).get());
  // Written as 3 and reset on reading, while the output range next to it is kept.
  EXPECT_EQ(ao->outputType, 0);
  EXPECT_DOUBLE_EQ(ao->outputHigh, 42.0);
  EXPECT_EQ(static_cast<DIFncBlkDef*>(dev->getBlockByName(nameOf(BT_DI).c_str()).get())->normallyOpen, 1);
  auto* fx = static_cast<FXFncBlkDef*>(dev->getBlockByName(nameOf(BT_FX).c_str()).get());
  EXPECT_STREQ(fx->expression, "A+1");
  // The block was written with the flag on; the reader turns it off for FX, FXD and CTR, but
  // leaves their other settings, such as the count edge.
  EXPECT_FALSE(fx->nonVolatile);
  EXPECT_FALSE(static_cast<FXDFncBlkDef*>(dev->getBlockByName(nameOf(BT_FXD).c_str()).get())->nonVolatile);
  auto* ctr = static_cast<CTRFncBlkDef*>(dev->getBlockByName(nameOf(BT_CTR).c_str()).get());
  EXPECT_FALSE(ctr->nonVolatile);
  EXPECT_EQ(ctr->countEdge, 1);
  auto* clk = static_cast<CLKFncBlkDef*>(dev->getBlockByName(nameOf(BT_CLK).c_str()).get());
  for (int line = 0; line < 7; ++line) {
    EXPECT_EQ(clk->lines[line].days[0], 1);
    EXPECT_EQ(clk->lines[line].days[1], 0);
    EXPECT_EQ(clk->lines[line].slots.at(line + 10), 1);
    // Exactly one slot per line was set, so a count of 1 also rules out stray bits from
    // neighbouring bytes.
    EXPECT_EQ(clk->lines[line].slots.countSet(), 1);
    EXPECT_EQ(clk->lines[line].slots.anchor, line);
  }
  int32_t size = 0;
  const uint8_t* notes = dev->getAux("Notes", size);
  ASSERT_NE(notes, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(notes), "device notes");
}

TEST(LegacyBlock, AIMaskBitByVersion) {
  // Both sides of the change: version 108 turns mask 3 into 515, version 109 keeps it at 3.
  for (int32_t version : {108, 109}) {
    LegacyDevice d;
    LegacyBlock b = legacyBlock(BT_AI, "T");
    b.typePart = childBytes(1, version, [](pStreamW& c) {
      c.PutInt(1);
      c.PutInt(3);
      c.PutDouble(0);
      c.PutDouble(1);
      // An empty filter operand, the same 32 bytes that legacyBlock writes field by field.
      putZeros(c, 32);
    });
    d.blocks.push_back(b);
    CountedPtr<DeviceDef> dev(readDevice(d));
    auto* ai = static_cast<AIFncBlkDef*>(dev->getBlockByName("T").get());
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->inputTypeMask, version == 108 ? 3 | 512 : 3);
  }
}

// On device type 10 the old channel numbers are spread out: up to 12 they stay, from 13 to 112
// they gain 100, and from 113 they gain 900. So 13 becomes 113, 112 becomes 212 and 113 becomes
// 1013. The last case shows that device type 3 keeps channel 20 as it is.
TEST(LegacyBlock, DIChannelsOnDeviceType10) {
  struct Case {
    int32_t devType, channel, expected;
  } cases[] = {{10, 5, 5}, {10, 12, 12}, {10, 13, 113}, {10, 20, 120}, {10, 112, 212},
               {10, 113, 1013}, {10, 120, 1020}, {3, 20, 20}};
  for (const Case& c : cases) {
    LegacyDevice d;
    d.devType = c.devType;
    LegacyBlock b = legacyBlock(BT_DI, "D");
    // Replaces the channel 3 that legacyBlock gives to DI blocks.
    b.channel = c.channel;
    d.blocks.push_back(b);
    CountedPtr<DeviceDef> dev(readDevice(d));
    ASSERT_TRUE(dev->getBlockByName("D").isSet());
    EXPECT_EQ(blockChannelOf(dev->getBlockByName("D").get()), c.expected) << c.channel;
  }
}

TEST(LegacyBlock, UnknownTypesAreSkipped) {
  LegacyDevice d;
  d.blocks.push_back(legacyBlock(BT_AV, "A1"));
  // The content is that of a sound AV block with another type number, so the number alone makes
  // the reader skip it.
  LegacyBlock snp = legacyBlock(BT_AV, "S");
  snp.type = BT_SNP;
  d.blocks.push_back(snp);
  LegacyBlock high = legacyBlock(BT_AV, "H");
  // Above 32, the highest type in legacyTypes.
  high.type = 40;
  d.blocks.push_back(high);
  // Comes after the skipped blocks on purpose: it is found only if the reader steps over their
  // whole records.
  d.blocks.push_back(legacyBlock(BT_DV, "D1"));
  CountedPtr<DeviceDef> dev(readDevice(d));
  EXPECT_EQ(dev->countBlocks(kAllBlocksMask), 2);
  EXPECT_TRUE(dev->getBlockByName("A1").isSet());
  EXPECT_TRUE(dev->getBlockByName("D1").isSet());
}

TEST(LegacyBlock, PIRAndSELByDeviceVersion) {
  // The threshold is taken from the record from device body version 102 on; 101 leaves the block
  // at its default.
  for (int32_t bv : {101, 102, 103}) {
    LegacyDevice d;
    d.bodyVersion = bv;
    auto* pir = static_cast<PIRFncBlkDef*>(newBlockDef(BT_PIR, "x", 0));
    pir->movementThreshold = 77.0;
    LegacyBlock p;
    p.type = BT_PIR;
    p.header.name = "P";
    p.typePart = typePartOf(pir);
    d.blocks.push_back(p);
    CountedPtr<DeviceDef> dev(readDevice(d));
    auto* got = static_cast<PIRFncBlkDef*>(dev->getBlockByName("P").get());
    ASSERT_NE(got, nullptr);
    // The default is asked from a new block instead of being written as a number, so the test
    // holds if the default changes.
    CountedPtr<FncBlkDef> fresh(newBlockDef(BT_PIR, "y", 0));
    const double expected = bv >= 102 ? 77.0 : static_cast<PIRFncBlkDef*>(fresh.get())->movementThreshold;
    EXPECT_DOUBLE_EQ(got->movementThreshold, expected) << bv;
  }
}

// A 300-character name is cut to 255. The block count in the record is not to be relied on either:
// it claims a million blocks, and reading has to end with the one that is there.
TEST(LegacyDevice, NameIsCutAndCountsStayInTheRecord) {
  LegacyDevice d;
  d.name = std::string(300, 'n');
  d.blocks.push_back(legacyBlock(BT_AV, "A1"));
  d.claimedBlocks = 1000000;
  CountedPtr<DeviceDef> dev(readDevice(d));
  ASSERT_TRUE(dev.isSet());
  EXPECT_EQ(std::strlen(dev->getName()), 255u);
  EXPECT_TRUE(dev->getBlockByName("A1").isSet());

  LegacyDevice old;
  // Body version 101 has a shorter name, 40 characters, and no notes, so asking for them must give
  // null.
  old.bodyVersion = 101;
  old.name = std::string(60, 'o');
  CountedPtr<DeviceDef> od(readDevice(old));
  EXPECT_EQ(std::string(od->getName()), std::string(40, 'o'));
  int32_t size = 0;
  EXPECT_EQ(od->getAux("Notes", size), nullptr);
}

TEST(LegacyProject, OldVersionMakesOneCommOnTheDefaultController) {
  LegacyPort port;
  port.version = 104;
  LegacyDevice a, b;
  // Devices in a project of version 201 carry that version in their own records as well.
  a.recordVersion = 201;
  b.recordVersion = 201;
  a.address = 3;
  b.address = 4;
  b.name = "Hall";
  // Declared before the project data, so it is destroyed after the controllers that were read with
  // it.
  RecordingOwner owner;
  LegacyProjectData data = readProject(writeOldProject(201, port, {a, b}), &owner);
  EXPECT_EQ(data.versionText, "43x");
  EXPECT_EQ(data.startPage, "");
  ASSERT_EQ(data.controllers.size(), 1u);
  ControllerDef* c = data.controllers[0].get();
  EXPECT_STREQ(c->getName(), "DefaultController");
  EXPECT_EQ(c->getCtrlType(), 1);
  // The old format knows one line without a name. It becomes "comm" at index 1, behind the
  // InternalComm at index 0.
  ASSERT_EQ(c->commCount(), 2);
  EXPECT_STREQ(c->getCommAt(0)->getName(), "InternalComm");
  CommDef* comm = c->getCommAt(1);
  EXPECT_STREQ(comm->getName(), "comm");
  ASSERT_EQ(comm->deviceCount(), 2);
  // The second device is the renamed one, so this also checks that the order is kept.
  EXPECT_STREQ(comm->getDeviceAt(1)->getName(), "Hall");
  EXPECT_EQ(comm->getPortDef()->serialPort()->getBaudRate(), 19200);
  EXPECT_EQ(comm->getPortDef()->serialPort()->getTimeOut(), 500);
  EXPECT_STREQ(comm->getPortDef()->serialPort()->getPortName(), "/dev/ttyUSB0");
  EXPECT_EQ(comm->getPortDef()->veynet()->getDriverId(), 7);
}

// The file lists a line, a controller and another line. The loose lines are gathered in the first
// controller in file order, even though a controller stands between them, and the listed
// controller follows as the second.
TEST(LegacyProject, NodeListAndRoundTrip) {
  LegacyEntry c1, c2, ctrl;
  c1.comm.name = "lineA";
  c1.comm.devices.push_back(LegacyDevice());
  // One block of each readable type goes in, so that the round trip at the end covers the save and
  // load code of them all.
  for (int32_t type : legacyTypes()) {
    std::string name = nameOf(type);
    c1.comm.devices[0].blocks.push_back(legacyBlock(type, name.c_str()));
  }
  c2.comm.name = "lineB";
  ctrl.isController = true;
  ctrl.controller.own.address = 9;
  LegacyComm inner;
  inner.name = "netline";
  ctrl.controller.comms.push_back(inner);
  RecordingOwner owner;
  LegacyProjectData data = readProject(writeNewProject(706, {c1, ctrl, c2}), &owner);
  ASSERT_EQ(data.controllers.size(), 2u);
  ControllerDef* def = data.controllers[0].get();
  ASSERT_EQ(def->commCount(), 3);
  EXPECT_STREQ(def->getCommAt(1)->getName(), "lineA");
  EXPECT_STREQ(def->getCommAt(2)->getName(), "lineB");
  ControllerDef* net = data.controllers[1].get();
  EXPECT_STREQ(net->getName(), "Net1");
  EXPECT_EQ(net->getCtrlType(), 0);
  // The controller's own device gets a line of its own, also called InternalComm, in front of the
  // lines from the file. That is why the name appears at both 0 and 1, and "netline" comes at 2.
  ASSERT_EQ(net->commCount(), 3);
  EXPECT_STREQ(net->getCommAt(0)->getName(), "InternalComm");
  EXPECT_STREQ(net->getCommAt(1)->getName(), "InternalComm");
  ASSERT_EQ(net->getCommAt(1)->deviceCount(), 1);
  // Written with address 9; the controller's own device is given address 0.
  EXPECT_EQ(net->getCommAt(1)->getDeviceAt(0)->getAddress(), 0);
  EXPECT_STREQ(net->getCommAt(2)->getName(), "netline");
  // Saved in today's layout and read back, each controller is the same.
  for (auto& c : data.controllers) {
    std::vector<uint8_t> first = savedController(c.get());
    BlobRef blob(first.data(), static_cast<int32_t>(first.size()));
    pStreamR top(&blob);
    // Equal bytes from the first save and from the save after loading mean that loading restores
    // what saving wrote.
    CountedPtr<ControllerDef> again(newControllerDefFromStream(top));
    ASSERT_TRUE(again.isSet());
    std::vector<uint8_t> second = savedController(again.get());
    // The sizes must agree first, since the loop below uses the length of the first save as its
    // limit for both.
    ASSERT_EQ(second.size(), first.size());
    size_t at = 0;  // the first differing byte
    while (at < first.size() && first[at] == second[at]) ++at;
    // Compares the offset instead of the vectors, so a failure names the place of the difference
    // rather than printing both saves.
    EXPECT_EQ(at, first.size());
  }
}

TEST(LegacyProject, TruncatedFilesNeverCrash) {
  LegacyEntry c1, ctrl;
  c1.comm.devices.push_back(LegacyDevice());
  c1.comm.devices[0].blocks.push_back(legacyBlock(BT_AI, "A"));
  c1.comm.devices[0].blocks.push_back(legacyBlock(BT_CLK, "C"));
  ctrl.isController = true;
  std::vector<uint8_t> full = writeNewProject(706, {c1, ctrl});
  // Starts with an empty file and cuts 97 bytes later each time, so the ends fall at varied places
  // in headers, texts and type parts.
  for (size_t n = 0; n < full.size(); n += 97) {
    // A copy of exactly n bytes, so reading past the cut leaves the allocation instead of finding
    // the rest of the file.
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(n));
    LegacyProjectData data = readProject(cut, nullptr);
    // Even without any content there is one controller to work with.
    ASSERT_GE(data.controllers.size(), 1u);
    EXPECT_EQ(data.versionText, "43x");
  }
}

// A legacy file opens through the project file like any other and is saved
// in the current version.
TEST(LegacyProject, OpensAsAProjectAndSavesInTheCurrentVersion) {
  LegacyEntry line;
  line.comm.name = "lineA";
  line.comm.devices.push_back(LegacyDevice());
  std::vector<uint8_t> bytes = writeNewProject(706, {line});
  CountedPtr<ProjectMgr> project(newProjectMgr());
  // Set by a failed load and printed with the failure.
  const char* error = nullptr;
  ASSERT_TRUE(project->loadMemory(bytes.data(), static_cast<int32_t>(bytes.size()), &error)) << error;
  ControllerDef* def = project->getDefaultController();
  ASSERT_NE(def, nullptr);
  // The line from the legacy file belongs to the default controller; findComm gives its index, so
  // 0 or more means found.
  ASSERT_GE(def->findComm("lineA"), 0);

  uint8_t* saved = nullptr;
  int32_t n = 0;
  // Sets both arguments: saved points to a new array that the caller has to free with delete[], n
  // is its length.
  project->saveMemory(saved, n);
  ASSERT_GE(n, 12);
  BlobRef blob(saved, n);
  pStreamR top(&blob);
  // The saved file carries the current tag and version, not the 706 it was read with.
  EXPECT_EQ(top.Tag(), kProjectTag);
  EXPECT_EQ(top.Version(), kProjectVersion);
  CountedPtr<ProjectMgr> again(newProjectMgr());
  EXPECT_TRUE(again->loadMemory(saved, n, &error)) << error;
  ASSERT_NE(again->getDefaultController(), nullptr);
  EXPECT_GE(again->getDefaultController()->findComm("lineA"), 0);
  // Freed after the second load and its checks, as both blob and that load read from this array.
  delete[] saved;
}
