// The route of a wire between two pins and the two questions asked of it
// (how long the run is that a monitor sits on, and whether a point lies on
// the first or the last horizontal run), in plain pixel arithmetic so that
// the canvas, the printout and the monitors share one route without a
// drawing surface.
#pragma once

#include <cstdint>

// A wire end in image pixels (y grows downwards) with the side of the block
// its pin sits on (1 left, 2 right, 4 bottom, 8 top).
struct WireEnd {
  int32_t side = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// Receives the lines of a route: MoveTo sets the current position,
// LineTo draws from it to the point and moves it there.
class WireSink {
 public:
  virtual ~WireSink() = default;
  virtual void MoveTo(int32_t x, int32_t y) = 0;
  virtual void LineTo(int32_t x, int32_t y) = 0;
};

// Monitor placement kinds: on a stub, on the first horizontal run out of
// the source pin, on the last horizontal run into the target pin.
enum WirePlacement : uint32_t { kPlaceStub = 1, kPlaceFirstRun = 2, kPlaceLastRun = 3 };

// Draws the route from a to b with stubs of `stub` pixels: runs leave and
// enter every pin perpendicular to its side. Returns the stubs stepped
// before the final drawing, or -1 when the sides draw nothing.
int32_t routeWire(int32_t stub, WireEnd a, WireEnd b, WireSink& sink);

// The end moved by `distance` pixels in the direction of its side.
WireEnd moveAlongSide(WireEnd end, int32_t distance);

// Length in pixels of the run a monitor of `kind` sits on.
int32_t routeOffset(int32_t stub, WireEnd a, WireEnd b, uint32_t kind);

// 2 when (px, py) lies on the first horizontal run out of a right-facing
// a, 3 on the last one into a left-facing b, else 0; lineWidth is the
// height of the band a run takes.
int32_t routeHitTest(int32_t stub, int32_t lineWidth, WireEnd a, WireEnd b, int32_t px, int32_t py);

// The point of the wire where a monitor of `kind` sits at `fraction` of its
// run: kinds 1 and 2 measure from a, kind 3 back from b; the distance is
// truncated toward zero.
WireEnd wirePointAt(int32_t stub, WireEnd a, WireEnd b, uint32_t kind, double fraction);

// The fraction of the run that puts a monitor nearest to x; 0 for a run of
// no length.
double wireFractionAt(int32_t stub, WireEnd a, WireEnd b, uint32_t kind, int32_t x);
