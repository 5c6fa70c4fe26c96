// Records 8000 to 8009 and 9001: the viewer definition written field by
// field and read back. Every count a reader meets stops when its enclosing
// record has no whole child record left, so a count that claims more than
// the record holds costs nothing.
#include <cstring>

#include "QVAPPS/webviewer/vviewerdef.h"
#include "QVAPPS/webviewer/vitemkinds.h"
#include "qvtoolslib/bytes.h"

namespace {

// A stored count is never trusted beyond the bytes behind it: the next
// child is read only when its header and the body it announces both fit in
// what is left, so a short remainder never becomes an empty page, item,
// server or point.
bool more(const pStreamR& record, int32_t done, int32_t count) {
  // The order of the tests matters: the header must fit before loadLE32 reads the body length at
  // its offset 8. With a count of 5 and two child records present, i = 2 finds no whole record and
  // the loop ends there.
  if (done >= count || record.Remaining() < kRecordHeaderSize || record.Cursor() == nullptr) return false;
  // The length is taken as signed and then widened, so a stored 0xFFFFFFFF becomes -1 and fails
  // the test below. If 20 bytes follow the header, a body of 20 passes and one of 21 does not.
  const int64_t body = static_cast<int32_t>(loadLE32(record.Cursor() + 8));
  return body >= 0 && body <= record.Remaining() - kRecordHeaderSize;
}

// The fields carry no names of their own, so their order here is the format: readPoint must take
// the same fields in the same sequence, and a new field belongs at the end of both.
void writePoint(pStreamW& parent, const vPointInfo& p) {
  pStreamWChild w(parent, kViewerPointTag, kViewerDefVersion);
  w.PutString(p.path.controller);
  w.PutString(p.path.comm);
  w.PutString(p.path.device);
  w.PutString(p.path.point);
  w.PutString(p.units);
  w.PutInt(p.decimals);
  w.PutFloat(p.low);
  w.PutFloat(p.high);
  w.PutByte(p.readOnly);
  w.PutString(p.description);
}

// Fields the record does not hold keep the default point's values.
vPointInfo readPoint(pStreamR& parent) {
  // p starts with its defaults and r is confined to the next child record of parent, so a shorter
  // record leaves the later fields as constructed.
  vPointInfo p;
  pStreamR r(parent);
  r.ReadString(p.path.controller, sizeof p.path.controller);
  r.ReadString(p.path.comm, sizeof p.path.comm);
  r.ReadString(p.path.device, sizeof p.path.device);
  r.ReadString(p.path.point, sizeof p.path.point);
  r.ReadString(p.units, sizeof p.units);
  r.ReadInt(p.decimals);
  r.ReadFloat(p.low);
  r.ReadFloat(p.high);
  r.ReadChar(p.readOnly);
  r.ReadString(p.description, sizeof p.description);
  return p;
}

// Two records are nested: the outer one carries the kind's tag, and the point record sits inside
// it. pointItem relies on this when it calls readPoint on the opened kind record.
void writePointKind(pStreamW& parent, int32_t tag, const vPointInfo& p) {
  pStreamWChild w(parent, tag, kViewerDefVersion);
  writePoint(w, p);
}

}  // namespace

// The kind records, a writer and a reader a kind (the kind table,
// vitemkinds.cpp, names them).

void writeBarRecord(pStreamW& parent, const vPageItemDef& item) {
  // The cast is unchecked here and in the other kind writers. It holds because writeKindRecord
  // picks the writer by item.kind, so the kind of an item must always agree with its class.
  writePointKind(parent, kViewerBarTag, static_cast<const vBarGraphItemDef&>(item).point);
}
void writeLedRecord(pStreamW& parent, const vPageItemDef& item) {
  writePointKind(parent, kViewerLedTag, static_cast<const vDigitalItemDef&>(item).point);
}
void writeNumericRecord(pStreamW& parent, const vPageItemDef& item) {
  writePointKind(parent, kViewerNumericTag, static_cast<const vNumercItemDef&>(item).point);
}
void writeTextRecord(pStreamW& parent, const vPageItemDef& item) {
  const auto& t = static_cast<const vTextItemDef&>(item);
  pStreamWChild w(parent, kViewerTextTag, kViewerDefVersion);
  w.PutString(t.text);
  w.PutInt(t.style);
}
void writeLinkRecord(pStreamW& parent, const vPageItemDef& item) {
  const auto& l = static_cast<const vLinkItemDef&>(item);
  pStreamWChild w(parent, kViewerLinkTag, kViewerDefVersion);
  w.PutString(l.label);
  w.PutString(l.target);
}
void writeGraphRecord(pStreamW& parent, const vPageItemDef& item) {
  const auto& g = static_cast<const vHistGraphItemDef&>(item);
  pStreamWChild w(parent, kViewerGraphTag, kViewerDefVersion);
  // The span comes first, then the count, then one point record for each; readGraphRecord depends
  // on this order.
  w.PutDouble(g.SpanSeconds());
  const int32_t n = g.PointCount();
  w.PutInt(n);
  for (int32_t i = 0; i < n; ++i) writePoint(w, g.PointAt(i));
}

