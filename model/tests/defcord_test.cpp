/*
 * Checks DefCord, which names a node by controller, comm, device address and block, with level
 * telling how many of these parts count. The tests build cords with blockCord, change their level
 * with withLevel, and check equality, common levels, texts, paths and the stored record. toText
 * leaves its result in the cord's own text field, so some of the text checks depend on the calls
 * before them. The record tests use recordBytes and readRecord, on saved cords as well as on
 * bodies laid out by hand.
 */
#include "model/defcord.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "model/tests/record_helpers.h"

namespace {

// Makes a level 4 cord with every part set, leaving the stamps as forController gives them. strcpy
// checks no bounds, so each name must fit its field with the NUL, which means 47 characters at
// most.
DefCord blockCord(const char* ctrl, const char* comm, int32_t addr, const char* block, int32_t index) {
  DefCord c = DefCord::forController(ctrl);
  std::strcpy(c.commName, comm);
  c.deviceAddress = addr;
  std::strcpy(c.blockName, block);
  c.blockIndex = index;
  c.level = 4;
  return c;
}

// The three stamps start at different values, so one byte tells both its stamp and its place: 0x48
// can only be byte 8 of the comm stamp. The layout test relies on this.
void fillStamps(DefCord& c) {
  for (int i = 0; i < 16; ++i) {
    c.deviceStamp[i] = static_cast<uint8_t>(0x10 + i);
    c.commStamp[i] = static_cast<uint8_t>(0x40 + i);
    c.controllerStamp[i] = static_cast<uint8_t>(0x80 + i);
  }
}

TEST(DefCord, ClearedAndEmpty) {
  DefCord c = blockCord("C", "m", 3, "AI1", 2);
  std::strcpy(c.text, "kept");
  c.clear();
  EXPECT_EQ(c.level, 0);
  EXPECT_EQ(c.blockIndex, -1);
  EXPECT_EQ(c.deviceAddress, -1);
  EXPECT_STREQ(c.controllerName, "");
  EXPECT_STREQ(c.blockName, "");
  EXPECT_STREQ(c.text, "kept");  // clear leaves the text
  for (uint8_t b : c.controllerStamp) EXPECT_EQ(b, 0);
  EXPECT_TRUE(c.isEmpty());
  EXPECT_STREQ(c.toTextAtLevel(), "");
  EXPECT_TRUE(emptyDefCord.isEmpty());
  EXPECT_EQ(emptyDefCord.blockIndex, -1);
  EXPECT_EQ(emptyDefCord.deviceAddress, -1);
}

TEST(DefCord, ControllerFactoriesAndParents) {
  uint8_t stamp[16];
  for (int i = 0; i < 16; ++i) stamp[i] = static_cast<uint8_t>(i + 1);
  // 60 characters go in and 47 stay, which leaves room for the closing NUL in the 48-byte field.
  DefCord c = DefCord::forControllerId(std::string(60, 'k').c_str(), stamp);
  EXPECT_EQ(c.level, 1);
  EXPECT_EQ(std::string(c.controllerName), std::string(47, 'k'));
  EXPECT_EQ(0, std::memcmp(c.controllerStamp, stamp, 16));

  // The parent has a level one lower, but the controller name is only dropped by the next step up.
  // A level 0 cord may therefore still hold a name, and level is what decides whether it counts.
  DefCord p = c.parentCord();
  EXPECT_EQ(p.level, 0);
  EXPECT_EQ(std::string(p.controllerName), std::string(47, 'k'));  // still carried
  DefCord pp = p.parentCord();
  EXPECT_EQ(pp.level, 0);
  EXPECT_STREQ(pp.controllerName, "");

  DefCord b = blockCord("C", "m", 3, "AI1", 2);
  // withLevel changes the level alone: the block name remains in a device cord, where it no longer
  // counts.
  DefCord d = DefCord::withLevel(b, 3);
  EXPECT_EQ(d.level, 3);
  EXPECT_STREQ(d.blockName, "AI1");
}

TEST(DefCord, Equality) {
  DefCord a = blockCord("C1", "m1", 3, "AI1", 2);
  DefCord b = a;
  b.blockIndex = 9;
  fillStamps(b);
  std::strcpy(b.text, "other");
  EXPECT_TRUE(a.equals(b));  // index, stamps and text never count

  // Each row changes one field in a copy of the same cord at the given level, so equal tells
  // whether that level looks at the field. At level 3 a changed block name goes unnoticed, while
  // at level 4 it makes the cords differ. Level 5 compares unequal even with nothing changed.
  struct Case { const char* what; void (*change)(DefCord&); int level; bool equal; };
  const Case cases[] = {
      {"block name", [](DefCord& c) { std::strcpy(c.blockName, "AI2"); }, 4, false},
      {"block name above its level", [](DefCord& c) { std::strcpy(c.blockName, "AI2"); }, 3, true},
      {"address", [](DefCord& c) { c.deviceAddress = 4; }, 3, false},
      {"address above its level", [](DefCord& c) { c.deviceAddress = 4; }, 2, true},
      {"comm", [](DefCord& c) { std::strcpy(c.commName, "m2"); }, 2, false},
      {"comm above its level", [](DefCord& c) { std::strcpy(c.commName, "m2"); }, 1, true},
      {"controller case", [](DefCord& c) { std::strcpy(c.controllerName, "c1"); }, 1, false},
      {"everything at level 0", [](DefCord& c) { std::strcpy(c.controllerName, "x"); }, 0, true},
      {"level above 4", [](DefCord&) {}, 5, false},
  };
  for (const auto& c : cases) {
    DefCord x = DefCord::withLevel(a, c.level);
    DefCord y = x;
    c.change(y);
    EXPECT_EQ(x.equals(y), c.equal) << c.what;
  }
  // Cords of different levels are unequal even when all their fields match.
  EXPECT_FALSE(a.equals(DefCord::withLevel(a, 3)));
}

TEST(DefCord, CommonLevel) {
  DefCord dev1 = DefCord::withLevel(blockCord("C", "m1", 3, "", 0), 3);
  DefCord dev2 = DefCord::withLevel(blockCord("C", "m1", 4, "", 0), 3);
  DefCord devOther = DefCord::withLevel(blockCord("C", "m2", 3, "", 0), 3);
  DefCord devCtrl = DefCord::withLevel(blockCord("D", "m1", 3, "", 0), 3);
  DefCord blk = blockCord("C", "m1", 3, "AI1", 1);
  DefCord comm1 = DefCord::withLevel(dev1, 2);
  DefCord comm2 = DefCord::withLevel(devOther, 2);
  struct Case { DefCord a, b; int32_t expected; };
  // The expected value is one more than the number of leading parts that match, capped by the
  // lower of the two levels. dev1 and dev2 share controller and comm, so 2 + 1 = 3; dev1 and
  // devOther share only the controller, so 2. dev1 and blk match in three parts, but the device
  // level caps the result at 3. The huge level in the last row shows that the result stops at 5.
  const Case cases[] = {
      {dev1, dev2, 3}, {dev1, devOther, 2}, {dev1, devCtrl, 1}, {dev1, blk, 3},
      {blk, blk, 4},   {comm1, comm2, 2},   {emptyDefCord, blk, 0},
      {DefCord::withLevel(blk, 2000000000), DefCord::withLevel(blk, 2000000000), 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefCord::commonLevel(c.a, c.b), c.expected) << c.a.level << " " << c.b.level;
    EXPECT_EQ(DefCord::commonLevel(c.b, c.a), c.expected);
  }
  // Taking in more cords can lower the result: blk alone gives its own level 4, dev2 brings it to
  // 3, and devOther with its other comm to 2.
  const DefCord list[] = {blk, dev2, devOther};
  EXPECT_EQ(DefCord::commonLevelOf(list, 3), 2);
  EXPECT_EQ(DefCord::commonLevelOf(list, 2), 3);
  EXPECT_EQ(DefCord::commonLevelOf(list, 1), 4);
}

TEST(DefCord, Texts) {
  DefCord b = blockCord("Ctrl1", "comm1", 3, "AI1", 5);
  struct Case { int32_t level; const char* text; };
  const Case cases[] = {{0, ""}, {1, "Ctrl1"}, {2, "Ctrl1.comm1"}, {3, "Ctrl1.comm1.DevAddr(3)"},
                        {4, "Ctrl1.comm1.DevAddr(3).Blk(5)"}, {-1, ""}};
  for (const auto& c : cases) EXPECT_STREQ(b.toText(c.level), c.text) << c.level;
  // The last call in the loop, with level -1, left the text empty, and that is what an
  // out-of-range level returns here. The call with 9 below likewise returns the text of the call
  // before it.
  EXPECT_STREQ(b.toText(7), "");  // above 4: the text as it was
  // With index 0 the block is shown by its name; other indexes here are shown as numbers.
  b.blockIndex = 0;
  EXPECT_STREQ(b.toTextAtLevel(), "Ctrl1.comm1.DevAddr(3).Blk(AI1)");
  b.blockIndex = 7;
  EXPECT_STREQ(b.toTextAtLevel(), "Ctrl1.comm1.DevAddr(3).Blk(7)");
  EXPECT_STREQ(b.toText(9), "Ctrl1.comm1.DevAddr(3).Blk(7)");

  // The full text would be 47 + 1 + 47 characters for the names, 21 for .DevAddr(-2147483648) and
  // 8 for .Blk(99), 124 in all. The field holds 123, so just the last parenthesis is lost.
  DefCord longOne = blockCord(std::string(47, 'c').c_str(), std::string(47, 'm').c_str(), INT32_MIN, "X", 99);
  EXPECT_EQ(std::strlen(longOne.toTextAtLevel()), 123u);  // cut to the field
}

TEST(DefCord, Paths) {
  DefCord b = blockCord("Ctrl1", "comm1", 3, "AI1", 5);
  char buf[64];
  struct Case { int32_t start; const char* path; };
  // Unlike the text, a path shows the block by name even though its index is 5.
  const Case cases[] = {{2, "comm1.Dev(3).AI1"}, {3, "Dev(3).AI1"}, {4, "AI1"},
                        {1, "comm1.comm1.Dev(3).AI1"}, {0, ""}, {5, ""}};
  for (const auto& c : cases) EXPECT_STREQ(b.toPath(buf, sizeof buf, c.start), c.path) << c.start;
  // Eight bytes hold seven characters and the NUL, so the path is cut after "comm1.D".
  char small[8];
  EXPECT_STREQ(b.toPath(small, sizeof small, 2), "comm1.D");
  // A path ends in a block, so a device cord gives an empty one.
  EXPECT_STREQ(DefCord::withLevel(b, 3).toPath(buf, sizeof buf, 2), "");
}

TEST(DefCord, RecordRoundTripAndLayout) {
  DefCord c = blockCord("Ctrl1", "comm1", 17, "PID4", 6);
  fillStamps(c);
  std::strcpy(c.text, "not saved");
  auto bytes = recordBytes([&](pStreamW& w) { c.save(w); });
  ASSERT_EQ(bytes.size(), 12u + 12u + 204u);
  // The body begins after two headers of 12 bytes, the outer record's and the cord's own. Its 204
  // bytes are three 4-byte numbers, three 48-byte names and three 16-byte stamps.
  const size_t body = 24;
  EXPECT_EQ(le32(bytes, 12), 3004);
  EXPECT_EQ(le32(bytes, 16), 102);
  EXPECT_EQ(le32(bytes, 20), 204);
  EXPECT_EQ(le32(bytes, body + 0), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[body + 4])), "PID4");
  EXPECT_EQ(le32(bytes, body + 52), 6);
  EXPECT_EQ(le32(bytes, body + 56), 17);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[body + 60])), "comm1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[body + 108])), "Ctrl1");
  EXPECT_EQ(bytes[body + 156], 0x10);
  EXPECT_EQ(bytes[body + 164], 0x18);
  EXPECT_EQ(bytes[body + 172], 0x40);
  EXPECT_EQ(bytes[body + 180], 0x48);
  EXPECT_EQ(bytes[body + 188], 0x88);  // controller stamp, second half first
  EXPECT_EQ(bytes[body + 196], 0x80);

  readRecord(bytes, [&](pStreamR& r) {
    DefCord back = DefCord::load(r);
    // equals ignores index and stamps, so these need checks of their own.
    EXPECT_TRUE(back.equals(c));
    EXPECT_EQ(back.blockIndex, 6);
    EXPECT_EQ(0, std::memcmp(back.deviceStamp, c.deviceStamp, 16));
    EXPECT_EQ(0, std::memcmp(back.commStamp, c.commStamp, 16));
    EXPECT_EQ(0, std::memcmp(back.controllerStamp, c.controllerStamp, 16));
    EXPECT_STREQ(back.text, "");
  });
}

