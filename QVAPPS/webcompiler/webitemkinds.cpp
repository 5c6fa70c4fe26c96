// The web page compiler's page-item kind table.
#include "QVAPPS/webcompiler/webitemkinds.h"

namespace {

// Maps an item's kind number to what the compiler does with it. webItemKind searches the table and
// hands out a row, whose functions take the item itself. The point and graph functions cast
// dynamically, so an item whose class does not fit its kind gives null instead of a wrong read.
template <class T>
const vPointInfo* webItemPoint(const vPageItemDef& item) {
  auto* typed = dynamic_cast<const T*>(&item);
  return typed != nullptr ? &typed->point : nullptr;
}
const vPointInfo* webItemNoPoint(const vPageItemDef&) { return nullptr; }

const vHistGraphItemDef* webItemGraph(const vPageItemDef& item) {
  return dynamic_cast<const vHistGraphItemDef*>(&item);
}
const vHistGraphItemDef* webItemNoGraph(const vPageItemDef&) { return nullptr; }

// History graphs are placed by the HTML.
void webGraphDrawing(std::string&, const vPageItemDef&, int32_t) {}

// The point, graph and drawing columns are filled in each row, with functions that return null or
// draw nothing where a kind has none; the two name columns may be null.
constexpr WebItemKind kWebCompilerKinds[] = {
    {kVItemBar, webBarDrawing, webItemPoint<vBarGraphItemDef>, webItemNoGraph, "BarItem", "bar_"},
    {kVItemLed, webLedDrawing, webItemPoint<vDigitalItemDef>, webItemNoGraph, "LEDItem", "led_"},
    {kVItemText0, webTextDrawing, webItemNoPoint, webItemNoGraph, nullptr, nullptr},
    {kVItemText1, webTextDrawing, webItemNoPoint, webItemNoGraph, nullptr, nullptr},
    {kVItemText2, webTextDrawing, webItemNoPoint, webItemNoGraph, nullptr, nullptr},
    {kVItemLink, webLinkDrawing, webItemNoPoint, webItemNoGraph, nullptr, nullptr},
    {kVItemNumeric, webNumericDrawing, webItemPoint<vNumercItemDef>, webItemNoGraph, "NumItem", "num_"},
    {kVItemGraph, webGraphDrawing, webItemNoPoint, webItemGraph, nullptr, nullptr},
};

}  // namespace

const WebItemKind* webItemKind(int32_t kind) {
  for (const WebItemKind& row : kWebCompilerKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}
