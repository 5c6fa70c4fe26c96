#include "editor/connroute.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Seg {
  int32_t x0, y0, x1, y1;
};

class RecordingSink : public WireSink {
 public:
  void MoveTo(int32_t x, int32_t y) override {
    cx_ = x;
    cy_ = y;
  }
  void LineTo(int32_t x, int32_t y) override {
    segs.push_back({cx_, cy_, x, y});
    cx_ = x;
    cy_ = y;
  }
  std::vector<Seg> segs;

 private:
  int32_t cx_ = 0, cy_ = 0;
};

std::string describe(WireEnd a, WireEnd b) {
  return "A{" + std::to_string(a.side) + "," + std::to_string(a.x) + "," + std::to_string(a.y) + "} B{" +
         std::to_string(b.side) + "," + std::to_string(b.x) + "," + std::to_string(b.y) + "}";
}

// Outward direction of a side.
std::pair<int32_t, int32_t> outward(int32_t side) {
  switch (side) {
    case 1: return {-1, 0};
    case 2: return {1, 0};
    case 4: return {0, 1};
    default: return {0, -1};
  }
}

int sign(int32_t v) { return (v > 0) - (v < 0); }

// Every run leaving the pin goes away from the block, perpendicular to
// its side; at least one run leaves it.
void expectPerpendicularAt(const std::vector<Seg>& segs, WireEnd pin, const std::string& what) {
  const auto [dx, dy] = outward(pin.side);
  int leaving = 0;
  for (const Seg& s : segs) {
    if (s.x0 == s.x1 && s.y0 == s.y1) continue;
    int32_t ox, oy;
    if (s.x0 == pin.x && s.y0 == pin.y) {
      ox = s.x1;
      oy = s.y1;
    } else if (s.x1 == pin.x && s.y1 == pin.y) {
      ox = s.x0;
      oy = s.y0;
    } else {
      continue;
    }
    ++leaving;
    EXPECT_EQ(sign(ox - pin.x), dx) << what;
    EXPECT_EQ(sign(oy - pin.y), dy) << what;
  }
  EXPECT_GE(leaving, 1) << what;
}

// The segments join A to B.
bool connected(const std::vector<Seg>& segs, WireEnd a, WireEnd b) {
  using P = std::pair<int32_t, int32_t>;
  std::map<P, std::set<P>> adj;
  for (const Seg& s : segs) {
    adj[{s.x0, s.y0}].insert({s.x1, s.y1});
    adj[{s.x1, s.y1}].insert({s.x0, s.y0});
  }
  std::set<P> seen{{a.x, a.y}};
  std::vector<P> todo{{a.x, a.y}};
  while (!todo.empty()) {
    const P p = todo.back();
    todo.pop_back();
    for (const P& n : adj[p]) {
      if (seen.insert(n).second) todo.push_back(n);
    }
  }
  return seen.count({b.x, b.y}) != 0;
}

TEST(ConnRoute, EverySidePairAndRelationEndsWithinFourStepsInStraightRuns) {
  const int32_t sides[] = {1, 2, 4, 8};
  const int32_t offsets[] = {-100, -3, 0, 3, 100};
  for (int32_t stub : {5, 12}) {
    for (int32_t sa : sides) {
      for (int32_t sb : sides) {
        for (int32_t dx : offsets) {
          for (int32_t dy : offsets) {
            const WireEnd a{sa, 200, 300};
            const WireEnd b{sb, 200 + dx, 300 + dy};
            const std::string what = describe(a, b) + " stub " + std::to_string(stub);
            RecordingSink sink;
            const int32_t steps = routeWire(stub, a, b, sink);
            ASSERT_GE(steps, 0) << what;
            EXPECT_LE(steps, 4) << what;
            for (const Seg& s : sink.segs) EXPECT_TRUE(s.x0 == s.x1 || s.y0 == s.y1) << what;
            EXPECT_TRUE(connected(sink.segs, a, b)) << what;
            // Ends exactly level or above one another may meet along a
            // side (the table's strict comparisons); all others are square.
            if (dx != 0 && dy != 0) {
              expectPerpendicularAt(sink.segs, a, what);
              expectPerpendicularAt(sink.segs, b, what);
            }
          }
        }
      }
    }
  }
}

