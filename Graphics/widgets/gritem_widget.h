// What every item shares: the one widget it holds, whose size and erase are
// the item's, and the factory step that drops an item whose widget could
// not be made.
#pragma once

#include <new>

#include "Graphics/gritem.h"
#include "qvtoolslib/countedptr.h"

template <class Base, class Widget>
class GrWidgetItem : public Base {
 public:
  int GetWidth() override { return widget_.isSet() ? widget_->GetWidth() : 0; }
  int GetHeight() override { return widget_.isSet() ? widget_->GetHeight() : 0; }
  void Erase(GdiDC* hdc, int x, int y, GdiBrush* background) override {
    if (widget_.isSet()) widget_->Erase(hdc, x, y, background);
  }
  bool HasWidget() const { return widget_.isSet(); }

 protected:
  CountedPtr<Widget> widget_;
};

// A new item with its widget built, or null when either cannot be made.
template <class Item, class... Args>
Item* grMakeItem(SizedDrawingTools* tools, Args&&... args) {
  if (tools == nullptr) return nullptr;
  Item* item = new (std::nothrow) Item(static_cast<Args&&>(args)...);
  if (item == nullptr) return nullptr;
  item->SetTools(tools);
  if (!item->HasWidget()) {
    delete item;
    return nullptr;
  }
  return item;
}
