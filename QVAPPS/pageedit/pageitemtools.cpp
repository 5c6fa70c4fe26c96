// The page editor's page-item kind table.
#include "QVAPPS/pageedit/pageitemtools.h"

#include <vector>

#include "Graphics/gritem.h"
#include "Graphics/grpointitems.h"
#include "Graphics/grtextitems.h"
#include "Graphics/itemfmt/gritemfmt.h"
#include "Graphics/sizedtools.h"
#include "QVAPPS/pagedlgs/pagedlgs.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "qvtoolslib/textutil.h"

namespace {

// Placement.

template <class T>
PageItemDef* placePoint(PageDef* page, int32_t, int32_t x, int32_t y) {
  return new T(page, x, y, 0, 0, nullptr, 0);
}
PageItemDef* placeText(PageDef* page, int32_t kind, int32_t x, int32_t y) {
  return new TextItemDef(page, x, y, 0, 0, kind - PIK_TEXT, "");
}
PageItemDef* placeLink(PageDef* page, int32_t, int32_t x, int32_t y) {
  return new LinkItemDef(page, x, y, 0, 0, "", "");
}
PageItemDef* placeGraph(PageDef* page, int32_t, int32_t x, int32_t y) {
  return new GraphItemDef(page, x, y, 60000, 30000);
}

// Graphic items.

using PointGraphic = GrPointItem* (*)(SizedDrawingTools*, const char*, GrItemFmt*, int, GrItemParent*);

// A point item with its block's name and units; without a block, a blank
// formatter of 0 to 100 with the given units text.
GrItem* pointGraphic(const PageItemDrawing& d, FncBlkDef* block, const char* blankUnits, PointGraphic make) {
  char name[16] = {};
  if (block != nullptr) {
    copyString(name, block->blockName, sizeof name);
    const BlkUnits& u = block->units;
    d.fmt->reset(createItemFmt(u.unitsText, u.format, u.low, u.high, nullptr));
  } else {
    d.fmt->reset(createItemFmt(blankUnits, 0, 0.0f, 100.0f, nullptr));
  }
  if (!*d.fmt) return nullptr;
  return make(d.tools, name, d.fmt->get(), 0, d.parent);
}

template <PointGraphic make>
GrItem* drawPoint(const PageItemDrawing& d, PageItemDef* def, int32_t) {
  return pointGraphic(d, blockOfPointItem(static_cast<PointItemDef*>(def)), "", make);
}
// A picture is shown as a bar graph placeholder.
GrItem* drawImage(const PageItemDrawing& d, PageItemDef*, int32_t) {
  return pointGraphic(d, nullptr, "units", createGrItemBarGraph);
}
GrItem* drawText(const PageItemDrawing& d, PageItemDef* def, int32_t kind) {
  return createGrItemText(d.tools, "Times New Roman", 0, static_cast<TextItemDef*>(def)->text, kind - PIK_TEXT, false);
}
GrItem* drawLink(const PageItemDrawing& d, PageItemDef* def, int32_t) {
  return createGrItemLink(d.tools, static_cast<LinkItemDef*>(def)->label, 0, d.parent);
}
// The chart's placeholder at the definition's size; it has no live data.
GrItem* drawGraph(const PageItemDrawing& d, PageItemDef* def, int32_t) {
  return createGrItemGraph(d.tools, d.tools->ToPixelsX(def->width), d.tools->ToPixelsY(def->height));
}

// Property dialogs.

void editPoint(Form* owner, PageDef*, PageItemDef* def) { showPointFinder(owner, static_cast<PointItemDef*>(def)); }
void editText(Form* owner, PageDef*, PageItemDef* def) { showTextEdit(owner, static_cast<TextItemDef*>(def)); }
void editLink(Form* owner, PageDef*, PageItemDef* def) { showLinkPicker(owner, static_cast<LinkItemDef*>(def)); }

// The graph's points become the chosen blocks, in their order.
void editGraph(Form* owner, PageDef* page, PageItemDef* def) {
  auto* graph = static_cast<GraphItemDef*>(def);
  std::vector<FncBlkDef*> blocks;
  for (const DefCord& c : graph->cords) {
    FncBlkDef* block = page->blockOfCord(c);
    if (block != nullptr) blocks.push_back(block);
  }
  const std::vector<FncBlkDef*> offered = blocks;
  showMultiPointFinder(owner, blocks);
  // Cancel, or OK on the same points, leaves the graph as it was (a point
  // whose block cannot be found stays with it).
  if (blocks == offered) return;
  graph->cords.clear();
  for (FncBlkDef* block : blocks) {
    DefCord c;
    block->getCord(c);
    graph->cords.push_back(c);
  }
  page->itemChanged();  // the points are saved with the page
}

constexpr PageItemTool kPageItemTools[] = {
    {PIK_BARGRAPH, 138, placePoint<BarGraphItemDef>, drawPoint<createGrItemBarGraph>, editPoint},
    {PIK_LED, 158, placePoint<LEDItemDef>, drawPoint<createGrItemLed>, editPoint},
    {PIK_IMAGE, 191, nullptr, drawImage, nullptr},
    {PIK_TEXT, 189, placeText, drawText, editText},
    {PIK_TEXT + 1, 189, placeText, drawText, editText},
    {PIK_TEXT + 2, 189, placeText, drawText, editText},
    {PIK_LINK, 190, placeLink, drawLink, editLink},
    {PIK_NUMERIC, 138, placePoint<NumericItemDef>, drawPoint<createGrItemNumeric>, editPoint},
    {PIK_GRAPH, 1054, placeGraph, drawGraph, editGraph},
};

}  // namespace

const PageItemTool* pageItemTool(int32_t kind) {
  for (const PageItemTool& row : kPageItemTools) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}
