// Outside bytes that would have misled the readers: unterminated fixed
// texts, counts larger than their records, indexes outside their tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/tests/block_helpers.h"
#include "qvtoolslib/vlstring.h"

namespace {

// A block record of a type with the common part of a new block and the
// given bytes as the body of the type's own record.
std::vector<uint8_t> blockWithBody(int32_t type, const std::vector<uint8_t>& body) {
  // Only the common part of this block is written out. Its type matters as well, because the cast
  // below decides whether record 1008 has to be added.
  std::unique_ptr<FncBlkDef> plain(makeBlock(type, "B"));
  return recordBytes([&](pStreamW& top) {
    // The outer tag is 1100 plus the type, and the loader picks the class from it. BT_AND, for
    // instance, must be tagged this way to come back as an ANDFncBlkDef.
    pStreamWChild block(top, 1100 + type, 120);
    // The I/O classes add record 1008 after the common part.
    if (auto* io = dynamic_cast<IOFncBlkDef*>(plain.get())) {
      // The qualified call bypasses the type's override, so the type's own record is not written
      // here and the given body can take its place.
      io->FncBlkDef::save(block);
      pStreamWChild ch(block, 1008, 120);
      ch.PutInt(1);
    } else {
      plain->FncBlkDef::save(block);
    }
    // The own record is tagged 1199 for every type, although a saved AND block carries 1117 there.
    // The tests built on this helper rely on the reader not using the inner tag.
    putRawChild(block, 1199, 120, body);
  });
}

// A name record with no NUL in it: a 12-byte header of tag, version and length, then 16 equal
// bytes, 28 bytes in total. The length field counts the body only.
std::vector<uint8_t> nameRecord(char fill) {
  std::vector<uint8_t> r;
  appendLE32(r, 1001);
  appendLE32(r, 120);
  appendLE32(r, 16);
  r.insert(r.end(), 16, static_cast<uint8_t>(fill));
  return r;
}

// A parameter record wraps a whole name record and appends a float and two flag bytes. Its length
// is therefore 28 + 6 = 34, and the complete record takes 46 bytes.
std::vector<uint8_t> parmRecord(char fill) {
  std::vector<uint8_t> inner = nameRecord(fill);
  std::vector<uint8_t> r;
  appendLE32(r, 1003);
  appendLE32(r, 120);
  appendLE32(r, static_cast<int32_t>(inner.size()) + 6);
  r.insert(r.end(), inner.begin(), inner.end());
  r.insert(r.end(), {0, 0, 0x80, 0x3F, 1, 0});  // 1.0f, dynamic, no edge
  return r;
}

// A parameter's source is its 16 raw bytes, kept whole and still read as a
// terminated text; a plain name field holds 15 characters and its NUL.
TEST(BlockMends, FullFieldsReadAsTerminatedTexts) {
  // The two parameters lie back to back and use different letters. If reading the first ran past
  // its 16 characters, or stopped short, inputB would not come out as sixteen Q characters.
  std::vector<uint8_t> body = parmRecord('P');
  std::vector<uint8_t> second = parmRecord('Q');
  body.insert(body.end(), second.begin(), second.end());
  std::unique_ptr<FncBlkDef> b(readBlock(blockWithBody(BT_AND, body)));
  auto* x = dynamic_cast<ANDFncBlkDef*>(b.get());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(std::string(x->inputA.source), std::string(16, 'P'));
  EXPECT_EQ(std::string(x->inputB.source), std::string(16, 'Q'));
  // The constant is stored after the text, so a correct 1.0 shows that the unterminated source did
  // not shift the fields behind it.
  EXPECT_EQ(x->inputB.constant, 1.0);

  // DO's body begins with a bare name record, not a parameter. Its field has 16 bytes including
  // the NUL, so the last of the sixteen N characters is given up.
  std::vector<uint8_t> names = nameRecord('N');
  std::unique_ptr<FncBlkDef> d(readBlock(blockWithBody(BT_DO, names)));
  auto* out = dynamic_cast<DOFncBlkDef*>(d.get());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out->input), std::string(15, 'N'));
}

