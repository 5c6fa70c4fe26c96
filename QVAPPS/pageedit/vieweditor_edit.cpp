// A double click on an item opens the property dialog of its kind over the
// hosting form; the item is then rebuilt from its definition.
#include <vector>

#include "QVAPPS/pageedit/vieweditorqv_impl.h"
#include "QVAPPS/pagedlgs/pagedlgs.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"

namespace {

// The graph's points become the chosen blocks, in their order.
void editGraphPoints(Form* owner, PageDef* page, GraphItemDef* graph) {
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

}  // namespace

int32_t ViewEditorqvImpl::itemAt(int x, int y) const {
  if (!hitMap_ || x < 0 || y < 0 || x >= hitMap_->Width() || y >= hitMap_->Height()) return 0;
  return static_cast<int32_t>(hitMap_->GetPixel(x, y));
}

void ViewEditorqvImpl::edit(int x, int y) {
  PageGrItem* item = contents_->Item(itemAt(x, y) - 1);
  if (item == nullptr) return;
  PageItemDef* def = item->GetDef();
  const PageContents* before = contents_.get();
  switch (def->itemKind()) {
    case PIK_BARGRAPH:
    case PIK_LED:
    case PIK_NUMERIC: showPointFinder(owner_, static_cast<PointItemDef*>(def)); break;
    case PIK_TEXT:
    case PIK_TEXT + 1:
    case PIK_TEXT + 2: showTextEdit(owner_, static_cast<TextItemDef*>(def)); break;
    case PIK_LINK: showLinkPicker(owner_, static_cast<LinkItemDef*>(def)); break;
    case PIK_GRAPH: editGraphPoints(owner_, page_, static_cast<GraphItemDef*>(def)); break;
    default: break;
  }
  // A retool while the dialog was open built the contents anew from the
  // definitions: the old item is gone.
  if (contents_.get() == before) item->MakeGrItem();
  updateFlags_ |= kEditorDrawAll;
}
