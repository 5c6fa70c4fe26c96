// The callouts of a trend chart: a round marker on a curve point and, above
// or below it, a box with a pointer at the marker, a coloured title band and
// up to three more lines, optionally with a close box.
#pragma once

#include <string>

#include "Graphics/sizedtools.h"

class GrAnnotator {
 public:
  virtual ~GrAnnotator() = default;
  virtual int GetWidth() = 0;
  // The room a callout needs above or below its marker.
  virtual int GetHeight() = 0;
  // Placements 0..2 put the box above the anchor (pointer left, centred,
  // right), 3..5 below; any other draws the marker only. blue picks the
  // blue family (else red), strong its strong shade.
  virtual void Draw(GdiDC* dc, int ax, int ay, GdiBrush* markerBrush, int placement, bool blue, const char* text1,
                    const char* text2, const char* text3, const char* text4, bool strong, bool showClose) = 0;
  // Fills the box area with the brush; returns the box's top-left corner.
  virtual GdiPoint FillBox(GdiDC* dc, int ax, int ay, int placement, GdiBrush* brush) = 0;
  // Whether a point given relative to the box's top-left corner lies in the
  // close box (right and bottom edges outside).
  virtual bool HitClose(int boxLeft, int boxTop, int px, int py) = 0;
};

// factor scales the design sizes so callouts stay readable on every chart.
GrAnnotator* createGrAnnotator(SizedDrawingTools* tools, double factor);

// The sizes an annotator derives from its tools and factor.
struct CalloutSizes {
  int W, L1, L2, L3, BH, p, R, S, cw, c, c2, m;
};
CalloutSizes calloutSizes(SizedDrawingTools* tools, double factor);

// Where the box of a placement lands: its top-left corner and the pointer's
// tip; valid false for a placement outside 0..5.
struct CalloutBox {
  bool valid = false;
  int left = 0, top = 0, tipX = 0, tipY = 0;
};
CalloutBox calloutBox(const CalloutSizes& z, int placement, int ax, int ay);