// The point is 32 text bytes, three integers, a nested 28-byte name record and a final integer, 76
// bytes in all. Both texts fill their stored space without a NUL, so each must lose its last
// character: 32 become 31 and 16 become 15.
TEST(BlockMends, UnterminatedRemotePointIsTerminated) {
  std::vector<uint8_t> point(32, 'C');
  for (int32_t v : {3, 1, 40}) appendLE32(point, v);
  std::vector<uint8_t> name = nameRecord('N');
  point.insert(point.end(), name.begin(), name.end());
  appendLE32(point, 4);
  std::vector<uint8_t> body;
  appendLE32(body, 1004);
  appendLE32(body, 120);
  appendLE32(body, static_cast<int32_t>(point.size()));
  body.insert(body.end(), point.begin(), point.end());
  std::unique_ptr<FncBlkDef> b(readBlock(blockWithBody(BT_RAV, body)));
  auto* x = dynamic_cast<RAVFncBlkDef*>(b.get());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(std::string(x->source.comm), std::string(31, 'C'));
  EXPECT_EQ(std::string(x->source.block), std::string(15, 'N'));
  // The function is the last integer of the point. Reading 4 here shows that cutting the two texts
  // did not move the read position.
  EXPECT_EQ(x->source.function, 4);
  EXPECT_EQ(std::string(x->sourceRef().commName()), std::string(31, 'C'));
}

TEST(BlockMends, UnterminatedExpressionIsTerminated) {
  // The expression takes 1024 stored bytes and is followed by one byte for nonVolatile. The text
  // must end at 1023 characters while the flag is still read from byte 1024.
  std::vector<uint8_t> body(1024, 'x');
  body.push_back(1);
  std::unique_ptr<FncBlkDef> b(readBlock(blockWithBody(BT_FX, body)));
  auto* x = dynamic_cast<FXFncBlkDef*>(b.get());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(std::strlen(x->expression), 1023u);
  EXPECT_TRUE(x->nonVolatile);
  // The 1023 letters have no operator between them, so they form a single input name.
  ASSERT_EQ(x->getInputLinks().size(), 1u);
  // The old name handed over is the block's own stored input name, so the argument points into
  // data belonging to the block being changed. Nothing is asserted afterwards; the call only has
  // to finish.
  x->renameLink(x->inputNames[0].data(), "y");
}

// A clock record whose day slots were stored in 142 bytes reads the same
// plans as one of 139 bytes, and is written back with 139.
TEST(BlockMends, ClockLinesOfEitherStoredSize) {
  std::vector<size_t> savedSizes;
  // The sizes count one line's slot part: 130 slots, one changed byte, and two 4-byte integers
  // make 139. The longer form has three more bytes between the changed byte and the integers. With
  // the seven day bytes, a line takes 146 or 149 bytes.
  for (int32_t slotsSize : {139, 142}) {
    std::vector<uint8_t> body;
    for (int32_t line = 0; line < 7; ++line) {
      for (int32_t day = 0; day < 7; ++day) body.push_back(day == line ? 1 : 0);
      std::vector<uint8_t> slots(130, 0);
      slots[static_cast<size_t>(10 + line)] = 1;
      body.insert(body.end(), slots.begin(), slots.end());
      body.push_back(1);
      if (slotsSize == 142) body.insert(body.end(), 3, 0);
      appendLE32(body, 20 + line);
      appendLE32(body, 30 + line);
    }
    std::unique_ptr<FncBlkDef> b(readBlock(blockWithBody(BT_CLK, body)));
    auto* clk = dynamic_cast<CLKFncBlkDef*>(b.get());
    ASSERT_NE(clk, nullptr) << slotsSize;
    for (int32_t line = 0; line < 7; ++line) {
      const ClockLine& l = clk->lines[line];
      EXPECT_EQ(l.days[line], 1) << slotsSize << " line " << line;
      EXPECT_EQ(l.slots.countSet(), 1) << slotsSize << " line " << line;
      EXPECT_EQ(l.slots.at(10 + line), 1) << slotsSize << " line " << line;
      EXPECT_EQ(l.slots.changed, 1) << slotsSize << " line " << line;
      EXPECT_EQ(l.slots.anchor, 20 + line) << slotsSize << " line " << line;
      EXPECT_EQ(l.slots.end, 30 + line) << slotsSize << " line " << line;
    }
    // Saved again: the 139-byte form, which reads back the same.
    std::vector<uint8_t> saved = blockBytes(clk);
    std::unique_ptr<FncBlkDef> again(readBlock(saved));
    auto* back = dynamic_cast<CLKFncBlkDef*>(again.get());
    ASSERT_NE(back, nullptr);
    // The last line is the one to check, since a wrong line size adds up over the six lines before
    // it.
    EXPECT_EQ(back->lines[6].slots.end, 36);
    EXPECT_EQ(back->lines[6].slots.at(16), 1);
    savedSizes.push_back(saved.size());
  }
  // Equal sizes prove that a block loaded from the 142-byte form does not write the three extra
  // bytes back.
  EXPECT_EQ(savedSizes[0], savedSizes[1]);
}

