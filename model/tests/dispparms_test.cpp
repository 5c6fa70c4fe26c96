/*
 * Checks the list of display entries: its defaults, its editing operations and its stored record.
 * Entries are reached by index, and several operations grow the list when the index lies past its
 * end. The record tests write a list through a stream, check byte offsets, read it back and
 * compare a second write with the first. Records of older versions are built by hand to show which
 * values the reader takes from the record and which it leaves as they were.
 */
#include "model/dispparms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/blkparm.h"
#include "model/tests/record_helpers.h"

namespace {

std::vector<std::string> names(const DispParmList& l) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < l.count(); ++i) out.emplace_back(l.at(i)->blockName);
  return out;
}

void fill(DispParmList& l, std::initializer_list<const char*> blocks) {
  for (const char* b : blocks) {
    // ensureSize takes an index, not a count: passing the current count makes that index valid and
    // so appends one entry. An empty list gets ensureSize(0) and then holds one entry, which is
    // filled at count() - 1.
    l.ensureSize(l.count());
    std::strcpy(l.at(l.count() - 1)->blockName, b);
  }
}

TEST(DispParmList, NewListDefaults) {
  DispParmList l;
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.blankEnabled, 0);
  EXPECT_EQ(l.blankSeconds, 300);
  EXPECT_EQ(l.backlightEnabled, 1);
  EXPECT_EQ(l.backlightSeconds, 10);
  EXPECT_EQ(l.rotateEnabled, 0);
  EXPECT_EQ(l.rotateSeconds, 5);
  EXPECT_EQ(l.returnEnabled, 1);
  EXPECT_EQ(l.returnSeconds, 7);
  // Adding the flags checks that all five start at 0.
  EXPECT_EQ(l.addDisplayBlock + l.addKeypadLockBlock + l.addAdminLockBlock + l.addBrightnessBlock + l.autoBargraph, 0);
  EXPECT_EQ(l.at(0), nullptr);
}

