// The page-item kinds: the one table of what each kind number of a page's
// record is in the model - its name, its reader and copier, and the points
// it shows. Each library that handles page items keeps a table of its own
// keyed by these numbers (the live items, the page editor, the web viewer's
// records, its drawing); adding a kind means a row in each of them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/defcord.h"

class PageItemDef;
class PageItemDefParent;
class PointItemDef;
class pStreamR;

struct PageItemKindRow {
  int32_t kind;
  const char* name;  // the kind's name in texts ("BARGRAPH", "TEXT" ...)
  bool digital;      // shows its one point as on or off
  // The item read from the reader's next two child records; null when the
  // kind has no reader (the records are then left unread).
  PageItemDef* (*load)(int32_t kind, PageItemDefParent* page, pStreamR& reader);
  // An independent copy, or null when the item is not of the kind's class
  // or the kind is not copied.
  PageItemDef* (*copy)(PageItemDef* item);
  // The item as the point item it is, or null for kinds without one point
  // (and for an item that is not of the kind's class).
  PointItemDef* (*point)(PageItemDef* item);
  // Appends the cords of the points the item shows.
  void (*cords)(PageItemDef* item, std::vector<DefCord>& out);
};

// The row of a kind; null for a number that is no kind.
const PageItemKindRow* pageItemKindRow(int32_t kind);

// By the item's own kind: the point item it is (null for other kinds and
// null items), and the cords of the points it shows (none for null).
PointItemDef* pointItemOf(PageItemDef* item);
std::vector<DefCord> pageItemCords(PageItemDef* item);
// Whether items of the kind show their one point as on or off.
bool pageItemShowsDigital(int32_t kind);
