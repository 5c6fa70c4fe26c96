/*
 * Checks lists of names in their two byte forms and the operations on lists in memory. The stream
 * record holds a count, a width and entries of that equal width; the blob holds a count, a table
 * of offsets and texts ending in NUL. Expected bytes are put together by hand and compared with
 * what the library saves, and damaged bytes are fed to the readers, which must give an empty or
 * shortened list.
 */
#include "qvtoolslib/namelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvtoolslib/bstream.h"

namespace {

using Names = std::vector<std::string>;

Names entries(const NameList& list) {
  Names out;
  // A null entry becomes "(null)", so that it cannot pass for an empty name.
  for (int32_t i = 0; i < list.Count(); ++i) out.emplace_back(list.Get(i) ? list.Get(i) : "(null)");
  return out;
}

CountedPtr<MutableNameList> listOf(const Names& names) {
  CountedPtr<MutableNameList> list(newMutableNameList());
  for (const auto& n : names) list->Add(n.c_str());
  return list;
}

// Saves list inside a top-level record 1 and returns the stream's bytes.
std::vector<uint8_t> saved(const NameList& list) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    // The inner scope destroys the writer before the stream's bytes are copied out.
    pStreamWriter top(s.get(), 1, 1);
    list.Save(top);
  }
  return std::vector<uint8_t>(s->Data(), s->Data() + s->StreamSize());
}