namespace {

void writeKindRecord(pStreamW& parent, const vPageItemDef& item) {
  // An item whose kind has no row gets only its common record, and readItem later returns null for
  // it.
  const vItemKindRow* row = vItemKindOf(item.kind);
  if (row != nullptr) row->write(parent, item);  // no web form: never built, never read
}

void writeItem(pStreamW& parent, const vPageItemDef& item) {
  pStreamWChild outer(parent, kViewerItemTag, kViewerDefVersion);
  {
    // The common fields have a record of their own under the same tag as the enclosing item. The
    // inner block ends that record before the kind record starts, which makes the two siblings;
    // without the block the kind record would be nested in the common one.
    pStreamWChild common(outer, kViewerItemTag, kViewerDefVersion);
    common.PutInt(item.x);
    common.PutInt(item.y);
    common.PutInt(item.width);
    common.PutInt(item.height);
    common.PutInt(item.kind);
  }
  writeKindRecord(outer, item);
}

void writePage(pStreamW& parent, const vPageDef& page) {
  pStreamWChild w(parent, kViewerPageTag, kViewerDefVersion);
  w.PutString(page.Name());
  w.PutString(page.Title());
  w.PutDouble(page.Scale());
  const int32_t n = page.ItemCount();
  // The count covers every item, including one whose kind writes nothing. Such an item still takes
  // up one record, so count and records agree, but a page can come back with fewer items.
  w.PutInt(n);
  for (int32_t i = 0; i < n; ++i) writeItem(w, *page.ItemAt(i));
}

void writeServer(pStreamW& parent, const ViewerServerAddress& s) {
  pStreamWChild w(parent, kViewerServerTag, kViewerDefVersion);
  w.PutString(s.name);
  w.PutString(s.host);
  w.PutString(s.text2);
  w.PutInt(s.port);
  w.PutString(s.text3);
  w.PutByte(s.flag);
}

// The member pointer lets one template serve each class that has a single point. The new item
// belongs to the caller, and its position and kind are still unset until readItem fills them in.
template <class T>
T* pointItem(pStreamR& kindRecord, vPointInfo T::*field) {
  auto* item = new T;
  item->*field = readPoint(kindRecord);
  return item;
}

}  // namespace

vPageItemDef* readBarRecord(pStreamR& r) { return pointItem(r, &vBarGraphItemDef::point); }
vPageItemDef* readLedRecord(pStreamR& r) { return pointItem(r, &vDigitalItemDef::point); }
vPageItemDef* readNumericRecord(pStreamR& r) { return pointItem(r, &vNumercItemDef::point); }
vPageItemDef* readTextRecord(pStreamR& r) {
  auto* t = new vTextItemDef;
  r.ReadString(t->text, sizeof t->text);
  r.ReadInt(t->style);
  return t;
}
vPageItemDef* readLinkRecord(pStreamR& r) {
  auto* l = new vLinkItemDef;
  r.ReadString(l->label, sizeof l->label);
  r.ReadString(l->target, sizeof l->target);
  return l;
}
vPageItemDef* readGraphRecord(pStreamR& r) {
  auto* g = new vHistGraphItemDefREADERImpl;
  r.ReadDouble(g->spanSeconds);
  int32_t n = 0;
  r.ReadInt(n);
  // Bounding the loop by more() instead of n alone keeps a huge stored count from adding default
  // points to the graph.
  for (int32_t i = 0; more(r, i, n); ++i) g->points.push_back(readPoint(r));
  return g;
}

