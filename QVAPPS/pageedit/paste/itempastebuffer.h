// The workbench's clipboard for graphic page items, independent of the
// system clipboard: Copy puts deep copies of item definitions into it, Paste
// copies them out again, onto the same page or another one. One buffer for
// the whole program, made at start-up by makeItemPasteBuffer.
#pragma once

#include <vector>

#include "qvtoolslib/countedptr.h"

class PageItemDef;

class ItemPasteBuffer {
 public:
  virtual ~ItemPasteBuffer() = default;
  // Replaces the contents by deep copies of the items, in the given order;
  // an empty list empties the buffer. Kinds without a copy are skipped.
  virtual void Put(const std::vector<PageItemDef*>& items) = 0;
  // The held copies themselves, still owned by the buffer: a caller that
  // adds them to a page copies them first.
  virtual std::vector<PageItemDef*> Get() = 0;
  virtual bool HasContents() = 0;
};

// The program's one buffer; empty until makeItemPasteBuffer.
extern CountedPtr<ItemPasteBuffer> g_itemPasteBuffer;
// Makes an empty buffer and keeps it in g_itemPasteBuffer.
void makeItemPasteBuffer();
