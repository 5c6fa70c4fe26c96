/*
 * Turns two pin positions into a wire of horizontal and vertical lines by table lookup. routeWire
 * finds the row for the pair of sides; while the row asks for a step it draws a stub, turns that
 * end to a new side and looks up again, until a row names the closing lines. routeOffset works out
 * run lengths directly from the ends without drawing, and the hit test and both monitor
 * conversions build on its result. No state is kept between calls.
 */
#include "editor/connroute.h"

#include <algorithm>

namespace {

enum : int32_t { kLeft = 1, kRight = 2, kBottom = 4, kTop = 8 };

// What a row of the routing table does for one relation code.
enum class Act : uint8_t { kNone, kStepA, kStepB, kStepR, kStepP, kLinesMidX, kLinesCorner, kLinesMidY };

struct Move {
  Act act;
  int32_t side;  // the stepped end's new side
};

struct Row {
  int32_t c;        // OR of the two sides
  int32_t rSide;    // the side that names R; 0: R is the first end
  Move q[4];
};

constexpr Move S(Act a, int32_t side) { return Move{a, side}; }
constexpr Move D(Act a) { return Move{a, 0}; }

// One row per pair of sides; q = 2 x [P right of R] + [P above R].
constexpr Row kRows[] = {
    {1, 0, {S(Act::kStepB, kTop), S(Act::kStepB, kBottom), S(Act::kStepA, kBottom), S(Act::kStepA, kTop)}},
    {2, 0, {S(Act::kStepA, kBottom), S(Act::kStepA, kTop), S(Act::kStepB, kTop), S(Act::kStepB, kBottom)}},
    {3, kRight, {S(Act::kStepR, kBottom), S(Act::kStepR, kTop), D(Act::kLinesMidX), D(Act::kLinesMidX)}},
    {4, 0, {S(Act::kStepB, kRight), S(Act::kStepA, kLeft), S(Act::kStepB, kLeft), S(Act::kStepA, kRight)}},
    {5, kBottom, {S(Act::kStepP, kTop), S(Act::kStepR, kLeft), D(Act::kLinesCorner), S(Act::kStepR, kRight)}},
    {6, kBottom, {D(Act::kLinesCorner), S(Act::kStepR, kLeft), S(Act::kStepP, kTop), S(Act::kStepP, kBottom)}},
    {8, 0, {S(Act::kStepA, kLeft), S(Act::kStepB, kRight), S(Act::kStepA, kRight), S(Act::kStepB, kLeft)}},
    {9, kTop, {S(Act::kStepR, kLeft), S(Act::kStepP, kBottom), S(Act::kStepR, kRight), D(Act::kLinesCorner)}},
    {10, kTop, {S(Act::kStepR, kLeft), D(Act::kLinesCorner), S(Act::kStepP, kTop), S(Act::kStepP, kBottom)}},
    {12, kTop, {S(Act::kStepR, kLeft), D(Act::kLinesMidY), S(Act::kStepR, kRight), D(Act::kLinesMidY)}},
};

bool isSide(int32_t side) { return side == kLeft || side == kRight || side == kBottom || side == kTop; }

const Row* rowFor(int32_t c) {
  for (const Row& r : kRows) {
    if (r.c == c) return &r;
  }
  return nullptr;
}

// The table's stepping never needs more than four stubs; the bound only
// keeps a route finite whatever the ends hold.
constexpr int32_t kMostSteps = 8;

WireEnd step(int32_t stub, WireEnd end, int32_t newSide, WireSink& sink) {
  // The two ends can step in turn, so the sink may still stand at the other end; each stub
  // therefore sets its own start.
  sink.MoveTo(end.x, end.y);
  const WireEnd moved = moveAlongSide(end, stub);
  sink.LineTo(moved.x, moved.y);
  return WireEnd{newSide, moved.x, moved.y};
}

void lines(WireSink& sink, WireEnd from, std::initializer_list<WireEnd> through) {
  sink.MoveTo(from.x, from.y);
  for (const WireEnd& p : through) sink.LineTo(p.x, p.y);
}

}  // namespace

WireEnd moveAlongSide(WireEnd end, int32_t distance) {
  switch (end.side) {
    case kLeft: end.x -= distance; break;
    case kRight: end.x += distance; break;
    case kBottom: end.y += distance; break;
    case kTop: end.y -= distance; break;
    default: break;
  }
  return end;
}

