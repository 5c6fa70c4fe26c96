// The face that stands in for a named face, and the cell-height rule.
#pragma once

#include <QGlyphRun>
#include <QList>
#include <string>

// A text's glyphs as one line lays them out, and that line's ascent: drawn
// at (x, baseline - ascent) they fall where drawing the text at (x,
// baseline) puts them.
struct GdiShapedText {
  QList<QGlyphRun> runs;
  qreal ascent = 0;
};

struct GdiFaceMap {
  std::string family;
  bool bold = false;
};
// "Arial", "Small Fonts" and unknown faces: DejaVu Sans; "Arial Black": its
// bold; "Times New Roman": DejaVu Serif. Weight 600 and above is bold.
GdiFaceMap gdiFaceFor(const std::string& face, int weight);
// The pixel size whose ascent + descent is nearest to a positive GDI height,
// given ascent + descent of the face at 100 pixels; a negative height is the
// pixel size itself.
int gdiPixelSizeForCell(double cellAt100Px, int height);