// A top-level record 1 whose body is one child record of the given tag.
std::vector<uint8_t> wrapped(int32_t tag, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  put(1);
  put(1);
  // The outer length covers the child's own header of three 4-byte words as well as its body: a
  // body of 16 bytes gives 28.
  put(static_cast<int32_t>(body.size()) + 12);
  put(tag);
  put(100);
  put(static_cast<int32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

CountedPtr<NameList> readBack(std::vector<uint8_t>& bytes) {
  BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
  pStreamR top(&blob);
  CountedPtr<NameList> list(readNameList(top));
  // The reader must use up the record even when it rejects it, or whatever follows in a stream
  // would be read from the wrong place.
  EXPECT_EQ(top.Remaining(), 0);
  return list;
}

// The words go out low byte first, then the tail as it is. A tail with NULs inside needs a
// std::string built with an explicit length, since a plain literal would stop at the first NUL.
std::vector<uint8_t> le(std::initializer_list<int32_t> words, const std::string& tail = "") {
  std::vector<uint8_t> out;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace

TEST(NameListRecord, ExactBytes) {
  const auto bytes = saved(*listOf({"a", "bcd"}));
  // The width is the longest name plus its NUL, 3 + 1 = 4, and shorter names are padded with
  // zeros. By the same rule an empty list has width 1.
  const auto expect = wrapped(kNameListTag, le({2, 4}, std::string("a\0\0\0bcd\0", 8)));
  EXPECT_EQ(bytes, expect);
  EXPECT_EQ(saved(*listOf({})), wrapped(kNameListTag, le({0, 1})));
}

TEST(NameListRecord, RoundTripAndSaveAgain) {
  auto bytes = saved(*listOf({"a", "bcd"}));
  CountedPtr<NameList> list = readBack(bytes);
  EXPECT_EQ(entries(*list), (Names{"a", "bcd"}));
  EXPECT_EQ(saved(*list), bytes);
}

TEST(NameListRecord, ReadRejectsOtherRecords) {
  struct Case { int32_t tag; std::vector<uint8_t> body; };
  const Case cases[] = {
      {20003, le({1, 2}, std::string("a\0", 2))},  // another tag
      {kNameListTag, le({1, 2})},                   // a body of 8 bytes
      {kNameListTag, le({1})},
  };
  for (const auto& c : cases) {
    auto bytes = wrapped(c.tag, c.body);
    EXPECT_EQ(readBack(bytes)->Count(), 0);
  }
}

TEST(NameListRecord, ClampedIndexAndBadFields) {
  auto bytes = saved(*listOf({"x", "y", "z"}));
  CountedPtr<NameList> list = readBack(bytes);
  // A list read from a record clamps the index to its first or last entry; the blob lists below
  // give null instead.
  EXPECT_STREQ(list->Get(5), "z");
  EXPECT_STREQ(list->Get(-1), "x");
  // Counts the body cannot hold, widths below 1, entries without a NUL.
  struct Case { std::vector<uint8_t> body; Names expect; };
  // The count is limited to the whole entries present: 4 bytes of width 2 give 2 entries, not 5,
  // and 6 bytes of width 0x7FFFFFFF give none. An entry without a NUL ends at its width.
  const Case cases[] = {
      {le({5, 2}, std::string("a\0b\0", 4)), {"a", "b"}},
      {le({1000000000, 2}, std::string("ab", 2)), {"ab"}},
      {le({2, 0}, "abcd"), {}},
      {le({2, -4}, "abcd"), {}},
      {le({-1, 2}, "abcd"), {}},
      {le({2, 3}, "abcdef"), {"abc", "def"}},
      {le({2, 0x7FFFFFFF}, "abcdef"), {}},
  };
  for (const auto& c : cases) {
    auto rec = wrapped(kNameListTag, c.body);
    CountedPtr<NameList> l = readBack(rec);
    EXPECT_EQ(entries(*l), c.expect);
  }
  auto full = wrapped(kNameListTag, le({2, 3}, "abcdef"));
  // Building the list anew from "abc" and "def" would give width 4; the width of 3 must survive.
  EXPECT_EQ(saved(*readBack(full)), full);  // the stored bytes go back unchanged
  auto none = wrapped(kNameListTag, le({0, 3}));
  // With no entries there is nothing to clamp to, so the result is null.
  EXPECT_EQ(readBack(none)->Get(0), nullptr);
}

TEST(NameListBlobs, PackAndRead) {
  CountedPtr<NameList> packed(newNameListBlob(*listOf({"AI1", "", "Pump"})));
  EXPECT_EQ(entries(*packed), (Names{"AI1", "", "Pump"}));
  // The count, three offsets, then "AI1", "" and "Pump" with their NULs: 26 bytes.
  EXPECT_EQ(nameListBlobSize(*packed), 4 + 12 + 4 + 1 + 5);
  std::vector<uint8_t> raw(static_cast<size_t>(nameListBlobSize(*packed)));
  EXPECT_TRUE(nameListToBlob(*packed, raw.data(), static_cast<int64_t>(raw.size())));
  // Offsets count from the start of the blob: the texts begin at 4 + 12 = 16, the next at 16 + 4 =
  // 20 and the last at 20 + 1 = 21.
  EXPECT_EQ(raw, le({3, 16, 20, 21}, std::string("AI1\0\0Pump\0", 10)));
  EXPECT_FALSE(nameListToBlob(*packed, raw.data(), static_cast<int64_t>(raw.size()) - 1));
  NameListBlobImpl view(raw.data(), static_cast<int32_t>(raw.size()));
  EXPECT_TRUE(nameListEquals(view, *packed));
  EXPECT_EQ(view.Get(3), nullptr);
  EXPECT_EQ(view.Get(-1), nullptr);
}

TEST(NameListBlobs, InvalidBlobsAreEmpty) {
  // In the last case the offset table would take 0x40000000 * 4 bytes, a product that wraps to 0
  // in 32 bits and would then seem to fit.
  const std::vector<std::vector<uint8_t>> bad = {
      le({1}),                                       // too short for one offset and one text
      le({-1}),                                      // negative count
      {1, 0},                                        // below 4 bytes
      le({1, 100}, std::string("a\0", 2)),           // offset past the end
      le({1, 2}, std::string("a\0", 2)),             // offset inside the offset table
      le({1, 8}, "abc"),                             // no terminating NUL
      le({0x40000000, 8}, std::string("a\0", 2)),    // a count the size cannot hold
  };
  for (const auto& b : bad) {
    CountedPtr<Blob> blob(newBlobImplCopy(b.data(), static_cast<int32_t>(b.size())));
    CountedPtr<NameList> list(newNameListBlob(blob));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Get(0), nullptr);
    NameListBlobImpl view(b.data(), static_cast<int32_t>(b.size()));
    EXPECT_EQ(view.Count(), 0);
  }
  // The counterpart that must be accepted: one offset of 8, just past the count and the table, and
  // a text with its NUL.
  auto good = le({1, 8}, std::string("abc\0", 4));
  CountedPtr<Blob> blob(newBlobImplCopy(good.data(), static_cast<int32_t>(good.size())));
  CountedPtr<NameList> list(newNameListBlob(blob));
  EXPECT_EQ(entries(*list), (Names{"abc"}));
}

TEST(NameListSubsets, Indices) {
  auto base = listOf({"a", "b", "c"});
  // Index 7 is not in the base, but it keeps its place as a null entry, so positions still match
  // the index list. Saving turns that null into an empty name.
  CountedPtr<NameList> sub(newNameListSubset(*base, {2, 0, 7}));
  EXPECT_EQ(sub->Count(), 3);
  EXPECT_STREQ(sub->Get(0), "c");
  EXPECT_STREQ(sub->Get(1), "a");
  EXPECT_EQ(sub->Get(2), nullptr);
  EXPECT_EQ(sub->Get(3), nullptr);
  base->Remove(0);  // the subset keeps its own copy
  EXPECT_STREQ(sub->Get(1), "a");
  auto bytes = saved(*sub);
  EXPECT_EQ(entries(*readBack(bytes)), (Names{"c", "a", ""}));
}

TEST(NameListHelpers, CaseAndCollect) {
  auto list = listOf({"AI1", "ai2", "Pump"});
  EXPECT_EQ(list->IndexOf("ai1"), 0);
  EXPECT_EQ(list->IndexOf("PUMP"), 2);
  EXPECT_EQ(list->IndexOf("x"), -1);
  EXPECT_EQ(list->IndexOf(nullptr), -1);
  // Equality respects case, although IndexOf does not.
  EXPECT_FALSE(nameListEquals(*listOf({"AI1"}), *listOf({"ai1"})));
  EXPECT_TRUE(nameListEquals(*listOf({"AI1"}), *listOf({"AI1"})));
  EXPECT_FALSE(nameListEquals(*listOf({"AI1"}), *listOf({"AI1", "b"})));
  // The 99 must be gone afterwards: the result replaces the contents. It follows the order of the
  // wanted names, "pump" at 2 and then "AI2" at 1, and skips "zz", which is not found.
  std::vector<int32_t> out{99};
  nameListCollect(out, *list, *listOf({"pump", "zz", "AI2"}));
  EXPECT_EQ(out, (std::vector<int32_t>{2, 1}));
  EXPECT_STREQ(list->Item(1), "ai2");
  EXPECT_EQ(list->Item(3), nullptr);
}

TEST(MutableNameLists, EditAndLoad) {
  auto list = listOf({"a", "b", "c"});
  // Indices outside the list are ignored, not clamped as in Get above.
  list->Remove(7);
  list->Remove(-1);
  EXPECT_EQ(entries(*list), (Names{"a", "b", "c"}));
  list->Remove(1);
  EXPECT_EQ(entries(*list), (Names{"a", "c"}));
  list->AddAll(*list);  // itself: doubles once, no endless loop
  EXPECT_EQ(entries(*list), (Names{"a", "c", "a", "c"}));
  list->Add(nullptr);
  EXPECT_STREQ(list->Get(4), "");
  auto bytes = saved(*listOf({"x", "yy"}));
  BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
  pStreamR top(&blob);
  list->Load(top);  // replaces the entries
  EXPECT_EQ(entries(*list), (Names{"x", "yy"}));
  // A second reader over the same bytes, moved to their end: loading from it must empty the list,
  // not leave the old names.
  pStreamR past(&blob);
  past.Skip(past.Remaining());
  list->Load(past);
  EXPECT_EQ(list->Count(), 0);
  EmptyNameList empty;
  // The assignment gives readBack a named vector to bind to, since it takes a non-const reference
  // and would refuse a temporary.
  EXPECT_EQ(entries(*readBack(bytes = saved(empty))), Names{});
}
