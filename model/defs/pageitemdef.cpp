// Page item definitions: records, renames and copies.
#include "model/pageitemdef.h"

#include <cstring>
#include <new>

#include "model/blkparm.h"
#include "model/fncblkdef.h"
#include "model/pageitemkinds.h"
#include "model/project/recordpeek.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/timeutil.h"

namespace {

// Ten minutes, used for a new graph and for a stored one that has no window.
constexpr int32_t kNewGraphSpanSeconds = 600;
// Graph records before this version carry no time window.
constexpr int32_t kGraphWindowVersion = 101;

// A cord below a renamed node follows it: the part of the path down to the
// node's level comes from the new cord, the rest stays. Only cords deeper
// than the node move; a cord equal to the node is the caller's to handle.
bool followRename(DefCord& cord, const DefCord& from, const DefCord& to) {
  // The levels grow with depth, and a cord at the node's own level or above it is left alone. A
  // comm rename applied to a block cord replaces the controller and comm parts and keeps the
  // device and block parts.
  if (from.level < kCordController || from.level >= cord.level) return false;
  // Cutting the cord back to the node's level compares just the shared part of the path, so cords
  // under other nodes do not match.
  if (!DefCord::withLevel(cord, from.level).equals(from)) return false;
  // The controller part is copied at every level, so the new cord must hold the full path down to
  // the renamed node, not just the part that changed.
  std::memcpy(cord.controllerName, to.controllerName, sizeof cord.controllerName);
  std::memcpy(cord.controllerStamp, to.controllerStamp, sizeof cord.controllerStamp);
  if (from.level >= kCordComm) {
    std::memcpy(cord.commName, to.commName, sizeof cord.commName);
    std::memcpy(cord.commStamp, to.commStamp, sizeof cord.commStamp);
  }
  if (from.level >= kCordDevice) {
    cord.deviceAddress = to.deviceAddress;
    std::memcpy(cord.deviceStamp, to.deviceStamp, sizeof cord.deviceStamp);
  }
  return true;
}

}  // namespace

const char* pageItemKindName(int32_t kind) {
  const PageItemKindRow* row = pageItemKindRow(kind);
  return row != nullptr ? row->name : "";
}

// Base.

PageItemDef::PageItemDef(PageItemDefParent* p, int32_t x0, int32_t y0, int32_t w, int32_t h)
    : page(p), x(x0), y(y0), width(w), height(h) {}

// Reads the first of an item's two records. It runs before the body of a derived constructor,
// which leaves the parent reader at the second record for that body to open.
PageItemDef::PageItemDef(PageItemDefParent* p, pStreamR& reader) : page(p) {
  pStreamR r(reader);
  r.ReadInt(x);
  r.ReadInt(y);
  r.ReadInt(width);
  r.ReadInt(height);
}

// Does nothing by default, for items that hold no cord; point items and graphs override it.
void PageItemDef::renameCord(DefCord, DefCord) {}

// Writes the first of the two records. Each save calls it before opening its own record, since
// loading expects that order and PageDef checks for this tag.
void PageItemDef::saveBase(pStreamW& parent) {
  pStreamWChild w(parent, kPageItemTag, kPageItemVersion);
  w.PutInt(x);
  w.PutInt(y);
  w.PutInt(width);
  w.PutInt(height);
}

// Point items.

PointItemDef::PointItemDef(PageItemDefParent* p, int32_t x0, int32_t y0, int32_t w, int32_t h, FncBlkDef* block,
                           uint8_t ro)
    : PageItemDef(p, x0, y0, w, h), readOnly(ro) {
  // The item keeps the block's cord, not a pointer to the block. Without a block the cord stays as
  // it was constructed.
  if (block != nullptr) block->getCord(cord);
}

PointItemDef::PointItemDef(PageItemDefParent* p, pStreamR& reader) : PageItemDef(p, reader) {
  pStreamR r(reader);
  cord = DefCord::load(r);
  r.ReadChar(readOnly);
}

void PointItemDef::save(pStreamW& parent) {
  saveBase(parent);
  pStreamWChild w(parent, kPointItemTag, kPageItemVersion);
  cord.save(w);
  w.PutByte(readOnly);
}

void PointItemDef::renameCord(DefCord from, DefCord to) {
  // An equal cord is replaced whole just for renames at block level or deeper. Other renames go to
  // followRename, which changes only cords deeper than the renamed node.
  if (from.level >= kCordBlock && cord.equals(from))
    cord = to;
  else
    followRename(cord, from, to);
}

// A null block disconnects the item. The page is notified in both cases, after the cord has its
// new value.
void PointItemDef::setCord(FncBlkDef* block) {
  if (block != nullptr)
    block->getCord(cord);
  else
    cord.clear();
  if (page != nullptr) page->itemChanged();
}

// The block is looked up through the page on each call and not kept. The result is null for an
// item without a page or a page without a parent.
FncBlkDef* blockOfPointItem(PointItemDef* item) {
  if (item == nullptr || item->page == nullptr) return nullptr;
  return item->page->blockOfCord(item->cord);
}