TEST(DispParmList, EditingOperations) {
  DispParmList l;
  l.ensureSize(2);
  EXPECT_EQ(l.count(), 3);
  EXPECT_EQ(l.at(0)->user, 0);

  DispParmList five;
  fill(five, {"A", "B", "C", "D", "E"});
  // Index 2 already exists, so nothing is added, and the list is never cut down to the requested
  // size.
  five.ensureSize(2);
  EXPECT_EQ(five.count(), 5);

  five.insertAt(1);
  EXPECT_EQ(names(five), (std::vector<std::string>{"A", "", "B", "C", "D", "E"}));
  five.removeAt(1);
  five.removeAt(9);  // past the end: nothing
  five.removeAt(-1);
  EXPECT_EQ(names(five), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  // Moves swap an entry with its neighbour: A at 0 and B at 1 change places.
  five.moveDown(0);
  EXPECT_EQ(names(five), (std::vector<std::string>{"B", "A", "C", "D", "E"}));
  five.moveDown(4);  // last entry: nothing
  five.moveUp(0);    // first entry: nothing
  EXPECT_EQ(names(five), (std::vector<std::string>{"B", "A", "C", "D", "E"}));
  five.moveUp(4);
  EXPECT_EQ(names(five), (std::vector<std::string>{"B", "A", "C", "E", "D"}));
  // Five entries cover indexes 0 to 4, so making index 7 valid brings the count to 8.
  five.insertAt(7);  // past the end grows the list
  EXPECT_EQ(five.count(), 8);

  DispParmList two;
  fill(two, {"X", "Y"});
  two.moveUp(4);  // grows to five, then swaps 3 and 4
  EXPECT_EQ(names(two), (std::vector<std::string>{"X", "Y", "", "", ""}));
  EXPECT_EQ(two.count(), 5);
}

TEST(DispParmList, RenameAndAssign) {
  DispParmList l;
  fill(l, {"tint", "TINT", "Other", "Tint2"});
  std::strcpy(l.at(0)->code, "T");
  l.at(0)->monitor = 1;
  // The whole name is compared without regard to case, so "tint" and "TINT" are renamed while
  // "Tint2" stays.
  l.renameBlock("Tint", "RoomTemperature1");  // cut to 15 characters
  EXPECT_EQ(names(l), (std::vector<std::string>{"RoomTemperature", "RoomTemperature", "Other", "Tint2"}));
  l.renameBlock("AVeryLongNameOfSixteen", "X");  // cannot match a 15-character name
  EXPECT_EQ(names(l)[2], "Other");

  DispParmList other;
  other.blankSeconds = 42;
  // The entry Z must disappear: assign replaces the target's entries and does not append to them.
  fill(other, {"Z"});
  other.assign(l);
  EXPECT_EQ(names(other), names(l));
  EXPECT_STREQ(other.at(0)->code, "T");
  EXPECT_EQ(other.at(0)->monitor, 1);
  EXPECT_EQ(other.blankSeconds, 42);  // options stay
  EXPECT_NE(other.at(0), l.at(0));    // copies, not shared entries
}

TEST(DispParmList, RecordRoundTripIsByteExact) {
  DispParmList l;
  // Each option is set to something other than its default, so an option lost in writing or
  // reading would change the second write.
  l.blankEnabled = 1;
  l.blankSeconds = 60;
  l.backlightEnabled = 0;
  l.backlightSeconds = 11;
  l.rotateEnabled = 1;
  l.rotateSeconds = 9;
  l.addDisplayBlock = 1;
  l.returnEnabled = 0;
  l.returnSeconds = 8;
  l.addKeypadLockBlock = 1;
  l.addAdminLockBlock = 1;
  l.addBrightnessBlock = 1;
  l.autoBargraph = 1;
  fill(l, {"Tint", "SP"});
  DispParm* e = l.at(1);
  std::strcpy(e->code, "Set");
  e->write = 1;
  e->monitor = 1;
  e->user = 1;
  e->tempUnit = 1;
  e->spare = 7;

  // Each record header takes 12 bytes, so the list header starts at 12 and its body at 24. Fields
  // are packed without alignment: one byte at 24, the seconds at 25, the count at 29 and the first
  // entry's header at 33.
  auto bytes = recordBytes([&](pStreamW& w) { l.save(w); });
  // Outer header, list header, then blankEnabled, blankSeconds and n.
  EXPECT_EQ(le32(bytes, 12), kDispParmListTag);
  EXPECT_EQ(le32(bytes, 16), kDispParmListVersion);
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(le32(bytes, 25), 60);
  EXPECT_EQ(le32(bytes, 29), 2);
  EXPECT_EQ(le32(bytes, 33), kDispParmTag);
  EXPECT_EQ(le32(bytes, 37), kDispParmVersion);
  // The name's own header takes 12 bytes and its text 16, the code takes 16, and five single bytes
  // follow, 49 in all.
  EXPECT_EQ(le32(bytes, 41), 12 + 16 + 16 + 5);  // entry body
  EXPECT_EQ(le32(bytes, 45), kNameRecordTag);

  DispParmList back;
  readRecord(bytes, [&](pStreamR& r) { back.readFrom(r); });
  auto again = recordBytes([&](pStreamW& w) { back.save(w); });
  // Comparing whole byte streams also covers the fields that have no check of their own here.
  EXPECT_EQ(again, bytes);
  EXPECT_EQ(back.at(1)->spare, 7);
}

// A record 2003 of a given version with one entry record 2002 of a given
// version, built field by field.
std::vector<uint8_t> oldRecord(int32_t listVersion, int32_t entryVersion) {
  return recordBytes([&](pStreamW& w) {
    pStreamWChild l(w, kDispParmListTag, listVersion);
    l.PutByte(1);
    l.PutInt(120);
    l.PutInt(1);
    {
      // The braces end each child stream before its parent writes again, so later fields land
      // after the child and not inside it.
      pStreamWChild e(l, kDispParmTag, entryVersion);
      {
        pStreamWChild n(e, kNameRecordTag, 120);
        n.Write("Tint\0\0\0\0\0\0\0\0\0\0\0\0", 16);
      }
      // Up to version 100 the code is four bytes with no terminator, so the reader has to add one
      // for "ABCD" to compare as a string. Later versions store 16 bytes padded with zeros.
      e.Write(entryVersion <= 100 ? "ABCD" : "Code\0\0\0\0\0\0\0\0\0\0\0\0", entryVersion <= 100 ? 4 : 16);
      e.PutByte(1);
      e.PutByte(1);
      // The entry grew at its end: version 103 adds tempUnit, 104 adds spare and 108 adds user, so
      // each version's bytes are a prefix of the next.
      if (entryVersion >= 103) e.PutByte(1);
      if (entryVersion >= 104) e.PutByte(5);
      if (entryVersion >= 108) e.PutByte(0);
    }
    l.PutByte(0);
    l.PutInt(20);
    // Below version 105 the rotation settings are absent and rotateSeconds keeps its default of 5.
    if (listVersion >= 105) {
      l.PutByte(1);
      l.PutInt(3);
      l.PutByte(1);
    }
  });
}

TEST(DispParmList, OlderVersionsKeepWhatTheyDoNotHold) {
  struct Case {
    int32_t listVersion, entryVersion;
    uint8_t user, tempUnit, spare;
    const char* code;
  };
  // An entry older than 108 reads user as 1, although a newly added entry starts with 0; only the
  // 108 row stores a 0 of its own. Entry version 100 also lacks tempUnit and spare, which
  // therefore stay 0.
  const Case cases[] = {
      {104, 107, 1, 1, 5, "Code"},
      {105, 100, 1, 0, 0, "ABCD"},
      {109, 108, 0, 1, 5, "Code"},
  };
  for (const Case& c : cases) {
    DispParmList l;
    l.returnEnabled = 0;  // values the reader must leave alone
    l.returnSeconds = 99;
    l.addKeypadLockBlock = 1;
    l.addAdminLockBlock = 1;
    l.addBrightnessBlock = 1;
    l.autoBargraph = 1;
    readRecord(oldRecord(c.listVersion, c.entryVersion), [&](pStreamR& r) { l.readFrom(r); });
    ASSERT_EQ(l.count(), 1) << c.listVersion;
    const DispParm* e = l.at(0);
    EXPECT_STREQ(e->blockName, "Tint");
    EXPECT_STREQ(e->code, c.code);
    EXPECT_EQ(e->user, c.user) << c.entryVersion;
    EXPECT_EQ(e->tempUnit, c.tempUnit);
    EXPECT_EQ(e->spare, c.spare);
    EXPECT_EQ(l.blankSeconds, 120);
    EXPECT_EQ(l.backlightSeconds, 20);
    EXPECT_EQ(l.rotateSeconds, c.listVersion >= 105 ? 3 : 5);
    // Fields of versions above the record's stay as they were.
    EXPECT_EQ(l.returnEnabled, 0);
    EXPECT_EQ(l.returnSeconds, 99);
    // The sum is 4 only while all four flags keep the 1 set before reading.
    EXPECT_EQ(l.addKeypadLockBlock + l.addAdminLockBlock + l.addBrightnessBlock + l.autoBargraph, 4);
  }
}

TEST(DispParmList, CountNeverReadsPastTheRecord) {
  auto bytes = recordBytes([&](pStreamW& w) {
    pStreamWChild l(w, kDispParmListTag, kDispParmListVersion);
    l.PutByte(0);
    l.PutInt(300);
    l.PutInt(0x7fffffff);  // a count the record does not hold
    {
      pStreamWChild e(l, kDispParmTag, kDispParmVersion);
    }
  });
  DispParmList l;
  // Reading has to stop where the record ends, not at the stored count. The single entry with an
  // empty body still counts, hence one entry.
  readRecord(bytes, [&](pStreamR& r) { l.readFrom(r); });
  EXPECT_EQ(l.count(), 1);
}

}  // namespace
