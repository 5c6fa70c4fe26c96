// A builder's kept series, updated with only the appended and trimmed
// records, cuts every window exactly as a series made afresh by the views;
// pieces merged into the builder's own range read as the pieces did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Hist/histdatabuilder.h"
#include "Hist/keptparmseries.h"
#include "Hist/tests/hist_helpers.h"

namespace {

using Piece = CountedPtr<HistData>;

// Both series sample for sample, bit for bit.
void expectSame(const ParmHistData& a, const ParmHistData& b, const std::string& where) {
  ASSERT_EQ(a.GetSegmentCount(), b.GetSegmentCount()) << where;
  for (int32_t s = 0; s < a.GetSegmentCount(); ++s) {
    ASSERT_EQ(a.GetSampleCount(s), b.GetSampleCount(s)) << where << " segment " << s;
    for (int32_t i = 0; i < a.GetSampleCount(s); ++i) {
      const ParmHistSample* x = a.GetSample(s, i);
      const ParmHistSample* y = b.GetSample(s, i);
      ASSERT_EQ(x->time, y->time) << where;
      ASSERT_EQ(std::memcmp(&x->average, &y->average, 12), 0) << where << " sample " << i;
    }
  }
}

// Records a second apart from `from`, values from the time (a NaN, a -0 and
// extreme bounds among them).
VecSegment ramp(int64_t from, int64_t n) {
  VecSegment segment = evenSegment(static_cast<double>(from), 1, static_cast<int32_t>(n), 2);
  for (VecRecord& r : segment) {
    const int64_t second = (r.time - T(0)) / 10000000;
    if (second % 17 == 3) r.values[0].minimum = std::nanf("");
    if (second % 23 == 5) r.values[1].average = -0.0f;
    if (second % 29 == 7) r.values[1].maximum = -std::numeric_limits<float>::infinity();
  }
  return segment;
}

Piece piece(std::vector<VecSegment> segments) { return Piece(new VecHistData({"a", "b"}, std::move(segments))); }

// Every point, windows inside, across and around the held history, steps
// that keep one record a sample and steps that fold several.
void expectKeptEqualsViews(HistDataBuilder& b, int64_t now, const std::string& where) {
  const int64_t windows[][2] = {{now - 1000, now},   {now - 300, now - 100}, {now - 5000, now + 5000},
                                {now - 2, now - 1},  {now + 10, now + 20},   {now - 450, now - 449}};
  for (int32_t point = 0; point < 2; ++point) {
    // The same series built at once from the whole history.
    KeptParmSeries whole(point);
    for (int32_t s = 0; s < b.GetSegmentCount(); ++s) whole.Append(b, s, 0, b.GetRecordCount(s) - 1);
    for (const auto& w : windows) {
      for (int32_t step : {0, 1, 2, 10}) {
        const HistTimeSpan window{T(static_cast<double>(w[0])), T(static_cast<double>(w[1]))};
        std::unique_ptr<ParmHistData> kept(b.PointSeries(point, window, step));
        std::unique_ptr<ParmHistData> fresh(steppedPointSeries(b, point, window, step));
        const std::string at = where + " point " + std::to_string(point) + " window " + std::to_string(w[0]) +
                               ".." + std::to_string(w[1]) + " step " + std::to_string(step);
        expectSame(*kept, *fresh, at);
        // A step of one record a sample is cut from the kept series, never made by the views.
        std::unique_ptr<ParmHistData> rebuilt(whole.Window(window, step));
        if (step <= 1) {
          ASSERT_NE(rebuilt, nullptr) << at;
          expectSame(*rebuilt, *fresh, at);
        }
      }
    }
  }
}

TEST(KeptParmSeries, UpdatedSeriesCutLikeAFreshOneThroughRefreshesGapsAndTrims) {
  std::unique_ptr<HistDataBuilder> b(createHistDataBuilder());
  const char* error = "";
  int64_t now = 999;
  ASSERT_TRUE(b->Append(piece({ramp(0, 1000)}), error));
  expectKeptEqualsViews(*b, now, "first read");
  for (int32_t refresh = 1; refresh <= 400; ++refresh) {
    if (refresh % 97 == 0) {
      // A gap: a piece that does not hold the last time starts a segment.
      now += 30;
      ASSERT_TRUE(b->Append(piece({ramp(now - 9, 10)}), error));
    } else if (refresh % 61 == 0) {
      // A long piece continues the last segment as a range of its own.
      ASSERT_TRUE(b->Append(piece({ramp(now, 200)}), error));
      now += 199;
    } else {
      // A refresh: the last record again and the new ones.
      const int64_t fresh = 1 + refresh % 3;
      ASSERT_TRUE(b->Append(piece({ramp(now, fresh + 1)}), error));
      now += fresh;
    }
    b->TrimBefore(T(static_cast<double>(now - 1500)));
    if (refresh % 23 == 0 || refresh % 97 == 0) expectKeptEqualsViews(*b, now, "refresh " + std::to_string(refresh));
  }
  // Only the last trim's cut is left, in order, value for value.
  ASSERT_GT(b->GetSegmentCount(), 0);
  EXPECT_EQ(b->RecordTimeAt(b->LastPosition()), T(static_cast<double>(now)));
  EXPECT_GE(b->GetRecordTime(0, 0), T(static_cast<double>(now - 1500)));
}

TEST(KeptParmSeries, MergedPiecesReadAsThePiecesDidAndStayOneRange) {
  std::unique_ptr<HistDataBuilder> b(createHistDataBuilder());
  const char* error = "";
  ASSERT_TRUE(b->Append(piece({ramp(0, 10)}), error));
  for (int64_t t = 10; t < 5000; ++t) {
    ASSERT_TRUE(b->Append(piece({ramp(t - 1, 2)}), error));
    if (t % 10 == 0) b->TrimBefore(T(static_cast<double>(t - 1200)));
  }
  ASSERT_EQ(b->GetSegmentCount(), 1);
  const VecSegment expected = ramp(3790, 1210);
  ASSERT_EQ(b->GetRecordCount(0), static_cast<int32_t>(expected.size()));
  for (int32_t r = 0; r < b->GetRecordCount(0); ++r) {
    ASSERT_EQ(b->GetRecordTime(0, r), expected[static_cast<size_t>(r)].time);
    for (int32_t p = 0; p < 2; ++p) {
      const HistPointValue v = b->GetValue(0, r, p);
      ASSERT_EQ(std::memcmp(&v, &expected[static_cast<size_t>(r)].values[static_cast<size_t>(p)], sizeof v), 0);
    }
  }
}

TEST(KeptParmSeries, AnUnknownPointGivesTheEmptySeries) {
  std::unique_ptr<HistDataBuilder> b(createHistDataBuilder());
  const char* error = "";
  ASSERT_TRUE(b->Append(piece({ramp(0, 10)}), error));
  std::unique_ptr<ParmHistData> none(b->PointSeries(2, HistTimeSpan{T(0), T(10)}, 1));
  EXPECT_EQ(none->GetSegmentCount(), 0);
}

}  // namespace
