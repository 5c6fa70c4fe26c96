// A double click on an item opens the property dialog of its kind over the
// hosting form; the item is then rebuilt from its definition.
#include "QVAPPS/pageedit/pageitemtools.h"
#include "QVAPPS/pageedit/vieweditorqv_impl.h"
#include "model/pageitemdef.h"

int32_t ViewEditorqvImpl::itemAt(int x, int y) const {
  if (!hitMap_ || x < 0 || y < 0 || x >= hitMap_->Width() || y >= hitMap_->Height()) return 0;
  return static_cast<int32_t>(hitMap_->GetPixel(x, y));
}

void ViewEditorqvImpl::edit(int x, int y) {
  PageGrItem* item = contents_->Item(itemAt(x, y) - 1);
  if (item == nullptr) return;
  PageItemDef* def = item->GetDef();
  const PageContents* before = contents_.get();
  const PageItemTool* tool = pageItemTool(def->itemKind());
  if (tool != nullptr && tool->edit != nullptr) tool->edit(owner_, page_, def);
  // A retool while the dialog was open built the contents anew from the
  // definitions: the old item is gone.
  if (contents_.get() == before) item->MakeGrItem();
  updateFlags_ |= kEditorDrawAll;
}
