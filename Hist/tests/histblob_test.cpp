/*
 * Checks the binary form of a history in both directions: bytes laid out by hand are compared with
 * what the writer produces, and the same bytes are handed to the reader. The golden blob is the
 * shared reference, and the damage cases overwrite one 32-bit field of a fresh copy at a fixed
 * byte offset, so a change to its names or counts moves the offsets those cases rely on. Damaged
 * input must open as the empty history. The last tests pass a chain of views through a blob and
 * read one blob from several threads.
 */
#include "Hist/histblob.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Hist/histviews.h"
#include "Hist/tests/hist_helpers.h"

namespace {

// Two points "ab" and "setpoint", one segment of three records at 0, 5 and
// 10 s; point p of record r holds {10r + p, 10r + p - 0.5, 10r + p + 0.5}.
VecHistData goldenHistory() {
  VecSegment seg;
  for (int r = 0; r < 3; ++r) {
    VecRecord rec{T(5 * r), {}};
    for (int p = 0; p < 2; ++p) {
      const float x = static_cast<float>(10 * r + p);
      // Halves are exact in a float, so the written bytes can be compared without rounding.
      rec.values.push_back(V(x, x - 0.5f, x + 0.5f));
    }
    seg.push_back(rec);
  }
  return VecHistData({"ab", "setpoint"}, {seg});
}

// Kind is at byte 8, version at 12, the key from 16, point count at 160, segment count at 164,
// name list offset at 168, segment offset at 172. Name offsets count from the list's start: 176 +
// 12 = 188 for "ab", 176 + 15 = 191 for "setpoint", whose terminator is byte 199. The segment head
// at 200 holds interval, record count and point count. Records start at 212 and take 8 + 2 * 12 =
// 32 bytes, so the blob ends at 212 + 96 = 308.
Bytes goldenBytes() {
  Bytes b;
  b.u32(0xE3C2FA93).u32(0x1CE92682).u32(1).u32(100);
  b.text("ctl", 48).text("comm", 48).text("7", 48);
  b.u32(2).u32(1).u32(176).u32(200);
  b.u32(2).u32(12).u32(15).cstr("ab").cstr("setpoint");
  b.u32(5).u32(3).u32(2);
  for (int r = 0; r < 3; ++r) {
    b.u64(static_cast<uint64_t>(T(5 * r)));
    for (int p = 0; p < 2; ++p) {
      const float x = static_cast<float>(10 * r + p);
      b.f32(x).f32(x - 0.5f).f32(x + 0.5f);
    }
  }
  return b;
}

// Kind 0, a blank key and zero counts: 16 + 144 + 16 = 176 bytes, with no name list or segment
// behind them.
Bytes emptyBytes() {
  Bytes b;
  b.u32(0xE3C2FA93).u32(0x1CE92682).u32(0).u32(100);
  b.text("", 144).u32(0).u32(0).u32(0).u32(0);
  return b;
}

// The local blob pointer is gone on return, so the returned history has to keep the copied bytes
// alive itself.
CountedPtr<HistData> open(const std::vector<uint8_t>& bytes) {
  CountedPtr<Blob> blob(newBlobImplCopy(bytes.data(), static_cast<int32_t>(bytes.size())));
  return CountedPtr<HistData>(openHistDataBlob(blob));
}

// Looks at the type and not at IsEmpty, so a blob that was accepted but holds no records is told
// apart from a refused one.
bool opensEmpty(const std::vector<uint8_t>& bytes) {
  CountedPtr<HistData> h(open(bytes));
  return dynamic_cast<EmptyHistData*>(h.get()) != nullptr;
}

TEST(HistBlobWrite, GoldenBlob) {
  const Bytes golden = goldenBytes();
  ASSERT_EQ(golden.b.size(), 308u);
  VecHistData h = goldenHistory();
  CountedPtr<Blob> blob(writeHistDataBlob(h));
  ASSERT_TRUE(blob);
  EXPECT_EQ(bytesOf(blob.get()), golden.b);
}

TEST(HistBlobWrite, EmptyHistoriesGiveTheEmptyBlob) {
  const Bytes golden = emptyBytes();
  ASSERT_EQ(golden.b.size(), 176u);
  EmptyHistData empty;
  VecHistData noSegment({"a"}, {});
  VecHistData noPoint({}, {evenSegment(0, 1, 3, 0)});
  // Three records in the second segment do not help: an empty first segment makes the whole
  // history empty.
  VecHistData firstSegmentEmpty({"a"}, {VecSegment{}, evenSegment(0, 1, 3, 1)});
  for (const HistData* h : std::vector<const HistData*>{&empty, &noSegment, &noPoint, &firstSegmentEmpty}) {
    CountedPtr<Blob> blob(writeHistDataBlob(*h));
    ASSERT_TRUE(blob);
    EXPECT_EQ(bytesOf(blob.get()), golden.b);
  }
  EXPECT_TRUE(opensEmpty(golden.b));
}

TEST(HistBlobRead, ReadsTheGoldenBlobInPlace) {
  const Bytes golden = goldenBytes();
  CountedPtr<HistData> h(open(golden.b));
  ASSERT_EQ(dynamic_cast<EmptyHistData*>(h.get()), nullptr);
  char text[200];
  EXPECT_STREQ(h->GetDeviceKey()->Text(text, sizeof text), "ctl.comm.7");
  ASSERT_EQ(h->GetPointCount(), 2);
  EXPECT_STREQ(h->GetPointNames().Get(0), "ab");
  EXPECT_STREQ(h->GetPointNames().Get(1), "setpoint");
  ASSERT_EQ(h->GetSegmentCount(), 1);
  ASSERT_EQ(h->GetRecordCount(0), 3);
  EXPECT_EQ(h->GetSegmentInterval(0), 5);
  EXPECT_EQ(h->GetRecordTime(0, 2), T(10));
  // Record 2 starts at 212 + 2 * 32 = 276; after its time and point 0 this value fills the last 12
  // bytes, from 296.
  const HistPointValue v = h->GetValue(0, 2, 1);
  EXPECT_FLOAT_EQ(v.average, 21.0f);
  EXPECT_FLOAT_EQ(v.minimum, 20.5f);
  EXPECT_FLOAT_EQ(v.maximum, 21.5f);
  EXPECT_EQ(h->GetTimeSpan(), (HistTimeSpan{T(0), T(10)}));
  EXPECT_EQ(h->GetSegmentTimeSpan(0), (HistTimeSpan{T(0), T(10)}));
  EXPECT_EQ(h->FindExactTime(T(5)), (HistPosition{0, 1}));
}

// The time outside the records is a plain 0 here, not the HistNoTime that EmptyHistData answers.
TEST(HistBlobRead, OutsideTheRecordsReadsTimeZeroAndBlanks) {
  CountedPtr<HistData> h(open(goldenBytes().b));
  EXPECT_EQ(h->GetRecordTime(0, 3), 0);
  EXPECT_EQ(h->GetRecordTime(0, -1), 0);
  EXPECT_EQ(h->GetRecordTime(1, 0), 0);
  EXPECT_EQ(floatBits(h->GetValue(0, 3, 0).average), kHistNoValueBits);
  EXPECT_EQ(floatBits(h->GetValue(0, 0, 2).minimum), kHistNoValueBits);
  EXPECT_EQ(floatBits(h->GetValue(0, 0, -1).maximum), kHistNoValueBits);
}

TEST(HistBlobRead, PlainFormLeavesTheBlobToTheCaller) {
  const Bytes golden = goldenBytes();
  // The blob is a stack object the history must not delete; declared after it, the history is
  // destroyed first.
  BlobRef ref(golden.b.data(), static_cast<int32_t>(golden.b.size()));
  CountedPtr<HistData> h(openHistDataBlob(&ref));
  EXPECT_EQ(h->GetTotalRecordCount(), 3);
  CountedPtr<HistData> none(openHistDataBlob(static_cast<Blob*>(nullptr)));
  EXPECT_TRUE(none->IsEmpty());
}

// One damaged field: value replaces the 32 bits at byte offset at.
struct HeadCase {
  const char* name;
  size_t at;
  uint32_t value;
};

TEST(HistBlobRead, HeadsThatAreNotHistoryData) {
  std::vector<uint8_t> shortBlob = goldenBytes().b;
  // One byte short of the 176 that even an empty history takes.
  shortBlob.resize(175);
  EXPECT_TRUE(opensEmpty(shortBlob));
  const HeadCase cases[] = {
      {"version 101", 12, 101}, {"kind 0", 8, 0},           {"kind 2", 8, 2},
      {"first magic", 0, 0xE3C2FA92}, {"second magic", 4, 0x8226E91C},
  };
  for (const auto& c : cases) {
    Bytes b = goldenBytes();
    b.put32(c.at, c.value);
    Blob* blob = newBlobImplCopy(b.b.data(), static_cast<int32_t>(b.b.size()));
    EXPECT_FALSE(isHistDataBlob(blob)) << c.name;
    delete blob;
    EXPECT_TRUE(opensEmpty(b.b)) << c.name;
  }
}

// A blob whose head passes but whose counts, offsets or names lead outside
// the bytes opens as the empty history.
TEST(HistBlobRead, InconsistentLayoutsOpenEmpty) {
  // With 300 as the list offset 8 bytes are left, but the count and two offsets need 12. A segment
  // head at 297 would end at 309, one past the blob. Four records would need 212 + 4 * 32 = 340
  // bytes.
  const HeadCase cases[] = {
      {"N above the names", 160, 3},
      {"N negative", 160, 0xFFFFFFFF},
      {"S beyond the blob", 164, 1000},
      {"S negative", 164, 0xFFFFFFFF},
      {"name list outside", 168, 400},
      {"name list at the last bytes", 168, 300},
      {"name list negative", 168, 0xFFFFFFF0},
      {"name count other than N", 176, 3},
      {"name offset outside the list", 184, 40},
      {"name offset into the offsets", 180, 4},
      {"segment outside", 172, 300},
      {"segment head past the end", 172, 297},
      {"segment negative", 172, 0xFFFFFFFC},
      {"more records than bytes", 204, 4},
      {"records negative", 204, 0xFFFFFFFF},
      {"segment of other points", 208, 3},
  };
  for (const auto& c : cases) {
    Bytes b = goldenBytes();
    b.put32(c.at, c.value);
    BlobRef ref(b.b.data(), static_cast<int32_t>(b.b.size()));
    // The head check looks at neither counts nor offsets, so these blobs pass it and must be
    // refused by the open.
    EXPECT_TRUE(isHistDataBlob(&ref)) << c.name;
    EXPECT_TRUE(opensEmpty(b.b)) << c.name;
  }
  Bytes unterminated = goldenBytes();
  unterminated.b[199] = 'x';  // "setpoint" runs into the segment
  EXPECT_TRUE(opensEmpty(unterminated.b));
  std::vector<uint8_t> cut = goldenBytes().b;
  cut.pop_back();
  EXPECT_TRUE(opensEmpty(cut));
}

TEST(HistBlobRead, FewerRecordsThanBytesStillOpen) {
  Bytes b = goldenBytes();
  // Two records end at 212 + 64 = 276; the 32 bytes left over are ignored.
  b.put32(204, 2);
  CountedPtr<HistData> h(open(b.b));
  EXPECT_EQ(h->GetRecordCount(0), 2);
  EXPECT_EQ(h->GetTimeSpan(), (HistTimeSpan{T(0), T(5)}));
}

TEST(HistBlobRead, OverlongKeyFieldsAreCut) {
  Bytes b = goldenBytes();
  // Fills the three 48-byte key fields without a terminator; the reader keeps 47 characters and
  // ends the text itself.
  for (size_t i = 16; i < 160; ++i) b.b[i] = 'k';
  CountedPtr<HistData> h(open(b.b));
  EXPECT_EQ(std::string(h->GetDeviceKey()->controller), std::string(47, 'k'));
  EXPECT_EQ(std::string(h->GetDeviceKey()->address), std::string(47, 'k'));
}

TEST(HistBlobRoundTrip, BlobOfAViewReadsAsTheView) {
  VecHistData src({"a", "b", "c"}, {evenSegment(0, 10, 30, 3), evenSegment(1000, 5, 40, 3)});
  // Picks points out of order, so the names and columns must come back as c, a.
  CountedPtr<HistData> points(createHistDataPoints(&src, {2, 0}));
  CountedPtr<HistData> time(createHistDataTime(points.get(), HistTimeSpan{T(95), T(1100)}));
  // The 10 s segment merges 30 / 10 = 3 records into one, the 5 s segment 30 / 5 = 6.
  CountedPtr<HistData> step(createHistDataDT(time.get(), 30));
  CountedPtr<Blob> blob(writeHistDataBlob(*step));
  CountedPtr<HistData> back(openHistDataBlob(blob));
  ASSERT_EQ(back->GetPointCount(), 2);
  EXPECT_STREQ(back->GetPointNames().Get(0), "c");
  EXPECT_STREQ(back->GetPointNames().Get(1), "a");
  ASSERT_EQ(back->GetSegmentCount(), 2);
  EXPECT_EQ(back->GetSegmentInterval(0), 30);
  EXPECT_EQ(back->GetSegmentInterval(1), 30);
  for (int32_t s = 0; s < 2; ++s) {
    ASSERT_EQ(back->GetRecordCount(s), step->GetRecordCount(s));
    for (int32_t r = 0; r < step->GetRecordCount(s); ++r) {
      EXPECT_EQ(back->GetRecordTime(s, r), step->GetRecordTime(s, r));
      for (int32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(floatBits(back->GetValue(s, r, p).average), floatBits(step->GetValue(s, r, p).average));
        EXPECT_EQ(floatBits(back->GetValue(s, r, p).maximum), floatBits(step->GetValue(s, r, p).maximum));
      }
    }
  }
  // 100..290 s in threes, then 1000..1100 s (21 records) in sixes.
  EXPECT_EQ(back->GetRecordCount(0), 7);
  // 20 records in threes leave a last group of two, 21 in sixes a last group of three. The first
  // time, 110, is the middle of 100, 110 and 120.
  EXPECT_EQ(back->GetRecordCount(1), 4);
  EXPECT_EQ(back->GetRecordTime(0, 0), T(110));
}

}  // namespace