TEST(DefCord, ReadsVersion101WithoutBlockName) {
  std::vector<uint8_t> body;
  appendLE32(body, 3);   // level
  appendLE32(body, 2);   // block index
  appendLE32(body, 12);  // device address
  // The buffer is reused for the second name. That works because both names have five characters,
  // so nothing of the first remains and the zeros after it still end the string.
  std::vector<uint8_t> name(48, 0);
  std::memcpy(name.data(), "commA", 5);
  body.insert(body.end(), name.begin(), name.end());
  std::memcpy(name.data(), "ctrlB", 5);
  body.insert(body.end(), name.begin(), name.end());
  // Counting bytes make the split visible: 0 to 15 are the device stamp, 16 to 31 the comm stamp,
  // 32 to 47 the controller stamp with its halves swapped.
  for (int i = 0; i < 48; ++i) body.push_back(static_cast<uint8_t>(i));
  ASSERT_EQ(body.size(), 156u);
  auto bytes = recordBytes([&](pStreamW& w) { putRawChild(w, 3004, 101, body); });
  readRecord(bytes, [&](pStreamR& r) {
    DefCord c = DefCord::load(r);
    EXPECT_EQ(c.level, 3);
    EXPECT_STREQ(c.blockName, "");
    EXPECT_EQ(c.blockIndex, 2);
    EXPECT_EQ(c.deviceAddress, 12);
    EXPECT_STREQ(c.commName, "commA");
    EXPECT_STREQ(c.controllerName, "ctrlB");
    EXPECT_EQ(c.deviceStamp[0], 0);
    EXPECT_EQ(c.commStamp[15], 31);
    EXPECT_EQ(c.controllerStamp[8], 32);  // first stored half is bytes 8..15
    EXPECT_EQ(c.controllerStamp[0], 40);
  });
}

