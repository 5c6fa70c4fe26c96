// The viewer definition built from the open project: pages in project order,
// items without a web form left out, and the network controllers whose
// blocks the point items show.
#include <algorithm>
#include <cstring>

#include "QVAPPS/webviewer/vitemkinds.h"
#include "QVAPPS/webviewer/vviewerdef.h"
#include "model/pageitemkinds.h"
#include "model/fncblkdef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

// Copies the project's pages into a definition that no longer depends on the project. The
// constructor walks the pages once: buildPageDef converts the items of each page, and
// gatherServers notes the controllers behind its points. For an item, buildPageItem finds the
// builder through the kind table, lets it fill the class-specific part and then sets position,
// size and kind itself. Builders return new objects, which the CountedPtr lists of pages and items
// take over. The lookup methods afterwards work on the stored copies alone.
CountedPtr<NameList> namesOf(const std::vector<std::string>& names) {
  MutableNameList* list = newMutableNameList();
  for (const std::string& n : names) list->Add(n.c_str());
  return CountedPtr<NameList>(list);
}

// Page coordinates go to the web page in thousandths; a coordinate beyond
// what 32 bits hold then stays at the edge instead of wrapping around.
int32_t thousandths(int32_t v) {
  // The value is widened before the multiplication: 3,000,000 gives 3,000,000,000, which is beyond
  // 32 bits and is then held at 2,147,483,647.
  const int64_t x = static_cast<int64_t>(v) * 1000;
  return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

// Shared by the bar, LED and numeric builders; T needs a vPointInfo member named point.
template <class T>
T* pointItem(ProjectMgr& project, PageItemDef* source) {
  auto* pointSource = dynamic_cast<PointItemDef*>(source);
  if (pointSource == nullptr) return nullptr;
  auto* item = new T;
  FncBlkDef* block = project.blockOfCord(pointSource->cord);
  // When the cord finds no block, the item is still built and keeps the default point: read-only,
  // range 0 to 100, empty path.
  if (block != nullptr) item->point = buildPointInfo(block, pointSource->readOnly);
  return item;
}

// The controller of each point item that shows a block.
void gatherServers(ProjectMgr& project, PageDef& page, vViewerDefImpl& def) {
  for (int32_t i = 0; i < page.itemCount(); ++i) {
    // This walks the project's own items, not the built ones, since a web item no longer holds the
    // cord that leads to its block.
    PointItemDef* point = pointItemOf(page.getItemAt(i));
    FncBlkDef* block = point != nullptr ? project.blockOfCord(point->cord) : nullptr;
    if (block == nullptr) continue;
    DefCord cord;
    block->getCord(cord);
    // Many points may share one controller; offerServer keeps a single entry for each name.
    def.offerServer(cord.controllerName);
  }
}

}  // namespace

// The builders of the kind table (vitemkinds.cpp). The kind names the item's
// class; the class is still checked, so an item whose kind and class
// disagree has no web form instead of a wrong one.

vPageItemDef* buildBarItem(ProjectMgr& project, PageItemDef* source) {
  return pointItem<vBarGraphItemDef>(project, source);
}
vPageItemDef* buildLedItem(ProjectMgr& project, PageItemDef* source) {
  return pointItem<vDigitalItemDef>(project, source);
}
vPageItemDef* buildNumericItem(ProjectMgr& project, PageItemDef* source) {
  return pointItem<vNumercItemDef>(project, source);
}

vPageItemDef* buildTextItem(ProjectMgr&, PageItemDef* source) {
  auto* text = dynamic_cast<TextItemDef*>(source);
  if (text == nullptr) return nullptr;
  auto* t = new vTextItemDef;
  copyString(t->text, text->text, sizeof t->text);
  t->style = text->style;
  return t;
}

vPageItemDef* buildLinkItem(ProjectMgr&, PageItemDef* source) {
  auto* link = dynamic_cast<LinkItemDef*>(source);
  if (link == nullptr) return nullptr;
  auto* l = new vLinkItemDef;
  copyString(l->label, link->label, sizeof l->label);
  // The link keeps the target page's name, not a pointer, so it does not depend on that page's
  // lifetime.
  copyString(l->target, link->targetPage, sizeof l->target);
  return l;
}

vPageItemDef* buildGraphItem(ProjectMgr& project, PageItemDef* source) {
  auto* graph = dynamic_cast<GraphItemDef*>(source);
  if (graph == nullptr) return nullptr;
  auto* g = new vHistGraphItemDefImpl;
  for (const DefCord& cord : graph->cords) {
    FncBlkDef* block = project.blockOfCord(cord);
    // Cords without a block are skipped, so point indices may differ from cord indices: if the
    // second of three cords finds none, PointAt(1) is the third. Graph points are always marked
    // read-only.
    if (block != nullptr) g->points.push_back(buildPointInfo(block, 1));
  }
  g->spanSeconds = graph->timeWindow.GetSpanSeconds();
  return g;
}