namespace {

// A written blob never changes: threads read it at once, each through its
// own history (the blob's count is not shared, so the plain form is used).
TEST(HistBlobRead, ThreadsReadOneBlobEachThroughItsOwnHistory) {
  VecHistData src({"a", "b"}, {evenSegment(0, 5, 200, 2), evenSegment(5000, 5, 100, 2)});
  CountedPtr<Blob> blob(writeHistDataBlob(src));
  Blob* shared = blob.get();
  // Sized before the threads start and never grown; each thread adds to its own element, so no
  // lock is needed.
  std::vector<double> sums(4, 0.0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < sums.size(); ++t) {
    threads.emplace_back([shared, &sums, t] {
      CountedPtr<HistData> h(openHistDataBlob(shared));
      for (int32_t s = 0; s < h->GetSegmentCount(); ++s) {
        for (int32_t r = 0; r < h->GetRecordCount(s); ++r) sums[t] += h->GetValue(s, r, 1).average;
      }
    });
  }
  for (auto& th : threads) th.join();
  // Point 1 holds s + 1, so each sum is 99700 for the first segment plus 524850 for the second.
  for (double sum : sums) EXPECT_DOUBLE_EQ(sum, sums[0]);
  EXPECT_GT(sums[0], 0.0);
}

}  // namespace
