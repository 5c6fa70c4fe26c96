// The face that stands in for a named face, and the cell-height rule.
#pragma once

#include <string>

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
