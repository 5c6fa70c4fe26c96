// Graphic pages: their items, names and record 6500.
#include "model/pagedef.h"

#include "model/blkparm.h"
#include "model/project/recordpeek.h"
#include "qvtoolslib/pstream.h"

// The name also serves as the first background text. The parent pointer is set in the initializer
// list because itemChanged uses it.
PageDef::PageDef(PageDefParent* parent, const char* name) : pageParent_(parent) {
  setFixedText(name_, name, kPageTextSize);
  setFixedText(background_, name, kPageTextSize);
  itemChanged();
}

// Makes a deep copy: the pages share no items. An item that cannot be copied, such as a picture,
// is left out. The parent is notified once, before the items are added.
PageDef::PageDef(PageDefParent* parent, PageDef& other) : pageParent_(parent), scale_(other.scale_) {
  setFixedText(name_, other.name_, kPageTextSize);
  itemChanged();
  for (auto& item : other.items_) {
    CountedPtr<PageItemDef> copy(copyPageItemDef(item.get()));
    if (copy.isEmpty()) continue;
    // The copy still points to the page it came from, and its change notices and block lookups go
    // through this pointer.
    copy->page = this;
    items_.push_back(copy);
  }
  setFixedText(background_, other.background_, kPageTextSize);
}

PageDef::PageDef(PageDefParent* parent, pStreamR& reader) : pageParent_(parent) {
  pStreamR r(reader);
  r.ReadDouble(scale_);
  readFixedText(r, name_, kPageTextSize);
  uint32_t n = 0;
  r.ReadUInt(n);
  // Every item is a kind and two records, the first a record 6000: a count
  // beyond the stored items stops at the background text.
  for (uint32_t i = 0; i < n && nextChildTag(r, 4) == kPageItemTag; ++i) {
    // The kind stands before the item's records, so the class can be chosen before they are
    // opened.
    int32_t kind = 0;
    r.ReadInt(kind);
    CountedPtr<PageItemDef> item(loadPageItemDef(kind, this, r));
    if (item.isSet()) {
      items_.push_back(item);
      continue;
    }
    // A kind without a reader: pass over its two records and go on.
    pStreamR base(r);
    pStreamR own(r);
  }
  readFixedText(r, background_, kPageTextSize);
}

void PageDef::itemChanged() {
  if (pageParent_ != nullptr) pageParent_->changed();
}

FncBlkDef* PageDef::blockOfCord(DefCord cord) {
  return pageParent_ != nullptr ? pageParent_->blockOfCord(cord) : nullptr;
}

// Notifies the parent, unlike removeItemAt and moveItemToEnd, whose callers must report the change
// themselves. The item's page pointer is not set here.
void PageDef::addItem(CountedPtr<PageItemDef> item) {
  if (item.isEmpty()) return;
  items_.push_back(item);
  itemChanged();
}

void PageDef::removeItemAt(int32_t index) {
  if (index < 0 || index >= itemCount()) return;
  items_.erase(items_.begin() + index);
}

void PageDef::moveItemToEnd(int32_t index) {
  if (index < 0 || index >= itemCount()) return;
  // This reference keeps the item alive while its slot is erased. Moving index 0 of A, B, C gives
  // B, C, A.
  CountedPtr<PageItemDef> item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  items_.push_back(item);
}

PageItemDef* PageDef::getItemAt(int32_t index) {
  return (index >= 0 && index < itemCount()) ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// Compares identity, not content, so a copy of an item is not found.
int32_t PageDef::indexOfItem(PageItemDef* item) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int32_t>(i);
  }
  return -1;
}

void PageDef::setName(const char* text) {
  setFixedText(name_, text, kPageTextSize);
  itemChanged();
}

void PageDef::setBackground(const char* text) { setFixedText(background_, text, kPageTextSize); }

void PageDef::renameCord(DefCord from, DefCord to) {
  for (auto& item : items_) item->renameCord(from, to);
}

// The order of the fields must match the reading constructor. The count includes items of kinds
// that have no reader, because loading passes over their records.
void PageDef::save(pStreamW& parent) {
  pStreamWChild w(parent, kPageRecordTag, kPageRecordVersion);
  w.PutDouble(scale_);
  w.Write(name_, kPageTextSize);
  w.PutInt(itemCount());
  for (auto& item : items_) {
    w.PutInt(item->itemKind());
    item->save(w);
  }
  w.Write(background_, kPageTextSize);
}
