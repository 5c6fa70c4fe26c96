// The page editor's page-item kinds: for each kind its placement cursor,
// the item a placement makes, its graphic item in the editor and its
// property dialog.
#pragma once

#include <cstdint>
#include <memory>

class Form;
class GrItem;
class GrItemFmt;
class GrItemParent;
class PageDef;
class PageItemDef;
class SizedDrawingTools;

// What an editor's graphic item is made with. The point items' formatter is
// kept in fmt (the graphic item reads it).
struct PageItemDrawing {
  SizedDrawingTools* tools;
  GrItemParent* parent;
  std::unique_ptr<GrItemFmt>* fmt;
};

struct PageItemTool {
  int32_t kind;
  int cursor;  // the placement cursor
  // The new item placed at page coordinates (x, y); null: the kind is not placed.
  PageItemDef* (*place)(PageDef* page, int32_t kind, int32_t x, int32_t y);
  // A new graphic item showing the definition, or null.
  GrItem* (*draw)(const PageItemDrawing& drawing, PageItemDef* def, int32_t kind);
  // The property dialog over owner; null: the kind has none.
  void (*edit)(Form* owner, PageDef* page, PageItemDef* def);
};

// The row of a kind; null for a number that is no kind.
const PageItemTool* pageItemTool(int32_t kind);