// The stored count is only an upper limit. The reader keeps the smaller of the count and the
// entries present, and treats a negative count as zero: 1000000 with two entries gives 2, 1 with
// three entries gives 1, and -4 gives 0.
TEST(BlockMends, TableCountsNeverPassTheRecord) {
  struct Case {
    int32_t type;
    int32_t count;
    int32_t entries;  // entries actually present
    size_t expected;
  };
  for (Case c : {Case{BT_TBL, 1000000, 2, 2}, Case{BT_TBL, -4, 2, 0}, Case{BT_TBL, 1, 3, 1},
                 Case{BT_TXT, 0x7FFFFFFF, 2, 2}, Case{BT_TXT, -1, 2, 0}}) {
    std::vector<uint8_t> table;
    appendLE32(table, c.count);
    for (int32_t i = 0; i < c.entries; ++i) {
      // Adding 1 << 23 raises the float's exponent by one, so each value is twice the one before
      // and no two entries share a key.
      appendLE32(table, 0x3F800000 + (i << 23));  // 1.0f, 2.0f, 4.0f
      if (c.type == BT_TBL) {
        appendLE32(table, 0);
      } else {
        // A TXT entry has a 256-byte label, filled here without a NUL, so the loaded label must be
        // cut to 255 characters.
        table.insert(table.end(), 256, 'L');
      }
    }
    // The table follows the block's input, which is a plain name for TBL and a full parameter for
    // TXT. The wrong kind of record here would misplace the table.
    std::vector<uint8_t> body = c.type == BT_TBL ? nameRecord('I') : parmRecord('I');
    appendLE32(body, 1005);
    appendLE32(body, 101);
    appendLE32(body, static_cast<int32_t>(table.size()));
    body.insert(body.end(), table.begin(), table.end());
    std::unique_ptr<FncBlkDef> b(readBlock(blockWithBody(c.type, body)));
    ASSERT_NE(b, nullptr);
    if (auto* tbl = dynamic_cast<TBLFncBlkDef*>(b.get())) {
      EXPECT_EQ(tbl->points.points.size(), c.expected) << c.count;
    } else {
      auto* txt = dynamic_cast<TXTFncBlkDef*>(b.get());
      ASSERT_EQ(txt->labels.entries.size(), c.expected) << c.count;
      if (c.expected > 0) {
        EXPECT_EQ(std::strlen(txt->labels.entries[0].label), 255u);
      }
      // A TXT block derives its unit states from its labels on load, so a limited label count has
      // to limit the states too.
      EXPECT_EQ(txt->units.states.size(), c.expected);
    }
  }
}

// Loading keeps an out-of-range item as stored, so saving does not alter it. Only the name lookups
// fall back, to the first entry of their table: item 77 stays 77 but is shown as "Year".
TEST(BlockMends, StoredItemsOutsideTheirTablesAreKept) {
  std::vector<uint8_t> body;
  appendLE32(body, 77);
  std::unique_ptr<FncBlkDef> rtc(readBlock(blockWithBody(BT_RTC, body)));
  EXPECT_EQ(dynamic_cast<RTCFncBlkDef*>(rtc.get())->item, 77);
  EXPECT_STREQ(rtcItemName(77), "Year");
  std::unique_ptr<FncBlkDef> sys(readBlock(blockWithBody(BT_SYS, body)));
  EXPECT_EQ(dynamic_cast<SYSFncBlkDef*>(sys.get())->item, 77);

  // The weather body is the item, 64 location bytes, the day and one more byte. The location has
  // no NUL, so it is cut to 63 characters, and the day behind it must still read as 12.
  std::vector<uint8_t> weather;
  appendLE32(weather, -9);
  weather.insert(weather.end(), 64, 'L');
  appendLE32(weather, 12);
  weather.push_back(1);
  std::unique_ptr<FncBlkDef> wfv(readBlock(blockWithBody(BT_WFV, weather)));
  auto* x = dynamic_cast<WFVFncBlkDef*>(wfv.get());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->item, -9);
  EXPECT_EQ(x->day, 12);
  EXPECT_EQ(std::strlen(x->location), 63u);
  EXPECT_STREQ(forecastItemName(x->item), "Temperature High");
  EXPECT_STREQ(forecastDayName(x->day), "Todays Forcast");
  // Written back unchanged.
  std::unique_ptr<FncBlkDef> again(readBlock(blockBytes(x)));
  EXPECT_EQ(dynamic_cast<WFVFncBlkDef*>(again.get())->day, 12);
}

}  // namespace