TEST(ConnRoute, OutputLeftOfInputRunsThroughTheMiddle) {
  RecordingSink sink;
  EXPECT_EQ(routeWire(5, {2, 0, 10}, {1, 100, 50}, sink), 0);
  ASSERT_EQ(sink.segs.size(), 3u);
  EXPECT_EQ(sink.segs[0].x1, 50);
  EXPECT_EQ(sink.segs[0].y1, 10);
  EXPECT_EQ(sink.segs[1].x1, 50);
  EXPECT_EQ(sink.segs[1].y1, 50);
  EXPECT_EQ(sink.segs[2].x1, 100);
}

TEST(ConnRoute, InputLeftOfOutputStepsDownWhenBelowOrLevelAndUpWhenAbove) {
  struct Case {
    int32_t inputY;
    int32_t turn;  // sign of the run after the source's stub
  } cases[] = {{60, 1}, {0, 1}, {-60, -1}};
  for (const Case& c : cases) {
    RecordingSink sink;
    EXPECT_GT(routeWire(5, {2, 100, 0}, {1, 0, c.inputY}, sink), 0);
    ASSERT_GE(sink.segs.size(), 2u);
    // The source's stub first, then a vertical run from its end.
    EXPECT_EQ(sink.segs[0].x1, 105);
    int vertical = 0;
    for (const Seg& s : sink.segs) {
      if (s.x0 == 105 && s.x1 == 105 && (s.y0 == 0 || s.y1 == 0) && s.y0 != s.y1) {
        ++vertical;
        EXPECT_EQ(sign((s.y0 == 0 ? s.y1 : s.y0)), c.turn) << c.inputY;
      }
    }
    EXPECT_EQ(vertical, 1) << c.inputY;
  }
}

TEST(ConnRoute, CoincidentRightAndLeftEndsStepDownFirstAndFinish) {
  RecordingSink sink;
  const int32_t steps = routeWire(5, {2, 40, 40}, {1, 40, 40}, sink);
  EXPECT_GE(steps, 1);
  EXPECT_LE(steps, 4);
  ASSERT_FALSE(sink.segs.empty());
  // The right-facing end's stub, which then turns down.
  EXPECT_EQ(sink.segs[0].x1, 45);
  bool down = false;
  for (const Seg& s : sink.segs) down = down || (s.x0 == 45 && s.y0 == 40 && s.x1 == 45 && s.y1 == 45);
  EXPECT_TRUE(down);
}

TEST(ConnRoute, UnknownSideDrawsNothing) {
  RecordingSink sink;
  EXPECT_EQ(routeWire(5, {0, 0, 0}, {1, 10, 0}, sink), -1);
  EXPECT_TRUE(sink.segs.empty());
}

