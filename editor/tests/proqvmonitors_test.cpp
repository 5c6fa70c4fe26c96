// Value monitor placements: the stored record byte by byte, reloading in
// order, dropping what no longer matches, and writing every change at once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/monitorinfo.h"
#include "editor/proqvcontents.h"
#include "editor_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the lowest byte first by shifting, so the result does not depend on the host's byte
// order: 2001 becomes D1 07 00 00.
void le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void le64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Fills a fixed field of 16 bytes. Shorter names are padded with zeros; a name of 16 characters or
// more fills the field and leaves no terminating NUL.
void name16(Bytes& b, const char* n) {
  const size_t len = std::strlen(n);
  for (size_t i = 0; i < 16; ++i) b.push_back(i < len ? static_cast<uint8_t>(n[i]) : 0);
}
// One entry takes 16 + 16 + 4 + 8 + 1 = 45 bytes. The fraction is passed as raw bits, so the
// expected bytes do not come from a double conversion.
void entry(Bytes& b, const char* source, const char* target, uint32_t kind, uint64_t fractionBits, uint8_t small) {
  name16(b, source);
  name16(b, target);
  le32(b, kind);
  le64(b, fractionBits);
  b.push_back(small);
}
// The header takes 16 bytes. bodyLength covers the count field and the entries, 4 + 45 per entry,
// but not the 12 bytes before them. Count and length are separate arguments so that a test can
// make them disagree with the entries.
Bytes record(uint32_t count, const Bytes& entries, uint32_t bodyLength) {
  Bytes b;
  le32(b, 2001);
  le32(b, 101);
  le32(b, bodyLength);
  le32(b, count);
  b.insert(b.end(), entries.begin(), entries.end());
  return b;
}

// IEEE 754 bit patterns of 0.25, 0.5 and 0.75. All three are exact in binary, so stored bytes and
// reloaded values can be compared for equality.
constexpr uint64_t kQuarter = 0x3FD0000000000000ull;
constexpr uint64_t kHalf = 0x3FE0000000000000ull;
constexpr uint64_t kThreeQuarters = 0x3FE8000000000000ull;

// Returns a copy, so a later save cannot alter what was read. A missing record and an empty one
// both give an empty vector.
Bytes stored(DeviceDef* d) {
  int32_t size = 0;
  const uint8_t* p = d->getAux("MONITOR_INFO", size);
  return p == nullptr ? Bytes() : Bytes(p, p + size);
}

// Writes to the device behind the back of an open contents, so the tests call reopen afterwards to
// have the record read.
void store(DeviceDef* d, const Bytes& b) { d->setAux("MONITOR_INFO", b.data(), static_cast<int32_t>(b.size()), 0); }

// AV1 feeds nothing, AV2 feeds PID3, PID3 feeds nothing: connections
// AV2 -> PID3, then the stubs of AV1 and PID3.
struct Fixture {
  CountedPtr<DeviceDef> d = makeDevice();
  FncBlkDef* av1 = addLogic(d.get(), BT_AV, "AV1");
  FncBlkDef* av2 = addLogic(d.get(), BT_AV, "AV2");
  FncBlkDef* pid = addPid(d.get(), "PID3", "AV2");
  // Must stay the last member: members are initialised in declaration order, and the contents need
  // the device with its three blocks already in it.
  std::unique_ptr<ProqvContents> c{makeProqvContents(d.get(), nullptr)};

  const Connection& conn(int32_t i) { return *c->GetConnection(i); }
  // The new contents are built before reset destroys the old ones. Block pointers taken earlier
  // must not be compared with the new blocks.
  void reopen() { c.reset(makeProqvContents(d.get(), nullptr)); }
  void rebuild() { dynamic_cast<ProqvContentsMgr*>(c.get())->Rebuild(); }
};

Bytes threeMonitors() {
  Bytes e;
  entry(e, "AV1", "AV1", 1, kQuarter, 0);
  entry(e, "PID3", "PID3", 1, kHalf, 1);
  entry(e, "AV2", "PID3", 2, kThreeQuarters, 0);
  // Three entries make a body of 4 + 135 = 139 bytes and a record of 151.
  return record(3, e, 4 + 3 * 45);
}

