// The page items bound to no point value: text (kind 7 + its style), the
// chart placeholder of the page editor (12), the arrow (14) and the tool tip
// the viewer shows over the item under the pointer (13). None notifies an
// owner. Each returns a new item the caller owns, or null when memory runs out.
#pragma once

#include "Graphics/gritem.h"

// runtime: true in the viewer (no frame), false in the page editor.
GrItem* createGrItemText(SizedDrawingTools* tools, const char* face, int colorIndex, const char* text, int style,
                         bool runtime);
GrItem* createGrItemGraph(SizedDrawingTools* tools, int wantedWidth, int wantedHeight);
GrItem* createGrItemArrow(SizedDrawingTools* tools, const char* label, bool atTip, int direction, int style,
                          bool headOnly);
GrItem* createGrItemQVToolTip(SizedDrawingTools* tools, const char* text);
