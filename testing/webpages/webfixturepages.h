// Web viewer definitions made item by item for the web page compiler's
// tests and benchmark: pages of bar graphs, LEDs, numerics, texts, links
// and history graphs with points of known formats.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "QVAPPS/webviewer/vviewerdef.h"

namespace webfixture {

// Cuts the text to size - 1 characters. strncpy writes no terminator when the text fills the room,
// so the last byte is set by hand; size must be at least 1.
inline void copyText(char* to, size_t size, const char* from) {
  std::strncpy(to, from, size - 1);
  to[size - 1] = '\0';
}

// Defaults make a complete read-only point, so a test sets just the fields it is about. The texts
// are borrowed pointers and must live at least until pointInfo has run.
struct Point {
  const char* block = "Temp";
  const char* units = "C";
  int32_t decimals = 1;
  float low = 0.0f;
  float high = 100.0f;
  uint8_t readOnly = 1;
  const char* description = "";
  const char* controller = "Plant";
  const char* comm = "line1";
  int32_t address = 3;
};

// Units and description are cut to the size of their fields in vPointInfo.
inline vPointInfo pointInfo(const Point& p) {
  vPointInfo v;
  v.path.SetIndexed(p.controller, p.comm, p.address, p.block);
  copyText(v.units, sizeof v.units, p.units);
  v.decimals = p.decimals;
  v.low = p.low;
  v.high = p.high;
  v.readOnly = p.readOnly;
  copyText(v.description, sizeof v.description, p.description);
  return v;
}

// Returns the item's own type rather than a base, so that add and the callers can go on to set the
// fields of that type.
template <class T>
T* placed(T* item, int32_t kind, int32_t x, int32_t y, int32_t width = 100, int32_t height = 60) {
  item->kind = kind;
  item->x = x;
  item->y = y;
  item->width = width;
  item->height = height;
  return item;
}

// Each maker creates an item, places it, hands it to items and returns a reference, through which
// a test can change further fields. The item is allocated on its own, so the reference outlives
// later additions to the page.
class Page : public vPageDefImpl {
 public:
  Page(const char* pageName, const char* pageTitle, double pageScale = 1.0) {
    copyText(name, sizeof name, pageName);
    copyText(title, sizeof title, pageTitle);
    scale = pageScale;
  }
  // Pass an item made with new and do not delete it afterwards: items takes it over.
  template <class T>
  T& add(T* item) {
    items.emplace_back(item);
    return *item;
  }
  // Positions in thousandths of page units, as the definitions keep them.
  vBarGraphItemDef& bar(int32_t x, int32_t y, const Point& p) {
    auto& b = add(placed(new vBarGraphItemDef, kVItemBar, x, y));
    b.point = pointInfo(p);
    return b;
  }
  vDigitalItemDef& led(int32_t x, int32_t y, const Point& p) {
    auto& l = add(placed(new vDigitalItemDef, kVItemLed, x, y));
    l.point = pointInfo(p);
    return l;
  }
  vNumercItemDef& numeric(int32_t x, int32_t y, const Point& p) {
    auto& n = add(placed(new vNumercItemDef, kVItemNumeric, x, y));
    n.point = pointInfo(p);
    return n;
  }
  // The style is kept twice, in the item's kind (kVItemText0 + style) and in its style field, so a
  // test that changes one afterwards must change the other.
  vTextItemDef& text(int32_t x, int32_t y, const char* t, int32_t style = 0) {
    auto& i = add(placed(new vTextItemDef, kVItemText0 + style, x, y));
    copyText(i.text, sizeof i.text, t);
    i.style = style;
    return i;
  }
  vLinkItemDef& link(int32_t x, int32_t y, const char* label, const char* target) {
    auto& l = add(placed(new vLinkItemDef, kVItemLink, x, y));
    copyText(l.label, sizeof l.label, label);
    copyText(l.target, sizeof l.target, target);
    return l;
  }
  // The points are appended in the order given; an empty list makes a graph without points.
  vHistGraphItemDefImpl& graph(int32_t x, int32_t y, int32_t width, int32_t height, double span,
                               const std::vector<Point>& points) {
    auto& g = add(placed(new vHistGraphItemDefImpl, kVItemGraph, x, y, width, height));
    g.spanSeconds = span;
    for (const Point& p : points) g.points.push_back(pointInfo(p));
    return g;
  }
};

// The pages in the order they were added.
class ViewerDef : public vViewerDef {
 public:
  // Takes over a page made with new; the reference returned stays good while the definition lives.
  Page& add(Page* page) {
    pages_.emplace_back(page);
    return *page;
  }
  const uint32_t* GetHeader() const override { return header_; }
  // Builds a new list on each call, so pages added later are not in a list already handed out.
  CountedPtr<NameList> GetPageNames() const override {
    MutableNameList* list = newMutableNameList();
    for (const auto& p : pages_) list->Add(p->name);
    return CountedPtr<NameList>(list);
  }
  // Names are compared exactly, case included. Of two pages with one name the first added is
  // found; an unknown name gives nullptr. The pointer is borrowed from pages_.
  const vPageDef* GetPage(const char* name) const override {
    for (const auto& p : pages_) {
      if (std::strcmp(p->name, name) == 0) return p.get();
    }
    return nullptr;
  }
  // These definitions name no servers: the list is empty, and GetServer gives nullptr for every
  // name.
  CountedPtr<NameList> GetServerNames() const override { return CountedPtr<NameList>(newMutableNameList()); }
  const ViewerServerAddress* GetServer(const char*) const override { return nullptr; }

 private:
  uint32_t header_[2] = {0, 0};
  std::vector<CountedPtr<Page>> pages_;
};

}  // namespace webfixture
