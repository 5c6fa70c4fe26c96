/*
 * Checks a store of named byte entries: replacing and finding them, the layout of the saved
 * record, and the reading of damaged ones. The tests compare data by name through dataOf and cast
 * to AuxInfoImpl for the count and order. Record tests write with recordBytes and hand the same
 * bytes to readRecord.
 */
#include "model/defs/auxinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/tests/record_helpers.h"

namespace {

// A null pointer marks a name that is not there, while an empty entry gives an empty string. The
// explicit size keeps NUL bytes in the result.
std::string dataOf(AuxInfo& a, const char* name) {
  AuxData d = a.get(name);
  if (d.data == nullptr) return "<none>";
  return std::string(reinterpret_cast<const char*>(d.data), static_cast<size_t>(d.size));
}

TEST(AuxInfo, SetGetReplace) {
  CountedPtr<AuxInfo> a(newAuxInfo());
  a->set("Notes", "hello", 5);
  a->set("NVInfo", "abc", 3);
  EXPECT_EQ(dataOf(*a, "Notes"), "hello");
  EXPECT_EQ(dataOf(*a, "notes"), "<none>");  // letter case counts
  a->set("Notes", "bye", 3);
  EXPECT_EQ(dataOf(*a, "Notes"), "bye");
  auto* impl = static_cast<AuxInfoImpl*>(a.get());
  ASSERT_EQ(impl->count(), 2);
  EXPECT_STREQ(impl->entry(1).name, "Notes");  // a replaced entry moves to the end

  std::string longName(300, 'L');
  // Names count up to 251 characters on set and lookup alike, so the full 300 and the first 251
  // find one entry.
  a->set(longName.c_str(), "x", 1);
  EXPECT_EQ(dataOf(*a, longName.substr(0, 251).c_str()), "x");
  EXPECT_EQ(dataOf(*a, longName.c_str()), "x");
  EXPECT_EQ(dataOf(*a, longName.substr(0, 250).c_str()), "<none>");
}

TEST(AuxInfo, RecordRoundTrip) {
  CountedPtr<AuxInfo> a(newAuxInfo());
  a->set("MONITOR_INFO", "\x01\x02\x00\x03", 4);
  a->set("Empty", nullptr, 0);
  a->set("Notes", "text", 4);
  // Replacing moves the entry behind the others, so the saved order is Empty, Notes, MONITOR_INFO.
  a->set("MONITOR_INFO", "z", 1);
  auto bytes = recordBytes([&](pStreamW& w) { a->save(w); });
  // 4001 {n, three 4002 records of 256 + size body bytes}
  EXPECT_EQ(le32(bytes, 12), 4001);
  EXPECT_EQ(le32(bytes, 16), 101);
  EXPECT_EQ(le32(bytes, 24), 3);
  EXPECT_EQ(le32(bytes, 28), 4002);
  EXPECT_EQ(le32(bytes, 36), 256);  // the empty entry first
  EXPECT_EQ(bytes.size(), 12u + 12u + 4u + 3 * (12u + 256u) + 4u + 1u);
  readRecord(bytes, [&](pStreamR& r) {
    CountedPtr<AuxInfo> b(newAuxInfoFromStream(r));
    auto* impl = static_cast<AuxInfoImpl*>(b.get());
    ASSERT_EQ(impl->count(), 3);
    EXPECT_STREQ(impl->entry(2).name, "MONITOR_INFO");
    EXPECT_EQ(dataOf(*b, "MONITOR_INFO"), "z");
    EXPECT_EQ(dataOf(*b, "Notes"), "text");
    AuxData e = b->get("Empty");
    EXPECT_NE(e.data, nullptr);
    EXPECT_EQ(e.size, 0);
  });
}

TEST(AuxInfo, DamagedRecords) {
  // n = 0; n far beyond the records present; sizes beyond the bytes present.
  std::vector<uint8_t> entry(252, 0);
  std::memcpy(entry.data(), "Notes", 5);
  // The size claims a billion bytes but one follows; the reader keeps that one. The size of -7
  // below reads as an empty entry.
  appendLE32(entry, 1000000000);
  entry.push_back('a');
  std::vector<uint8_t> negative(252, 0);
  std::memcpy(negative.data(), "Neg", 3);
  appendLE32(negative, -7);
  auto bytes = recordBytes([&](pStreamW& w) {
    { pStreamWChild zero(w, 4001, 101); zero.PutInt(0); }
    {
      pStreamWChild many(w, 4001, 101);
      many.PutInt(2000000000);
      putRawChild(many, 4002, 101, entry);
      putRawChild(many, 4002, 101, negative);
    }
  });
  readRecord(bytes, [&](pStreamR& r) {
    CountedPtr<AuxInfo> zero(newAuxInfoFromStream(r));
    EXPECT_EQ(static_cast<AuxInfoImpl*>(zero.get())->count(), 0);
    CountedPtr<AuxInfo> many(newAuxInfoFromStream(r));
    EXPECT_EQ(static_cast<AuxInfoImpl*>(many.get())->count(), 2);
    EXPECT_EQ(dataOf(*many, "Notes"), "a");
    EXPECT_EQ(many->get("Neg").size, 0);
    // Both records are used up by now; a further read still returns an object, with no entries.
    CountedPtr<AuxInfo> missing(newAuxInfoFromStream(r));
    EXPECT_EQ(static_cast<AuxInfoImpl*>(missing.get())->count(), 0);
  });
}

}  // namespace
