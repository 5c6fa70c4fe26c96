// The live item kind table.
#include "QVAPPS/live/page_itemkinds.h"

#include "model/pageitemdef.h"

namespace {

using PointMaker = ViewerPageItemPoint* (*)(PointItemDataMgr*, PointItemDef*, SizedDrawingTools*, int32_t*, int32_t);

// The maker is a template argument, so each instantiation fits the two-argument make pointer of a
// table row.
template <PointMaker maker>
LiveItemMade livePointItem(const LiveItemContext& c, PageItemDef* def) {
  LiveItemMade m;
  if (c.data == nullptr) return m;
  m.point = maker(c.data, static_cast<PointItemDef*>(def), c.tools, c.flags, c.pointLevel);
  // The same object as m.point, seen through its base, so the owner deletes it once; a null point
  // gives a null item.
  m.item = m.point;
  return m;
}

LiveItemMade liveTextItem(const LiveItemContext& c, PageItemDef* def) {
  LiveItemMade m;
  m.item = makeViewerPageItemText(static_cast<TextItemDef*>(def), c.tools, c.flags);
  return m;
}

LiveItemMade liveLinkItem(const LiveItemContext& c, PageItemDef* def) {
  LiveItemMade m;
  m.item = makeViewerPageItemLink(c.linkParent, static_cast<LinkItemDef*>(def), c.tools, c.flags);
  return m;
}

LiveItemMade liveGraphItem(const LiveItemContext& c, PageItemDef* def) {
  LiveItemMade m;
  m.hist = makeViewerPageItemHist(static_cast<GraphItemDef*>(def), c.tools, c.flags, c.pointLevel);
  m.item = m.hist;
  return m;
}

// Each row must pair a kind with the maker for that kind's definition class: the makers downcast
// with static_cast and check nothing. The three text kinds share one maker.
constexpr LiveItemKind kLiveItemKinds[] = {
    {PIK_BARGRAPH, livePointItem<makeViewerPageItemBargraph>},
    {PIK_LED, livePointItem<makeViewerPageItemLed>},
    {PIK_TEXT, liveTextItem},
    {PIK_TEXT + 1, liveTextItem},
    {PIK_TEXT + 2, liveTextItem},
    {PIK_LINK, liveLinkItem},
    {PIK_NUMERIC, livePointItem<makeViewerPageItemNumeric>},
    {PIK_GRAPH, liveGraphItem},
};

}  // namespace

// The result points into the static table, so it stays valid and is not the caller's to delete.
const LiveItemKind* liveItemKind(int32_t kind) {
  for (const LiveItemKind& row : kLiveItemKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}
