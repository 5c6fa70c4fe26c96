#include "model/dayslots.h"

#include <gtest/gtest.h>

#include <string>

#include "model/tests/record_helpers.h"

namespace {

// Slots 0..95 as a string of '1' and '.'.
std::string plan(const DaySlots& d, int32_t from = 0, int32_t to = 96) {
  std::string s;
  for (int32_t i = from; i < to; ++i) s += d.at(i) ? '1' : '.';
  return s;
}

TEST(DaySlots, ClearedPlan) {
  DaySlots d;
  d.setRange(3, 4);
  d.clear();
  EXPECT_TRUE(d.isEmpty());
  EXPECT_EQ(d.countSet(), 0);
  EXPECT_TRUE(d.findRun(1).isEmpty());
  EXPECT_EQ(d.changed, 0);
}

TEST(DaySlots, RunsAndRanges) {
  DaySlots d;
  d.clear();
  d.setRange(36, 49);
  d.setRange(52, 68);
  EXPECT_EQ(d.countSet(), 31);
  SlotRange r1 = d.findRun(1), r2 = d.findRun(2), r3 = d.findRun(3);
  EXPECT_EQ(r1.start(), 36);
  EXPECT_EQ(r1.end(), 50);
  EXPECT_EQ(r2.start(), 52);
  EXPECT_EQ(r2.end(), 69);
  EXPECT_EQ(r2.length(), 17);
  EXPECT_TRUE(r3.isEmpty());
  EXPECT_TRUE(d.findRun(0).isEmpty());

  d.changed = 0;
  d.setRange(40, 45);  // all on already
  EXPECT_EQ(d.changed, 0);
  d.clearRange(0, 10);  // all off already
  EXPECT_EQ(d.changed, 0);
  d.clearRange(40, 41);
  EXPECT_EQ(d.changed, 1);
  EXPECT_EQ(d.findRun(2).start(), 42);

  // Ranges stay within the day.
  d.clear();
  d.setRange(-5, 500);
  EXPECT_EQ(d.countSet(), 96);
  EXPECT_EQ(d.at(96), 0);
  EXPECT_EQ(d.at(-1), 0);
  EXPECT_EQ(d.at(100000), 0);
  SlotRange all = d.findRun(1);
  EXPECT_EQ(all.start(), 0);
  EXPECT_EQ(all.end(), 96);
  d.clearRange(-100, 1000);
  EXPECT_TRUE(d.isEmpty());

  SlotRange r(3, 7);
  r.clear();
  EXPECT_TRUE(r.isEmpty());
}

TEST(DaySlots, DragOnEmptyPlan) {
  DaySlots d;
  d.clear();
  EXPECT_EQ(d.selectAt(10), 0);
  EXPECT_EQ(d.anchor, 10);
  EXPECT_EQ(d.end, 10);
  EXPECT_EQ(d.extendSelection(14), 1);
  EXPECT_EQ(plan(d, 8, 16), "..1111..");
  EXPECT_EQ(d.extendSelection(12), 1);  // back: 12 and 13 off, 14 untouched
  EXPECT_EQ(plan(d, 8, 16), "..11....");
  EXPECT_EQ(d.extendSelection(12), 0);
  EXPECT_EQ(d.changed, 0);
}

TEST(DaySlots, DragAcrossTheAnchor) {
  DaySlots d;
  d.clear();
  d.selectAt(10);
  d.extendSelection(14);
  EXPECT_EQ(d.extendSelection(6), 1);
  EXPECT_EQ(plan(d, 4, 16), "..1111......");
  EXPECT_EQ(d.anchor, 10);
  EXPECT_EQ(d.end, 6);
}

TEST(DaySlots, GrabbingARunMovesItsNearerEdge) {
  struct Case { int32_t click, dragTo; const char* expected; int32_t anchor; };
  // Run 20..27 (e = 28): a click in its left half moves the left edge, in
  // its right half the right edge; a click just behind it extends it.
  const Case cases[] = {
      {21, 18, "..1111111111......", 28},  // left edge to 18
      {22, 24, "........1111......", 28},  // left edge to 24
      {25, 30, "....1111111111....", 20},  // right edge to 30
      {26, 23, "....111...........", 20},  // right edge to 23
      {28, 31, "....11111111111...", 20},  // just behind: extend
  };
  for (const auto& c : cases) {
    DaySlots d;
    d.clear();
    d.setRange(20, 27);
    d.selectAt(c.click);
    EXPECT_EQ(d.anchor, c.anchor) << c.click;
    d.extendSelection(c.dragTo);
    EXPECT_EQ(plan(d, 16, 34), c.expected) << c.click << "->" << c.dragTo;
  }
}

TEST(DaySlots, RunEdgesAtTheEndsOfTheDay) {
  DaySlots d;
  d.clear();
  d.setRange(90, 95);
  d.selectAt(94);  // right half of 90..96
  EXPECT_EQ(d.anchor, 90);
  EXPECT_EQ(d.end, 94);
  EXPECT_EQ(d.countSet(), 4);
  d.extendSelection(500);  // clamped to the end of the day
  EXPECT_EQ(d.end, 96);
  EXPECT_EQ(d.countSet(), 6);
  EXPECT_EQ(d.at(96), 0);

  d.clear();
  d.setRange(0, 5);
  d.selectAt(1);  // left half of 0..6
  EXPECT_EQ(d.anchor, 6);
  EXPECT_EQ(d.end, 1);
  d.extendSelection(-7);
  EXPECT_EQ(d.end, 0);
  EXPECT_EQ(d.countSet(), 6);
}

TEST(DaySlots, GapBetweenRunsJoinsThem) {
  DaySlots d;
  d.clear();
  d.setRange(10, 14);
  d.setRange(16, 19);
  d.selectAt(15);  // f = 10, e = 20: right half
  EXPECT_EQ(d.anchor, 10);
  EXPECT_EQ(plan(d, 8, 22), "..11111.......");
}

TEST(DaySlots, StoredFormRoundTrip) {
  DaySlots d;
  d.clear();
  d.setRange(36, 49);
  d.selectAt(60);
  d.extendSelection(64);
  auto bytes = recordBytes([&](pStreamW& w) { d.save(w); });
  ASSERT_EQ(bytes.size(), 12u + 139u);
  EXPECT_EQ(bytes[12 + 36], 1);
  EXPECT_EQ(bytes[12 + 130], 1);          // changed
  EXPECT_EQ(le32(bytes, 12 + 131), 60);   // anchor
  EXPECT_EQ(le32(bytes, 12 + 135), 64);   // end
  readRecord(bytes, [&](pStreamR& r) {
    DaySlots back;
    back.clear();
    back.load(r);
    EXPECT_EQ(plan(back), plan(d));
    EXPECT_EQ(back.changed, 1);
    EXPECT_EQ(back.anchor, 60);
    EXPECT_EQ(back.end, 64);
  });
}

// Both stored forms read the same plan: 139 bytes as the fields add up, and
// 142 bytes with changed held in four bytes.
TEST(DaySlots, ReadsBothStoredForms) {
  for (int32_t size : {139, 142}) {
    std::vector<uint8_t> body(130, 0);
    for (int32_t s = 36; s < 50; ++s) body[static_cast<size_t>(s)] = 1;
    body.push_back(1);  // changed
    if (size == 142) body.insert(body.end(), 3, 0);
    appendLE32(body, 60);
    appendLE32(body, 64);
    body.push_back(0xEE);  // what follows stays unread
    ASSERT_EQ(body.size(), static_cast<size_t>(size) + 1);
    auto bytes = recordBytes([&](pStreamW& w) { w.Write(body.data(), static_cast<int32_t>(body.size())); });
    readRecord(bytes, [&](pStreamR& r) {
      DaySlots d;
      d.clear();
      d.load(r, size);
      EXPECT_EQ(d.countSet(), 14) << size;
      EXPECT_EQ(d.findRun(1).start(), 36) << size;
      EXPECT_EQ(d.changed, 1) << size;
      EXPECT_EQ(d.anchor, 60) << size;
      EXPECT_EQ(d.end, 64) << size;
      EXPECT_EQ(r.Remaining(), 1) << size;
      // Written back, it is the 139-byte form.
      auto again = recordBytes([&](pStreamW& w) { d.save(w); });
      EXPECT_EQ(again.size(), 12u + 139u) << size;
    });
  }
}

// A file must not drive writes outside the bitmap.
TEST(DaySlots, LoadedEdgesAreClamped) {
  std::vector<uint8_t> body(130, 0);
  body[100] = 1;  // beyond the day
  body.push_back(0);
  appendLE32(body, 1000000);
  appendLE32(body, 90);
  auto bytes = recordBytes([&](pStreamW& w) { w.Write(body.data(), static_cast<int32_t>(body.size())); });
  readRecord(bytes, [&](pStreamR& r) {
    DaySlots d;
    d.clear();
    d.load(r);
    EXPECT_EQ(d.anchor, 96);
    EXPECT_EQ(d.end, 90);
    EXPECT_EQ(d.at(100), 0);
    d.extendSelection(50);
    EXPECT_EQ(d.countSet(), 40);
    EXPECT_EQ(d.findRun(1).start(), 50);
    EXPECT_EQ(d.findRun(1).end(), 90);
    d.extendSelection(2000000000);
    EXPECT_EQ(d.countSet(), 0);
    EXPECT_EQ(d.end, 96);
  });
}

}  // namespace
