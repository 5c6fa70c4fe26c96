// The live items of the page-item kinds: one row per kind that has a live
// item in the viewer (pictures and unknown kinds have none).
#pragma once

#include <cstdint>

#include "QVAPPS/live/lists/viewerpageitem.h"

class PageItemDef;

// What a live item is made with: the viewer's data manager (null: point
// items are left out), drawing tools, update-flag word, the cord level
// every point of the page shares, and the viewer that follows links.
struct LiveItemContext {
  PointItemDataMgr* data;
  SizedDrawingTools* tools;
  int32_t* flags;
  int32_t pointLevel;
  PageItemLinkParent* linkParent;
};

// A new live item the caller owns (null when none was made); a point item
// also joins the point list, a trend chart the history list.
struct LiveItemMade {
  ViewerPageItem* item = nullptr;
  ViewerPageItemPoint* point = nullptr;
  ViewerPageItemHist* hist = nullptr;
};

struct LiveItemKind {
  int32_t kind;
  LiveItemMade (*make)(const LiveItemContext& context, PageItemDef* def);
};

// The row of a kind; null for a kind without a live item.
const LiveItemKind* liveItemKind(int32_t kind);
