// The builder that merges successive pieces of one device's history.
#include "Hist/histdatabuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Hist/tests/hist_helpers.h"

namespace {

using Piece = CountedPtr<HistData>;

// The default names give a piece two points, so the segments passed with them are built with 2
// values a record; a piece with three points must bring three names.
Piece piece(std::vector<VecSegment> segments, std::vector<std::string> names = {"a", "b"}) {
  return Piece(new VecHistData(names, std::move(segments)));
}

// Segment by segment, the record times in seconds.
std::vector<std::vector<double>> timesOf(const HistData& h) {
  // A segment without records gives an empty inner vector, so a comparison also catches an empty
  // segment that the builder should have dropped.
  std::vector<std::vector<double>> out;
  for (int32_t s = 0; s < h.GetSegmentCount(); ++s) {
    out.emplace_back();
    for (int32_t r = 0; r < h.GetRecordCount(s); ++r) out.back().push_back(histSeconds(T(0), h.GetRecordTime(s, r)));
  }
  return out;
}

struct BuilderTest : ::testing::Test {
  std::unique_ptr<HistDataBuilder> b{createHistDataBuilder()};
  const char* error = "";

  bool append(const Piece& p) {
    // Cleared before each call, so a refusal that sets no reason cannot pass on the text left by
    // the one before.
    error = "";
    return b->Append(p, error);
  }
};

TEST_F(BuilderTest, AnEmptyBuilderHasNoNamesAndTakesTheFirstPieceAsItIs) {
  EXPECT_EQ(b->GetPointNames().Count(), 0);
  EXPECT_EQ(b->GetSegmentCount(), 0);
  ASSERT_TRUE(append(piece({secondsSegment({0, 10}, 2), secondsSegment({50, 60, 70}, 2)})));
  EXPECT_EQ(timesOf(*b), (std::vector<std::vector<double>>{{0, 10}, {50, 60, 70}}));
  EXPECT_EQ(b->GetPointNames().Count(), 2);
  EXPECT_STREQ(b->GetPointNames().Get(1), "b");
  char text[200];
  EXPECT_STREQ(b->GetDeviceKey()->Text(text, sizeof text), "ctl.comm.7");
  // Segment 1, record 2 lies at 70 s, and point 1 averages its seconds plus its index: 70 + 1.
  EXPECT_EQ(b->GetValue(1, 2, 1).average, 71.0f);
}

TEST_F(BuilderTest, PiecesThatDoNotFitAreRefusedAndLeaveTheBuilderAsItWas) {
  const Piece first = piece({secondsSegment({0, 10, 20}, 2)});
  ASSERT_TRUE(append(first));
  // Held by its own type because SetAddress is needed; the first entry of cases then takes
  // ownership.
  auto* other = new VecHistData({"a", "b"}, {secondsSegment({30, 40}, 2)});
  other->SetAddress(8);
  struct Case {
    Piece p;
    const char* why;
  } cases[] = {
      {Piece(other), "not same device"},
      {piece({secondsSegment({30, 40}, 3)}, {"a", "b", "c"}), "not same points"},
      {piece({secondsSegment({30, 40}, 2)}, {"a", "B"}), "not same points"},
      {first, "no new data"},
      {piece({secondsSegment({5, 20}, 2)}), "no new data"},
      {piece({}), "no new data"},
  };
  // All cases run against one builder, so a refused piece that left a trace would also upset the
  // cases after it. The piece {5, 20} does hold the last time, 20, but has nothing behind it to
  // add.
  for (const Case& c : cases) {
    EXPECT_FALSE(append(c.p));
    EXPECT_STREQ(error, c.why);
    EXPECT_EQ(timesOf(*b), (std::vector<std::vector<double>>{{0, 10, 20}}));
  }
}

TEST_F(BuilderTest, APieceStartingAtTheLastTimeContinuesTheLastSegment) {
  ASSERT_TRUE(append(piece({secondsSegment({0, 10}, 2), secondsSegment({50, 60}, 2)})));
  ASSERT_TRUE(append(piece({secondsSegment({60, 70, 80}, 2)})));
  EXPECT_EQ(b->GetSegmentCount(), 2);
  // The record at 60 s is in both pieces and counts once.
  EXPECT_EQ(b->GetRecordCount(1), 2 + 3 - 1);
  EXPECT_EQ(timesOf(*b), (std::vector<std::vector<double>>{{0, 10}, {50, 60, 70, 80}}));
  // Record 3 of the joined segment is record 2 of the second piece, at 80 s, whose maximum is one
  // above its average.
  EXPECT_EQ(b->GetValue(1, 3, 0).maximum, 81.0f);  // read from the second piece
}

TEST_F(BuilderTest, ThePieceContinuesFromWhereverItHoldsTheLastTime) {
  ASSERT_TRUE(append(piece({secondsSegment({0, 10, 20}, 2)})));
  // The last time is the last record of the piece's first segment: an empty
  // range continues the segment, the piece's later segment follows.
  ASSERT_TRUE(append(piece({secondsSegment({10, 20}, 2), secondsSegment({100, 110}, 2)})));
  EXPECT_EQ(timesOf(*b), (std::vector<std::vector<double>>{{0, 10, 20}, {100, 110}}));
  // The last time, 110, is found in the middle of the piece's second segment. What lies before it,
  // the segment {90} and the record at 105, is left out, and only 120 is new.
  ASSERT_TRUE(append(piece({secondsSegment({90}, 2), secondsSegment({105, 110, 120}, 2)})));
  EXPECT_EQ(timesOf(*b), (std::vector<std::vector<double>>{{0, 10, 20}, {100, 110, 120}}));
}

TEST_F(BuilderTest, ALaterPieceWithoutTheLastTimeAddsItsSegments) {
  ASSERT_TRUE(append(piece({secondsSegment({0, 10}, 2)})));
  ASSERT_TRUE(append(piece({secondsSegment({30, 40}, 2), secondsSegment({60}, 2)})));
  EXPECT_EQ(timesOf(*b), (std::vector<std::vector<double>>{{0, 10}, {30, 40}, {60}}));
  // Overlapping in time is kept as it comes.
  ASSERT_TRUE(append(piece({secondsSegment({55, 65}, 2)})));
  EXPECT_EQ(timesOf(*b), (std::vector<std::vector<double>>{{0, 10}, {30, 40}, {60}, {55, 65}}));
}

// The first segment is made of two ranges: 0 to 30 from the first piece and 40 from the second,
// whose 30 is shared. Trimming therefore has to cut inside a range, drop a whole range, or drop
// the segment. A record exactly at the trim time stays, as with 20 and 110.
TEST_F(BuilderTest, TrimBeforeDropsOlderRecordsRangeByRange) {
  struct Case {
    double t;
    std::vector<std::vector<double>> kept;
  } cases[] = {
      {0, {{0, 10, 20, 30, 40}, {100, 110}}},
      {15, {{20, 30, 40}, {100, 110}}},
      {20, {{20, 30, 40}, {100, 110}}},
      {35, {{40}, {100, 110}}},  // the first range empties and goes
      {50, {{100, 110}}},        // the whole first segment goes
      {110, {{110}}},
      {200, {}},
  };
  for (const Case& c : cases) {
    // Trimming discards records for good, so each case starts from a fresh builder.
    b.reset(createHistDataBuilder());
    ASSERT_TRUE(append(piece({secondsSegment({0, 10, 20, 30}, 2)})));
    ASSERT_TRUE(append(piece({secondsSegment({30, 40}, 2), secondsSegment({100, 110}, 2)})));
    b->TrimBefore(T(c.t));
    EXPECT_EQ(timesOf(*b), c.kept) << "trim before " << c.t;
  }
}

TEST_F(BuilderTest, ReadsOutsideAnswerNoTimeAndTheBlankValue) {
  ASSERT_TRUE(append(piece({secondsSegment({0, 10}, 2)})));
  // Segment before the first and past the last, then record before the first and past the last;
  // the point index stays valid throughout.
  for (auto [s, r] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 2}}) {
    EXPECT_EQ(b->GetRecordTime(s, r), HistNoTime);
    EXPECT_EQ(b->GetValue(s, r, 0).average, HistNoValue);
  }
  EXPECT_EQ(b->GetRecordCount(-1), 0);
  EXPECT_EQ(b->GetRecordCount(5), 0);
}

