// The page items bound to one point value: bar graph (kind 1), QV bar
// graph (2) and its small form (3), LED (4), small LED (5), page link (10)
// and numeric field (11). Each returns a new item the caller owns, or null
// when the item or its widget cannot be made. The formatter and the owner
// are not owned: the owner keeps the formatter alive longer than the item.
#pragma once

#include "Graphics/gritem.h"
#include "Graphics/itemfmt/gritemfmt.h"

GrPointItem* createGrItemBarGraph(SizedDrawingTools* tools, const char* label, GrItemFmt* fmt, int id,
                                  GrItemParent* owner);
GrPointItem* createGrItemQVBarGraph(SizedDrawingTools* tools, GrItemFmt* fmt, int id, GrItemParent* owner);
GrPointItem* createGrItemQVBarGraphSmall(SizedDrawingTools* tools, GrItemFmt* fmt, int id, GrItemParent* owner);
GrPointItem* createGrItemLed(SizedDrawingTools* tools, const char* label, GrItemFmt* fmt, int id, GrItemParent* owner);
GrPointItem* createGrItemLedSmall(SizedDrawingTools* tools, const char* label, GrItemFmt* fmt, int id,
                                  GrItemParent* owner);
GrPointItem* createGrItemLink(SizedDrawingTools* tools, const char* linkText, int id, GrItemParent* owner);
GrPointItem* createGrItemNumeric(SizedDrawingTools* tools, const char* label, GrItemFmt* fmt, int id,
                                 GrItemParent* owner);
