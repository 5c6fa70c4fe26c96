// The web viewer's page-item kind table.
#include "QVAPPS/webviewer/vitemkinds.h"

#include "QVAPPS/webviewer/vviewerdef.h"

namespace {

// Maps each page-item kind with a web form to the functions that build, write and read it, and
// finds a row by linear search. The three text kinds share one set of functions. Returned rows
// point into this constant table and are not to be freed.
constexpr vItemKindRow kWebItemKinds[] = {
    {kVItemBar, buildBarItem, writeBarRecord, readBarRecord},
    {kVItemLed, buildLedItem, writeLedRecord, readLedRecord},
    {kVItemText0, buildTextItem, writeTextRecord, readTextRecord},
    {kVItemText1, buildTextItem, writeTextRecord, readTextRecord},
    {kVItemText2, buildTextItem, writeTextRecord, readTextRecord},
    {kVItemLink, buildLinkItem, writeLinkRecord, readLinkRecord},
    {kVItemNumeric, buildNumericItem, writeNumericRecord, readNumericRecord},
    {kVItemGraph, buildGraphItem, writeGraphRecord, readGraphRecord},
};

}  // namespace

const vItemKindRow* vItemKindOf(int32_t kind) {
  for (const vItemKindRow& row : kWebItemKinds) {
    if (row.kind == kind) return &row;
  }
  // Kind 3, for example, has no row; buildPageItem answers null for it and the item is left out.
  return nullptr;
}
