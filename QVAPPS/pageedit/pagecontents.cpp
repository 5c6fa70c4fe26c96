// The page contents and their graphic items: the items are drawn as they
// will look, without live values, and do not act on input.
#include "QVAPPS/pageedit/pagecontents.h"

#include <algorithm>
#include <memory>
#include <new>

#include "Graphics/gritem.h"
#include "Graphics/grpointitems.h"
#include "Graphics/grtextitems.h"
#include "Graphics/itemfmt/gritemfmt.h"
#include "QVAPPS/pageedit/pageitemtools.h"
#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "mainform/mainedit.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "qvtoolslib/textutil.h"

namespace {

// The position is not cached: it is worked out from the definition and the tools at each call, so
// a moved definition shows at the next draw. Neither pointer is owned.
class PageGrItemImpl final : public PageGrItem, public GrItemParent {
 public:
  PageGrItemImpl(PageItemDef* def, SizedDrawingTools* tools) : def_(def), tools_(tools) { MakeGrItem(); }
  ~PageGrItemImpl() override {
    // The graphic item reads the formatter: it goes first.
    item_.reset();
  }

  void Draw(GdiDC* hdc) override {
    if (item_.isSet()) item_->Draw(hdc, ScreenX(), ScreenY(), hot_, selected_);
  }
  void PaintExtent(GdiDC* hdc, GdiBrush* brush) override {
    if (item_.isSet()) item_->Erase(hdc, ScreenX(), ScreenY(), brush);
  }
  // Without a graphic item the rectangle is empty but keeps its place. With one, an item at (30,
  // 40) measuring 100 by 20 gives {30, 40, 130, 60}.
  GdiRect GetRect() override {
    const int32_t x = ScreenX(), y = ScreenY();
    if (item_.isEmpty()) return GdiRect{x, y, x, y};
    return GdiRect{x, y, x + item_->GetWidth(), y + item_->GetHeight()};
  }
  bool IsSelected() override { return selected_; }
  void SetSelected(bool selected) override { selected_ = selected; }
  // Changes only the definition, which is enough to move the picture; the project is not told
  // here.
  void MoveTo(int32_t x, int32_t y) override {
    def_->x = tools_->FromScreenX(x);
    def_->y = tools_->FromScreenY(y);
  }
  int32_t ScreenX() override { return tools_->ToScreenX(def_->x); }
  int32_t ScreenY() override { return tools_->ToScreenY(def_->y); }
  PageItemDef* GetDef() override { return def_; }
  GrItem* GetGrItem() override { return item_.get(); }
  void MakeGrItem() override;
  // In the editor the graphic items do not act.
  bool Notify(int, int) override { return false; }

 private:
  PageItemDef* def_;
  SizedDrawingTools* tools_;
  bool hot_ = false;
  bool selected_ = false;
  std::unique_ptr<GrItemFmt> fmt_;
  CountedPtr<GrItem> item_;
};

void PageGrItemImpl::MakeGrItem() {
  const int32_t kind = def_->itemKind();
  const PageItemTool* tool = pageItemTool(kind);
  if (tool == nullptr) return;  // an unknown kind keeps its graphic item
  // The old item reads the old formatter until it is replaced.
  item_.reset();
  // A null from draw leaves this entry without a picture; it still has a position and can be
  // selected.
  item_.reset(tool->draw(PageItemDrawing{tools_, this, &fmt_}, def_, kind));
}

// The list mirrors the page's own items in the same order, and reordering, deleting and pasting
// change both. Entries are matched to the page by their definition, not by index.
class PageContentsImpl final : public PageContents {
 public:
  PageContentsImpl(PageDef* page, SizedDrawingTools* tools) : page_(page), tools_(tools) {
    for (int32_t i = 0; i < page_->itemCount(); ++i) AddItem(page_->getItemAt(i));
  }
  int32_t Count() override { return static_cast<int32_t>(items_.size()); }
  PageGrItem* Item(int32_t i) override { return valid(i) ? items_[static_cast<size_t>(i)].get() : nullptr; }
  int32_t AddItem(PageItemDef* def) override {
    items_.emplace_back(new PageGrItemImpl(def, tools_));
    return Count() - 1;
  }
  std::vector<int32_t> GetSelection() override {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < Count(); ++i) {
      if (items_[static_cast<size_t>(i)]->IsSelected()) out.push_back(i);
    }
    return out;
  }
  void ClearSelection() override {
    for (auto& item : items_) item->SetSelected(false);
    tellMainWindow();
  }
  void Select(int32_t i) override { setSelected(i, true); }
  void Deselect(int32_t i) override { setSelected(i, false); }
  void BringToFront(const std::vector<int32_t>& indices) override;
  int32_t BringToFront(int32_t i) override;
  bool Paste() override;
  bool DeleteSelected() override;
  void CopySelected() override;
  bool CutSelected() override {
    // The copy must come first: deleting takes the definitions off the page.
    CopySelected();
    return DeleteSelected();
  }

