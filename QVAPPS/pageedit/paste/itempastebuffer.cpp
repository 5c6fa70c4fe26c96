#include "QVAPPS/pageedit/paste/itempastebuffer.h"

#include <new>

#include "model/pageitemdef.h"

CountedPtr<ItemPasteBuffer> g_itemPasteBuffer;

namespace {

class ItemPasteBufferImpl final : public ItemPasteBuffer {
 public:
  void Put(const std::vector<PageItemDef*>& items) override {
    items_.clear();
    for (PageItemDef* item : items) {
      CountedPtr<PageItemDef> copy(copyPageItemDef(item));
      if (copy.isEmpty()) continue;
      // The source page may be deleted or its project closed while the copy
      // waits here: the copy belongs to no page until it is pasted.
      copy->page = nullptr;
      items_.push_back(copy);
    }
  }
  std::vector<PageItemDef*> Get() override {
    std::vector<PageItemDef*> out;
    out.reserve(items_.size());
    for (auto& item : items_) out.push_back(item.get());
    return out;
  }
  bool HasContents() override { return !items_.empty(); }

 private:
  std::vector<CountedPtr<PageItemDef>> items_;
};

}  // namespace

void makeItemPasteBuffer() {
  g_itemPasteBuffer = CountedPtr<ItemPasteBuffer>(new (std::nothrow) ItemPasteBufferImpl());
}