namespace {

// The kind record of an item into a new item of its class; null for a kind
// without a web form.
vPageItemDef* readKindRecord(int32_t kind, pStreamR& item) {
  // The kind record is opened inside the item, after the common record has been consumed, so this
  // must be called second.
  pStreamR r(item);
  const vItemKindRow* row = vItemKindOf(kind);
  return row != nullptr ? row->read(r) : nullptr;
}

vPageItemDef* readItem(pStreamR& page) {
  pStreamR item(page);
  // The slots are x, y, width, height and kind, in the order writeItem puts them. They start at
  // zero, so a field the record lacks reads as 0.
  int32_t common[5] = {};
  {
    pStreamR c(item);
    for (int32_t& v : common) c.ReadInt(v);
  }
  vPageItemDef* v = readKindRecord(common[4], item);
  if (v == nullptr) return nullptr;
  // The class is known only once the kind has been read, so the position is kept in the array
  // until the item exists.
  v->x = common[0];
  v->y = common[1];
  v->width = common[2];
  v->height = common[3];
  v->kind = common[4];
  return v;
}

ViewerServerAddress readServer(pStreamR& parent) {
  ViewerServerAddress s;
  pStreamR r(parent);
  r.ReadString(s.name, sizeof s.name);
  r.ReadString(s.host, sizeof s.host);
  r.ReadString(s.text2, sizeof s.text2);
  r.ReadInt(s.port);
  r.ReadString(s.text3, sizeof s.text3);
  r.ReadChar(s.flag);
  return s;
}

}  // namespace

// The caller takes ownership of the returned page; readBody puts it into a CountedPtr at once.
vPageDefImpl* readPageDef(pStreamR& parent) {
  auto* page = new vPageDefImpl;
  pStreamR r(parent);
  r.ReadString(page->name, sizeof page->name);
  r.ReadString(page->title, sizeof page->title);
  r.ReadDouble(page->scale);
  int32_t n = 0;
  r.ReadInt(n);
  for (int32_t i = 0; more(r, i, n); ++i) {
    vPageItemDef* item = readItem(r);
    // An item of a kind without a web form is left out, while i still advances because its record
    // has been used up.
    if (item != nullptr) page->items.emplace_back(item);
  }
  return page;
}

vViewerDefImpl::vViewerDefImpl(pStreamR& parent) {
  pStreamR r(parent);
  readBody(r);
}

void vViewerDefImpl::readBody(pStreamR& r) {
  r.ReadUInt(header_[0]);
  r.ReadUInt(header_[1]);
  int32_t n = 0;
  r.ReadInt(n);
  // Collecting by name sorts the pages and lets a later duplicate replace an earlier one: records
  // B, A, B give A and then the second B.
  std::map<std::string, CountedPtr<vPageDef>> byName;
  for (int32_t i = 0; more(r, i, n); ++i) {
    CountedPtr<vPageDef> page(readPageDef(r));
    byName[page->Name()] = page;
  }
  for (auto& [name, page] : byName) pages_.push_back(page);
  int32_t m = 0;
  r.ReadInt(m);
  for (int32_t i = 0; more(r, i, m); ++i) {
    ViewerServerAddress s = readServer(r);
    // Servers are keyed by name too, so the last of two records with the same name stays.
    servers_[s.name] = s;
  }
}

void writeViewerDef(pStreamW& parent, const vViewerDef& def) {
  pStreamWChild w(parent, kViewerDefTag, kViewerDefVersion);
  const uint32_t* header = def.GetHeader();
  w.PutUInt(header[0]);
  w.PutUInt(header[1]);
  CountedPtr<NameList> pages = def.GetPageNames();
  w.PutInt(pages->Count());
  // The count is written before the pages are looked up, so a name that yields no page still needs
  // a record. This empty page fills the place and keeps the server count where the reader expects
  // it.
  const vPageDefImpl none;
  for (int32_t i = 0; i < pages->Count(); ++i) {
    const vPageDef* page = def.GetPage(pages->Get(i));
    writePage(w, page != nullptr ? *page : none);
  }
  CountedPtr<NameList> servers = def.GetServerNames();
  w.PutInt(servers->Count());
  for (int32_t i = 0; i < servers->Count(); ++i) {
    const ViewerServerAddress* server = def.GetServer(servers->Get(i));
    // A name without a server is written with an empty host, which keeps both the name and the
    // announced count.
    writeServer(w, server != nullptr ? *server : makeViewerServerAddress(servers->Get(i), ""));
  }
}