// History graph.

GraphItemDef::GraphItemDef(PageItemDefParent* p, int32_t x0, int32_t y0, int32_t w, int32_t h)
    : PageItemDef(p, x0, y0, w, h) {
  // The window is set from the current UTC time, so two graphs created at different moments start
  // with different windows.
  timeWindow.Set(1, getUtcFileTime(), kNewGraphSpanSeconds);
}

GraphItemDef::GraphItemDef(PageItemDefParent* p, pStreamR& reader) : PageItemDef(p, reader) {
  pStreamR r(reader);
  uint32_t n = 0;
  r.ReadUInt(n);
  // Each point is a record 3004: a count beyond the stored points stops there.
  for (uint32_t i = 0; i < n && nextChildTag(r) == kDefCordTag; ++i) cords.push_back(DefCord::load(r));
  // The version is that of the graph's own record, not of the page. Since save always writes a
  // window, kPageItemVersion must not fall below kGraphWindowVersion, or the stored window would
  // be ignored on loading.
  if (r.Version() < kGraphWindowVersion)
    timeWindow.Set(1, getUtcFileTime(), kNewGraphSpanSeconds);
  else
    timeWindow = HistTimeWindow::Read(r);
}

void GraphItemDef::save(pStreamW& parent) {
  saveBase(parent);
  pStreamWChild w(parent, kGraphItemTag, kPageItemVersion);
  // The count goes first because the reader uses it to limit its loop over the cords.
  w.PutUInt(static_cast<uint32_t>(cords.size()));
  for (const DefCord& c : cords) c.save(w);
  timeWindow.Write(w);
}

void GraphItemDef::renameCord(DefCord from, DefCord to) {
  for (DefCord& c : cords) {
    // Unlike a point item, a graph replaces an equal cord at any level. Each cord is handled once,
    // so a replaced one is not passed on to followRename.
    if (c.equals(from))
      c = to;
    else
      followRename(c, from, to);
  }
}

// Text.

TextItemDef::TextItemDef(PageItemDefParent* p, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t s,
                         const char* t)
    : PageItemDef(p, x0, y0, w, h), style(s) {
  setFixedText(text, t, kPageItemTextSize);
}

TextItemDef::TextItemDef(PageItemDefParent* p, pStreamR& reader) : PageItemDef(p, reader) {
  pStreamR r(reader);
  r.ReadInt(style);
  readFixedText(r, text, kPageItemTextSize);
}

void TextItemDef::save(pStreamW& parent) {
  saveBase(parent);
  pStreamWChild w(parent, kTextItemTag, kPageItemVersion);
  w.PutInt(style);
  w.Write(text, kPageItemTextSize);
}

// Link.

LinkItemDef::LinkItemDef(PageItemDefParent* p, int32_t x0, int32_t y0, int32_t w, int32_t h, const char* l,
                         const char* target)
    : PageItemDef(p, x0, y0, w, h) {
  setFixedText(label, l, kPageItemTextSize);
  setFixedText(targetPage, target, kPageItemTextSize);
}

LinkItemDef::LinkItemDef(PageItemDefParent* p, pStreamR& reader) : PageItemDef(p, reader) {
  pStreamR r(reader);
  readFixedText(r, label, kPageItemTextSize);
  readFixedText(r, targetPage, kPageItemTextSize);
}

void LinkItemDef::save(pStreamW& parent) {
  saveBase(parent);
  pStreamWChild w(parent, kLinkItemTag, kPageItemVersion);
  w.Write(label, kPageItemTextSize);
  w.Write(targetPage, kPageItemTextSize);
}

// Picture.

ImageItemDef::ImageItemDef(PageItemDefParent* p, int32_t x0, int32_t y0, int32_t w, int32_t h, const char* name)
    : PageItemDef(p, x0, y0, w, h) {
  setFixedText(imageName, name, kPageItemTextSize);
}

// Pictures are written as two records like the other items, which lets the page reader pass over
// them although their kind has no loader.
void ImageItemDef::save(pStreamW& parent) {
  saveBase(parent);
  pStreamWChild w(parent, kImageItemTag, kPageItemVersion);
  w.Write(imageName, kPageItemTextSize);
}

// Copies and the reader by kind: the kind table's.

PageItemDef* copyPageItemDef(PageItemDef* item) {
  // Null comes back for a null item, an unknown kind, a kind without a copier or a failed
  // allocation. The caller owns the copy and must point it to its new page, as PageDef does.
  if (item == nullptr) return nullptr;
  const PageItemKindRow* row = pageItemKindRow(item->itemKind());
  return row != nullptr && row->copy != nullptr ? row->copy(item) : nullptr;
}

// When this returns null no constructor has run, so the reader has not moved and the caller must
// pass over the item's two records itself.
PageItemDef* loadPageItemDef(int32_t kind, PageItemDefParent* page, pStreamR& reader) {
  const PageItemKindRow* row = pageItemKindRow(kind);
  return row != nullptr && row->load != nullptr ? row->load(kind, page, reader) : nullptr;
}
