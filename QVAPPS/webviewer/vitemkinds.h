// The web viewer's page-item kinds: for each kind with a web form, the
// item built from a page item of the project and its kind record written
// and read back. The kinds without a row have no web form.
#pragma once

#include <cstdint>

class PageItemDef;
class ProjectMgr;
class pStreamR;
class pStreamW;
class vPageItemDef;

struct vItemKindRow {
  int32_t kind;
  // The new web item of a page item, or null when the page item is not of
  // the kind's class (its kind and class disagree) and so has no web form.
  vPageItemDef* (*build)(ProjectMgr& project, PageItemDef* source);
  // The kind record of an item of the kind, into its item record.
  void (*write)(pStreamW& parent, const vPageItemDef& item);
  // A new item of the kind's class from its kind record.
  vPageItemDef* (*read)(pStreamR& record);
};

// The row of a kind; null for a kind without a web form.
const vItemKindRow* vItemKindOf(int32_t kind);

// The builders (vviewerdef.cpp) and the kind records (vviewerdef_store.cpp).
vPageItemDef* buildBarItem(ProjectMgr& project, PageItemDef* source);
vPageItemDef* buildLedItem(ProjectMgr& project, PageItemDef* source);
vPageItemDef* buildNumericItem(ProjectMgr& project, PageItemDef* source);
vPageItemDef* buildTextItem(ProjectMgr& project, PageItemDef* source);
vPageItemDef* buildLinkItem(ProjectMgr& project, PageItemDef* source);
vPageItemDef* buildGraphItem(ProjectMgr& project, PageItemDef* source);
void writeBarRecord(pStreamW& parent, const vPageItemDef& item);
void writeLedRecord(pStreamW& parent, const vPageItemDef& item);
void writeNumericRecord(pStreamW& parent, const vPageItemDef& item);
void writeTextRecord(pStreamW& parent, const vPageItemDef& item);
void writeLinkRecord(pStreamW& parent, const vPageItemDef& item);
void writeGraphRecord(pStreamW& parent, const vPageItemDef& item);
vPageItemDef* readBarRecord(pStreamR& record);
vPageItemDef* readLedRecord(pStreamR& record);
vPageItemDef* readNumericRecord(pStreamR& record);
vPageItemDef* readTextRecord(pStreamR& record);
vPageItemDef* readLinkRecord(pStreamR& record);
vPageItemDef* readGraphRecord(pStreamR& record);