TEST(ProqvMonitors, DeviceWithoutRecordHasNone) {
  Fixture f;
  EXPECT_TRUE(f.c->GetMonitors().empty());
  EXPECT_TRUE(stored(f.d.get()).empty());
}

TEST(ProqvMonitors, TwoStubsAndAFirstRunStoreExactBytesAndReloadInOrder) {
  Fixture f;
  ASSERT_EQ(f.c->GetConnectionCount(), 3);
  f.c->AddMonitor({f.conn(1), 1, 0.25, 0});
  f.c->AddMonitor({f.conn(2), 1, 0.5, 1});
  // The record keeps the order of adding, not connection order: connection 0 is added last and
  // stored last. No SaveMonitors call is needed, as adding writes the record itself.
  f.c->AddMonitor({f.conn(0), 2, 0.75, 0});
  EXPECT_EQ(stored(f.d.get()), threeMonitors());

  f.reopen();
  const auto m = f.c->GetMonitors();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].connection.source.block, f.conn(1).source.block);
  EXPECT_EQ(m[0].kind, 1u);
  EXPECT_EQ(m[0].fraction, 0.25);
  EXPECT_EQ(m[1].connection.source.block, f.conn(2).source.block);
  EXPECT_EQ(m[1].small, 1);
  EXPECT_EQ(m[2].connection.target.block, f.conn(0).target.block);
  EXPECT_EQ(m[2].kind, 2u);
  EXPECT_EQ(m[2].fraction, 0.75);
}

TEST(ProqvMonitors, RenamedTargetDropsAtRebuildButStaysStoredUntilSave) {
  Fixture f;
  store(f.d.get(), threeMonitors());
  f.reopen();
  ASSERT_EQ(f.c->GetMonitors().size(), 3u);
  // The new name breaks two of the three entries, PID3's stub and the run from AV2 to PID3, since
  // both store the old name.
  f.pid->setBlockName("PID9");
  f.rebuild();
  const auto m = f.c->GetMonitors();
  ASSERT_EQ(m.size(), 1u);  // only AV1's stub still matches
  EXPECT_EQ(std::string(m[0].connection.source.block->GetName()), "AV1");
  EXPECT_EQ(stored(f.d.get()), threeMonitors());
  f.c->SaveMonitors();
  Bytes e;
  entry(e, "AV1", "AV1", 1, kQuarter, 0);
  EXPECT_EQ(stored(f.d.get()), record(1, e, 4 + 45));
}

TEST(ProqvMonitors, StoredNamesMatchOnlyInTheirOwnCase) {
  Fixture f;
  Bytes e;
  // Links between blocks ignore case, but stored monitor names do not. The second entry fails on
  // its target alone. The third also shows that a run may have a kind above 2.
  entry(e, "av1", "av1", 1, kQuarter, 0);
  entry(e, "AV2", "pid3", 2, kHalf, 0);
  entry(e, "AV2", "PID3", 3, kHalf, 0);
  store(f.d.get(), record(3, e, 4 + 3 * 45));
  f.reopen();
  const auto m = f.c->GetMonitors();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].kind, 3u);
}

TEST(ProqvMonitors, EntryOfTheWrongShapeIsDropped) {
  Fixture f;
  Bytes e;
  entry(e, "AV2", "AV2", 1, kHalf, 0);    // AV2 feeds PID3: no stub
  entry(e, "AV1", "PID3", 2, kHalf, 0);   // AV1 feeds nothing
  entry(e, "GONE", "GONE", 1, kHalf, 0);  // no such block
  store(f.d.get(), record(3, e, 4 + 3 * 45));
  f.reopen();
  EXPECT_TRUE(f.c->GetMonitors().empty());
}

