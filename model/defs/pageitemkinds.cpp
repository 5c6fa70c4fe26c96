// The page-item kind table of the model.
#include "model/pageitemkinds.h"

#include <new>

#include "model/pageitemdef.h"

namespace {

// The row already fixes the class, so the kind is ignored. The class must have a constructor that
// takes a page and a reader.
template <class T>
PageItemDef* loadPageItemAs(int32_t, PageItemDefParent* page, pStreamR& reader) {
  return new (std::nothrow) T(page, reader);
}

// A stored style of 0 to 2 is kept; any other is replaced by the distance of the kind from
// PIK_TEXT. A stored 7 under kind PIK_TEXT + 1 becomes style 1.
PageItemDef* loadTextItem(int32_t kind, PageItemDefParent* page, pStreamR& reader) {
  auto* text = new (std::nothrow) TextItemDef(page, reader);
  // The page's kind decides a style that the item's record does not hold.
  if (text != nullptr && (text->style < 0 || text->style > 2)) text->style = kind - PIK_TEXT;
  return text;
}

// A copy of an item of class T; null when the item is not one.
template <class T>
PageItemDef* copyPageItemAs(PageItemDef* item) {
  // The cast checks the real class, so an item whose kind and class disagree gives null instead of
  // a wrong copy.
  auto* typed = dynamic_cast<T*>(item);
  return typed != nullptr ? new (std::nothrow) T(*typed) : nullptr;
}

PointItemDef* pointOfPageItem(PageItemDef* item) { return dynamic_cast<PointItemDef*>(item); }
// Fills the column for kinds without a point, so that pointItemOf can call it without a null
// check. noPageItemCords does the same for pageItemCords.
PointItemDef* noPointOfPageItem(PageItemDef*) { return nullptr; }

void pointItemCords(PageItemDef* item, std::vector<DefCord>& out) {
  if (PointItemDef* p = pointOfPageItem(item)) out.push_back(p->cord);
}
// Appends to the list without clearing it, keeping the order of the graph's cords.
void graphItemCords(PageItemDef* item, std::vector<DefCord>& out) {
  if (auto* g = dynamic_cast<GraphItemDef*>(item)) out.insert(out.end(), g->cords.begin(), g->cords.end());
}
void noPageItemCords(PageItemDef*, std::vector<DefCord>&) {}

// One row per kind, since the lookup returns the first match. A null loader or copier is allowed
// and checked by the callers, but the last two functions must always be set. The flag marks a
// digital display, which here is the LED alone.
constexpr PageItemKindRow kPageItemKinds[] = {
    {PIK_BARGRAPH, "BARGRAPH", false, loadPageItemAs<BarGraphItemDef>, copyPageItemAs<BarGraphItemDef>, pointOfPageItem,
     pointItemCords},
    {PIK_LED, "LED", true, loadPageItemAs<LEDItemDef>, copyPageItemAs<LEDItemDef>, pointOfPageItem, pointItemCords},
    // Pictures are neither read nor copied.
    {PIK_IMAGE, "IMAGE", false, nullptr, nullptr, noPointOfPageItem, noPageItemCords},
    {PIK_TEXT, "TEXT", false, loadTextItem, copyPageItemAs<TextItemDef>, noPointOfPageItem, noPageItemCords},
    {PIK_TEXT + 1, "TEXT", false, loadTextItem, copyPageItemAs<TextItemDef>, noPointOfPageItem, noPageItemCords},
    {PIK_TEXT + 2, "TEXT", false, loadTextItem, copyPageItemAs<TextItemDef>, noPointOfPageItem, noPageItemCords},
    {PIK_LINK, "LINK", false, loadPageItemAs<LinkItemDef>, copyPageItemAs<LinkItemDef>, noPointOfPageItem,
     noPageItemCords},
    {PIK_NUMERIC, "NUMERIC", false, loadPageItemAs<NumericItemDef>, copyPageItemAs<NumericItemDef>, pointOfPageItem,
     pointItemCords},
    {PIK_GRAPH, "GRAPH", false, loadPageItemAs<GraphItemDef>, copyPageItemAs<GraphItemDef>, noPointOfPageItem,
     graphItemCords},
};

}  // namespace

// The row lives in a constant table, so the pointer stays valid for the whole run. An unknown kind
// gives null, which callers must check.
const PageItemKindRow* pageItemKindRow(int32_t kind) {
  for (const PageItemKindRow& row : kPageItemKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// Returns the same object seen as a point item, not a copy, so the caller gains no ownership.
PointItemDef* pointItemOf(PageItemDef* item) {
  const PageItemKindRow* row = item != nullptr ? pageItemKindRow(item->itemKind()) : nullptr;
  return row != nullptr ? row->point(item) : nullptr;
}

// The cords are copies: changing them leaves the item as it is. Null items, unknown kinds and
// kinds without cords give an empty list.
std::vector<DefCord> pageItemCords(PageItemDef* item) {
  std::vector<DefCord> out;
  const PageItemKindRow* row = item != nullptr ? pageItemKindRow(item->itemKind()) : nullptr;
  if (row != nullptr) row->cords(item, out);
  return out;
}

bool pageItemShowsDigital(int32_t kind) {
  const PageItemKindRow* row = pageItemKindRow(kind);
  return row != nullptr && row->digital;
}