TEST(DefCord, DamagedRecordsGiveEmptyFields) {
  // A short body keeps the defaults; names without a NUL are cut.
  std::vector<uint8_t> body;
  appendLE32(body, 2);
  // Fills the whole name field without a NUL. The body then ends after the block index, at 56
  // bytes, so address and comm name keep their defaults.
  body.insert(body.end(), 48, 'x');
  appendLE32(body, 1);
  auto bytes = recordBytes([&](pStreamW& w) { putRawChild(w, 3004, 102, body); });
  readRecord(bytes, [&](pStreamR& r) {
    DefCord c = DefCord::load(r);
    EXPECT_EQ(c.level, 2);
    EXPECT_EQ(std::string(c.blockName), std::string(47, 'x'));
    EXPECT_EQ(c.blockIndex, 1);
    EXPECT_EQ(c.deviceAddress, -1);
    EXPECT_STREQ(c.commName, "");
  });
  readRecord({}, [&](pStreamR& r) { EXPECT_TRUE(DefCord::load(r).isEmpty()); });
}

}  // namespace

// A node name fills the name fields of every cord below the node: at most
// 47 characters, and something other than blanks and tabs.
TEST(DefCord, UsableNodeNames) {
  const std::string longest(kMaxNodeNameLength, 'n');
  struct Case {
    std::string name;
    bool usable;
  };
  // Blanks count towards the length, so three of them before the longest name make it too long. A
  // line feed is neither blank nor tab and passes.
  const Case cases[] = {{"comm1", true},       {"", false},     {" ", false},      {"\t \t", false},
                        {" a ", true},         {"\ta", true},   {longest, true},   {longest + "n", false},
                        {"   " + longest, false}, {"Node 2", true}, {"\n", true}};
  for (const Case& c : cases) EXPECT_EQ(isUsableNodeName(c.name.c_str()), c.usable) << "[" << c.name << "]";
  EXPECT_EQ(kMaxNodeNameLength, 47);
}