// A live chart's history: many short pieces, each continuing the last
// segment, trimmed as the window moves; every record reads from its piece.
TEST_F(BuilderTest, ManyContinuingPiecesReadInOrderAfterTrims) {
  ASSERT_TRUE(append(piece({secondsSegment({0, 1}, 2)})));
  for (int i = 2; i < 200; ++i) {
    ASSERT_TRUE(append(piece({secondsSegment({i - 1.0, static_cast<double>(i)}, 2)})));
    // Trims up to i = 50 find nothing older than their time. The last one, at i = 190, cuts at 140
    // s and leaves 140 to 199, the 60 records checked below.
    if (i % 10 == 0) b->TrimBefore(T(i - 50));
  }
  ASSERT_EQ(b->GetSegmentCount(), 1);
  ASSERT_EQ(b->GetRecordCount(0), 200 - 140);
  for (int32_t r = 0; r < b->GetRecordCount(0); ++r) {
    EXPECT_EQ(b->GetRecordTime(0, r), T(140 + r));
    EXPECT_EQ(b->GetValue(0, r, 1).average, static_cast<float>(141 + r));
  }
  EXPECT_EQ(b->GetRecordTime(0, 60), HistNoTime);
}

// The builder keeps its pieces alive on its own.
TEST_F(BuilderTest, PiecesLiveAsLongAsTheBuilderNeedsThem) {
  {
    Piece p = piece({secondsSegment({0, 10}, 2)});
    ASSERT_TRUE(append(p));
    // The second piece is a temporary and p ends with this block, so the reads below work only if
    // the builder holds its own references.
    ASSERT_TRUE(append(piece({secondsSegment({10, 20}, 2)})));
  }
  EXPECT_EQ(b->GetValue(0, 2, 0).average, 20.0f);
  EXPECT_EQ(b->GetTimeSpan(), (HistTimeSpan{T(0), T(20)}));
  // Both records of the first piece, 0 and 10, go, so its range empties; 20 is read from the
  // second piece.
  b->TrimBefore(T(15));
  EXPECT_EQ(timesOf(*b), (std::vector<std::vector<double>>{{20}}));
}

}  // namespace