TEST(ProqvMonitors, CloseAndResizeRewriteTheBytesAtOnce) {
  Fixture f;
  store(f.d.get(), threeMonitors());
  f.reopen();
  MonitorRecord run = f.c->GetMonitors()[2];
  run.small = 1;
  f.c->UpdateMonitor(run);
  Bytes expect = threeMonitors();
  // The small flag is the last byte of the third entry: 16 header bytes, two entries of 45, then
  // 44 bytes into the third, giving offset 150 of 151.
  const size_t smallAt = 16 + 2 * 45 + 44;
  expect[smallAt] = 1;
  EXPECT_EQ(stored(f.d.get()), expect);
  run.small = 0;
  f.c->UpdateMonitor(run);
  expect[smallAt] = 0;
  EXPECT_EQ(stored(f.d.get()), expect);

  f.c->RemoveMonitor(f.c->GetMonitors()[0]);
  Bytes e;
  entry(e, "PID3", "PID3", 1, kHalf, 1);
  entry(e, "AV2", "PID3", 2, kThreeQuarters, 0);
  EXPECT_EQ(stored(f.d.get()), record(2, e, 4 + 2 * 45));
}

TEST(ProqvMonitors, SameMonitorTwiceRemovedTogetherUpdatedFirst) {
  Fixture f;
  f.c->AddMonitor({f.conn(1), 1, 0.25, 0});
  f.c->AddMonitor({f.conn(1), 1, 0.5, 0});
  f.c->AddMonitor({f.conn(1), 2, 0.5, 0});  // another kind: another monitor
  // A monitor is identified by its connection and kind, not by its fraction. Two entries match
  // here and the first is changed, from 0.25 to 0.9.
  f.c->UpdateMonitor({f.conn(1), 1, 0.9, 1});
  auto m = f.c->GetMonitors();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].fraction, 0.9);
  EXPECT_EQ(m[1].fraction, 0.5);
  // The fraction 0.0 fits neither entry, yet both of kind 1 go, while kind 2 on the same
  // connection stays.
  f.c->RemoveMonitor({f.conn(1), 1, 0.0, 0});
  m = f.c->GetMonitors();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].kind, 2u);
}

TEST(MonitorInfo, ReaderStopsWhereTheBytesEndWhateverTheCount) {
  Bytes e;
  entry(e, "AV1", "AV1", 1, kQuarter, 0);
  // The count claims 1000 entries, but the bytes hold one. The reader must stop after that one
  // instead of trusting the count.
  Bytes b = record(1000, e, 4 + 45);
  EXPECT_EQ(readMonitorInfo(b.data(), static_cast<int32_t>(b.size())).size(), 1u);
  // A record longer than the bytes at hand reads nothing.
  b = record(1, e, 4 + 45 + 1);
  EXPECT_TRUE(readMonitorInfo(b.data(), static_cast<int32_t>(b.size())).empty());
  // Ten bytes are fewer than the 16 of the header, so the length and count fields cannot be read.
  EXPECT_TRUE(readMonitorInfo(b.data(), 10).empty());
  EXPECT_TRUE(readMonitorInfo(nullptr, 0).empty());
}

TEST(MonitorInfo, NamesBoundedToSixteenBytesAndWrittenZeroPadded) {
  Bytes e;
  // Sixteen characters fill the source field without a NUL, so the reader has to stop at the
  // field's width.
  for (char ch : std::string("ABCDEFGHIJKLMNOP")) e.push_back(static_cast<uint8_t>(ch));
  name16(e, "T");
  e[16 + 5] = 'x';  // after the NUL: ignored
  le32(e, 3);
  le64(e, kHalf);
  e.push_back(1);
  Bytes b = record(1, e, 4 + 45);
  const auto got = readMonitorInfo(b.data(), static_cast<int32_t>(b.size()));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].source, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(got[0].target, "T");
  const Bytes out = writeMonitorInfo(got);
  ASSERT_EQ(out.size(), 16u + 45u);
  // Cut to 15 bytes and a NUL; the target's bytes after the NUL are zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[16])), "ABCDEFGHIJKLMNO");
  // The target field starts at 16 + 16 = 32 and holds T, so bytes 33 to 47 must be zero. The x
  // that was read in must not come back.
  for (size_t i = 16 + 16 + 1; i < 16 + 32; ++i) EXPECT_EQ(out[i], 0) << i;
}

}  // namespace