int32_t routeWire(int32_t stub, WireEnd a, WireEnd b, WireSink& sink) {
  for (int32_t steps = 0; steps <= kMostSteps; ++steps) {
    // Both sides are checked before the OR because a bad value can still form a known code: 0 with
    // 1 gives 1, the row of two left ends. Each pair of valid sides has a row and steps lead only
    // to valid sides, so this exit is taken in the first round, before the sink has received
    // anything.
    const Row* row = isSide(a.side) && isSide(b.side) ? rowFor(a.side | b.side) : nullptr;
    if (row == nullptr) return -1;
    const bool rIsA = row->rSide == 0 || a.side == row->rSide;
    const WireEnd& r = rIsA ? a : b;
    const WireEnd& p = rIsA ? b : a;
    // Equal coordinates count as not right and not above, so ends that line up still get one
    // definite quadrant.
    const int32_t q = 2 * (p.x > r.x ? 1 : 0) + (p.y < r.y ? 1 : 0);
    // With stub 10, a right-facing at (100,50) and b left-facing at (40,80): row 3, q 0 steps a to
    // (110,50) facing bottom; row 5, q 0 steps b to (30,80) facing top; row 12, q 3 draws (30,80),
    // (30,65), (110,65), (110,50) and returns 2.
    const Move m = row->q[q];
    const int32_t midX = (a.x + b.x) / 2;
    const int32_t midY = (a.y + b.y) / 2;
    switch (m.act) {
      case Act::kLinesMidX:
        lines(sink, r, {WireEnd{0, midX, r.y}, WireEnd{0, midX, p.y}, p});
        return steps;
      case Act::kLinesCorner:
        lines(sink, r, {WireEnd{0, r.x, p.y}, p});
        return steps;
      case Act::kLinesMidY:
        lines(sink, r, {WireEnd{0, r.x, midY}, WireEnd{0, p.x, midY}, p});
        return steps;
      case Act::kNone:
        return -1;
      default:
        break;
    }
    // The stepped end goes first into the next round.
    const bool stepA = m.act == Act::kStepA || (m.act == Act::kStepR && rIsA) || (m.act == Act::kStepP && !rIsA);
    // Copied before a is overwritten: when b steps, the old a has to survive as the new b.
    const WireEnd other = stepA ? b : a;
    a = step(stub, stepA ? a : b, m.side, sink);
    b = other;
  }
  return -1;
}

int32_t routeOffset(int32_t stub, WireEnd a, WireEnd b, uint32_t kind) {
  const int32_t c = a.side | b.side;
  const int32_t midX = (a.x + b.x) / 2;
  if (kind == kPlaceStub) return b.x - a.x;
  if (kind == kPlaceFirstRun) {
    // R is the right-facing end (the first end when both are).
    const WireEnd& r = (a.side == kRight) ? a : b;
    const WireEnd& p = (a.side == kRight) ? b : a;
    const bool pRight = p.x > r.x;
    switch (c) {
      // Both ends right-facing, a at x 100, b at x 200, stub 10: b first steps out to 210, so the
      // run from a is 110 long.
      case kRight: return pRight ? b.x + stub - a.x : stub;
      case kRight | kLeft: return pRight ? midX - a.x : stub;
      case kRight | kBottom:
      case kRight | kTop: return pRight ? b.x - a.x : stub;
      default: return 0;
    }
  }
  // R is the left-facing end (the second end when both are).
  const WireEnd& r = (b.side == kLeft) ? b : a;
  const WireEnd& p = (b.side == kLeft) ? a : b;
  const bool pRight = p.x > r.x;
  switch (c) {
    case kLeft: return pRight ? stub : b.x - a.x + stub;
    case kRight | kLeft: return pRight ? stub : b.x - midX;
    case kLeft | kBottom:
    case kLeft | kTop: return pRight ? stub : b.x - a.x;
    default: return 0;
  }
}

namespace {

// Corners may come in either order, since a run offset can be negative; points on the border count
// as inside.
bool inBox(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t px, int32_t py) {
  return px >= std::min(x0, x1) && px <= std::max(x0, x1) && py >= std::min(y0, y1) && py <= std::max(y0, y1);
}

}  // namespace

int32_t routeHitTest(int32_t stub, int32_t lineWidth, WireEnd a, WireEnd b, int32_t px, int32_t py) {
  const int32_t half = lineWidth / 2;
  if (a.side == kRight) {
    const int32_t top = a.y - half;
    if (inBox(a.x, a.x + routeOffset(stub, a, b, kPlaceFirstRun), top, top + lineWidth, px, py)) return 2;
  }
  if (b.side == kLeft) {
    const int32_t top = b.y - half;
    if (inBox(b.x - routeOffset(stub, a, b, kPlaceLastRun), b.x, top, top + lineWidth, px, py)) return 3;
  }
  return 0;
}

WireEnd wirePointAt(int32_t stub, WireEnd a, WireEnd b, uint32_t kind, double fraction) {
  const double d = static_cast<double>(routeOffset(stub, a, b, kind)) * fraction;
  // Stored fractions come from the project file: keep the product in range.
  const int32_t along = (d > -1e9 && d < 1e9) ? static_cast<int32_t>(d) : 0;
  if (kind == kPlaceLastRun) return WireEnd{b.side, b.x - along, b.y};
  return WireEnd{a.side, a.x + along, a.y};
}

// Inverse of wirePointAt up to truncation. With a right-facing at x 100 and b left-facing at x
// 200, both runs are 50 long: x 125 gives 0.5 for kind 2, x 175 gives 0.5 for kind 3. The result
// is not clamped to 0..1.
double wireFractionAt(int32_t stub, WireEnd a, WireEnd b, uint32_t kind, int32_t x) {
  const int32_t run = routeOffset(stub, a, b, kind);
  if (run == 0) return 0.0;
  const int64_t from = kind == kPlaceLastRun ? int64_t{b.x} - x : int64_t{x} - a.x;
  return static_cast<double>(from) / run;
}