 private:
  bool valid(int32_t i) const { return i >= 0 && i < static_cast<int32_t>(items_.size()); }
  void setSelected(int32_t i, bool selected) {
    if (!valid(i)) return;
    items_[static_cast<size_t>(i)]->SetSelected(selected);
    tellMainWindow();
  }
  // Works from the whole selection, not the item just changed: deselecting one of two leaves the
  // commands enabled. There may be no main window.
  void tellMainWindow() {
    if (mainFormEdit() != nullptr) mainFormEdit()->enableBlockCommands(!GetSelection().empty());
  }

  PageDef* page_;
  SizedDrawingTools* tools_;
  std::vector<CountedPtr<PageGrItem>> items_;
};

void PageContentsImpl::BringToFront(const std::vector<int32_t>& indices) {
  // Holds a counted reference to each entry, so erasing it from items_ below cannot free it before
  // it is put back.
  std::vector<CountedPtr<PageGrItem>> front;
  for (int32_t i : indices) {
    if (valid(i)) front.push_back(items_[static_cast<size_t>(i)]);
  }
  // The drawing order is saved with the page: a new order is an edit, the
  // same order (the items already in front) is none.
  bool reordered = false;
  // Compares the tail with the requested order before anything moves. For A B C D, indices {2, 3}
  // match C D and are no edit; {1, 3} sets B against C and is one.
  for (size_t k = 0; k < front.size() && !reordered; ++k) {
    reordered = items_[items_.size() - front.size() + k].get() != front[k].get();
  }
  // Moving the entries to the end one at a time keeps their order: B and D of A B C D give A C D
  // B, then A C B D. The page makes the same moves.
  for (auto& item : front) {
    auto at = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item.get(); });
    page_->moveItemToEnd(page_->indexOfItem(item->GetDef()));
    items_.erase(at);
    items_.push_back(item);
  }
  if (reordered) page_->itemChanged();
}

// The result is the item's new index; entries that stood behind it have each moved down by one.
int32_t PageContentsImpl::BringToFront(int32_t i) {
  if (valid(i) && i != Count() - 1) BringToFront(std::vector<int32_t>{i});
  return Count() - 1;
}

bool PageContentsImpl::DeleteSelected() {
  bool any = false;
  for (auto& item : items_) {
    if (!item->IsSelected()) continue;
    any = true;
    page_->removeItemAt(page_->indexOfItem(item->GetDef()));
  }
  // Removal from the page may already have freed the definitions, so this pass reads only the
  // entries' own flag.
  std::erase_if(items_, [](const auto& item) { return item->IsSelected(); });
  // Taking items off a page does not tell the project by itself.
  if (any) page_->itemChanged();
  tellMainWindow();
  return any;
}

void PageContentsImpl::CopySelected() {
  if (g_itemPasteBuffer.isEmpty()) return;
  std::vector<PageItemDef*> defs;
  for (auto& item : items_) {
    if (item->IsSelected()) defs.push_back(item->GetDef());
  }
  g_itemPasteBuffer->Put(defs);
}

bool PageContentsImpl::Paste() {
  std::vector<PageItemDef*> held;
  if (g_itemPasteBuffer.isSet()) held = g_itemPasteBuffer->Get();
  ClearSelection();
  for (PageItemDef* def : held) {
    // The buffer keeps its own copies, so each is copied again here and the same contents can be
    // pasted repeatedly. A held copy has no page, hence the assignment below.
    CountedPtr<PageItemDef> copy(copyPageItemDef(def));
    if (copy.isEmpty()) continue;
    copy->page = page_;
    page_->addItem(copy);
    Select(AddItem(copy.get()));
  }
  return !held.empty();
}

}  // namespace

PageContents* newPageContents(PageDef* page, SizedDrawingTools* tools) {
  return new (std::nothrow) PageContentsImpl(page, tools);
}