vPointInfo vHistGraphItemDefImpl::PointAt(int32_t index) const {
  if (index < 0 || index >= PointCount()) return vPointInfo{};
  return points[static_cast<size_t>(index)];
}

// The page keeps ownership of the item; callers must not delete the pointer.
vPageItemDef* vPageDefImpl::ItemAt(int32_t index) const {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return items[static_cast<size_t>(index)].get();
}

ViewerServerAddress makeViewerServerAddress(const char* name, const char* text2) {
  ViewerServerAddress s;
  copyString(s.name, name, sizeof s.name);
  copyString(s.text2, text2, sizeof s.text2);
  return s;
}

// A null block gives the default point. Otherwise path, units, limits and description are copied,
// so the result holds no reference to the block.
vPointInfo buildPointInfo(FncBlkDef* block, uint8_t readOnly) {
  vPointInfo p;
  if (block == nullptr) return p;
  DefCord cord;
  block->getCord(cord);
  p.path.SetIndexed(cord.controllerName, cord.commName, cord.deviceAddress, cord.blockName);
  copyString(p.units, block->units.unitsText, sizeof p.units);
  p.decimals = block->units.format;
  p.low = block->units.low;
  p.high = block->units.high;
  p.readOnly = readOnly;
  copyString(p.description, block->description.c_str(), sizeof p.description);
  return p;
}

vPageItemDef* buildPageItem(ProjectMgr& project, PageItemDef* item) {
  if (item == nullptr) return nullptr;
  const int32_t kind = item->itemKind();
  const vItemKindRow* row = vItemKindOf(kind);
  vPageItemDef* v = row != nullptr ? row->build(project, item) : nullptr;
  // Null covers both a kind without a row and a builder that refused the item because its class
  // does not fit the kind.
  if (v == nullptr) return nullptr;
  // Only the position is scaled: an item at x = 12 with width 80 gets x = 12000 and width 80.
  v->x = thousandths(item->x);
  v->y = thousandths(item->y);
  v->width = item->width;
  v->height = item->height;
  v->kind = kind;
  return v;
}

vPageDefImpl* buildPageDef(ProjectMgr& project, PageDef& page) {
  auto* v = new vPageDefImpl;
  for (int32_t i = 0; i < page.itemCount(); ++i) {
    vPageItemDef* item = buildPageItem(project, page.getItemAt(i));
    // Items without a web form leave no gap, so an index in the built page can be lower than in
    // the project page.
    if (item != nullptr) v->items.emplace_back(item);
  }
  copyString(v->name, page.getName(), sizeof v->name);
  copyString(v->title, page.getBackground(), sizeof v->title);
  v->scale = page.getScale();
  return v;
}

// Pages that come back null are skipped, so PageAt indices count only the pages built. header_
// keeps its two zero words in a definition made this way.
vViewerDefImpl::vViewerDefImpl(ProjectMgr& project) {
  for (int32_t i = 0; i < project.pageCount(); ++i) {
    PageDef* page = project.getPage(i);
    if (page == nullptr) continue;
    pages_.emplace_back(buildPageDef(project, *page));
    gatherServers(project, *page, *this);
  }
}

void vViewerDefImpl::offerServer(const char* controllerName) {
  if (controllerName == nullptr) return;
  ViewerServerAddress s = makeViewerServerAddress(controllerName, "");
  // The key is taken from the filled record, so key and stored name always agree. emplace leaves
  // an existing entry as it is. Apart from the name, the record holds its defaults, such as port
  // 8150.
  servers_.emplace(s.name, s);
}

CountedPtr<NameList> vViewerDefImpl::GetPageNames() const {
  std::vector<std::string> names;
  for (const auto& p : pages_) names.emplace_back(p->Name());
  return namesOf(names);
}

const vPageDef* vViewerDefImpl::GetPage(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& p : pages_) {
    // The match is exact, including case. If two project pages share a name, the earlier one is
    // found here, and the later one only through PageAt.
    if (std::strcmp(p->Name(), name) == 0) return p.get();
  }
  return nullptr;
}

const vPageDef* vViewerDefImpl::PageAt(int32_t index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)].get();
}

CountedPtr<NameList> vViewerDefImpl::GetServerNames() const {
  std::vector<std::string> names;
  // Iterating over the map gives the names sorted byte-wise, whatever order the pages offered them
  // in.
  for (const auto& [name, s] : servers_) names.push_back(name);
  return namesOf(names);
}

const ViewerServerAddress* vViewerDefImpl::GetServer(const char* name) const {
  if (name == nullptr) return nullptr;
  auto it = servers_.find(name);
  // The pointer leads into servers_ and must not be used after the definition is gone.
  return it != servers_.end() ? &it->second : nullptr;
}