TEST(ConnRoute, RouteOffsets) {
  const int32_t L = 6;
  struct Case {
    WireEnd a, b;
    uint32_t kind;
    int32_t want;
  } cases[] = {
      {{2, 10, 0}, {2, 500, 0}, 1, 490},       // stub
      {{2, 0, 0}, {2, 100, 0}, 2, 106},        // right, right: P right
      {{2, 100, 0}, {2, 0, 0}, 2, L},          // right, right: P left
      {{2, 0, 0}, {1, 100, 0}, 2, 50},         // right, left: to the middle
      {{2, 100, 0}, {1, 0, 0}, 2, L},          // right, left: around
      {{2, 0, 0}, {4, 70, 30}, 2, 70},         // right, bottom
      {{2, 0, 0}, {8, 70, -30}, 2, 70},        // right, top
      {{2, 70, 0}, {8, 0, -30}, 2, L},         // right, top: P left
      {{1, 0, 0}, {1, 100, 0}, 2, 0},          // no right-facing end
      {{1, 0, 0}, {1, 100, 0}, 3, 106},        // left, left: P left of R
      {{1, 100, 0}, {1, 0, 0}, 3, L},          // left, left: P right of R
      {{2, 0, 0}, {1, 100, 0}, 3, 50},         // right, left: from the middle
      {{2, 100, 0}, {1, 0, 0}, 3, L},          // right, left: around
      {{4, 0, 30}, {1, 80, 0}, 3, 80},         // bottom, left
      {{8, 0, -30}, {1, 80, 0}, 3, 80},        // top, left
      {{8, 90, -30}, {1, 80, 0}, 3, L},        // top, left: P right of R
      {{2, 0, 0}, {2, 100, 0}, 3, 0},          // no left-facing end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routeOffset(L, c.a, c.b, c.kind), c.want) << describe(c.a, c.b) << " kind " << c.kind;
  }
}

TEST(ConnRoute, HitTestFacingEndsFirstHalfThenSecondHalf) {
  const WireEnd a{2, 0, 0};
  const WireEnd b{1, 100, 0};
  EXPECT_EQ(routeHitTest(6, 4, a, b, 0, 0), 2);
  EXPECT_EQ(routeHitTest(6, 4, a, b, 25, 1), 2);
  EXPECT_EQ(routeHitTest(6, 4, a, b, 50, -2), 2);
  EXPECT_EQ(routeHitTest(6, 4, a, b, 51, 0), 3);
  EXPECT_EQ(routeHitTest(6, 4, a, b, 100, 2), 3);
  EXPECT_EQ(routeHitTest(6, 4, a, b, 101, 0), 0);
  EXPECT_EQ(routeHitTest(6, 4, a, b, 50, 3), 0);
  EXPECT_EQ(routeHitTest(6, 4, a, b, 50, -3), 0);
}

TEST(ConnRoute, HitTestOnTheVerticalMiddleRunIsNothing) {
  const WireEnd a{2, 0, 0};
  const WireEnd b{1, 100, 80};
  EXPECT_EQ(routeHitTest(6, 4, a, b, 50, 40), 0);
  EXPECT_EQ(routeHitTest(6, 4, a, b, 10, 0), 2);
  EXPECT_EQ(routeHitTest(6, 4, a, b, 90, 80), 3);
}

}  // namespace

namespace {

TEST(ConnRoute, MonitorWirePointsAndTheirFractions) {
  const WireEnd a{2, 0, 10};
  const WireEnd b{1, 100, 70};
  struct Case {
    uint32_t kind;
    double fraction;
    int32_t x, y;
  } cases[] = {
      {2, 0.0, 0, 10}, {2, 0.5, 25, 10}, {2, 0.999, 49, 10},  // first run 50 long, truncated
      {3, 0.0, 100, 70}, {3, 0.5, 75, 70}, {3, 1.0, 50, 70},  // last run back from b
      {2, 1e300, 0, 10},                                      // out of range: at the anchor
  };
  for (const Case& c : cases) {
    const WireEnd p = wirePointAt(6, a, b, c.kind, c.fraction);
    EXPECT_EQ(p.x, c.x) << c.kind << " " << c.fraction;
    EXPECT_EQ(p.y, c.y) << c.kind << " " << c.fraction;
  }
  EXPECT_DOUBLE_EQ(wireFractionAt(6, a, b, 2, 25), 0.5);
  EXPECT_DOUBLE_EQ(wireFractionAt(6, a, b, 3, 60), 0.8);
  // A stub end level with its source: a run of no length.
  EXPECT_EQ(wireFractionAt(6, a, WireEnd{2, 0, 10}, 1, 5), 0.0);
  EXPECT_EQ(wirePointAt(6, {2, 10, 5}, {2, 60, 5}, 1, 0.5).x, 35);
}

}  // namespace
