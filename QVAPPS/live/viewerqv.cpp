// The viewer page: a page's live items drawn into the drawing tools' memory
// bitmap and an 8-bit hit map of the item under each pixel; the update
// cascade carries a size change through retooling, rebuilding, redrawing
// and painting in one call.
#include "QVAPPS/live/viewerqv_impl.h"

#include <QPainter>
#include <QWidget>

#include "Graphics/drawtools.h"
#include "Graphics/grtextitems.h"
#include "QVAPPS/live/page_itemkinds.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/pageitemkinds.h"
#include "qvtoolslib/textutil.h"

namespace {

// Creates the control and runs it through a small set of pending-work flags. The host exchanges
// interfaces in Query, then SetPage stores a page and marks a rebuild; resizes, input and the live
// items raise further flags in the same word, and Update works them off. Tick drives the point and
// history lists in turn, passes news of device reads to the host and ends in Update. Mouse moves
// look up the item under the pointer in the hit map, and that hot item receives the keys, presses
// and drags.
class ViewerqvFactory final : public CctrlFactory {
 public:
  Cctrl* Create(int, QWidget* window, void*) override { return new ViewerqvImpl(window); }
};

ViewerqvFactory g_viewerqvFactory;

constexpr const char* kViewerVersionText = "4.50";
constexpr int kToolTipOffsetUnits = 1500;
constexpr int kViewerEscapeKey = 0x1B;

}  // namespace

void registerViewerqvControl(int controlId) { registerCctrlFactory(&g_viewerqvFactory, controlId); }

ViewerqvImpl::ViewerqvImpl(QWidget* window) : Cctrl(window), MsgBase("Viewerqv", -1) {
  GdiFontSpec spec;
  spec.face = "Arial";
  spec.height = 12;
  spec.weight = 400;
  footerFont_.reset(gdiCreateFont(spec));
}

// The order matters: a drag uses its item, the lists point at the items, and the lists work with
// the fetcher, so each goes before what it depends on. Left to member destruction, the tools would
// go before the items, since they are declared later.
ViewerqvImpl::~ViewerqvImpl() {
  CaptureMouse(false);
  drag_.reset();
  items_.clear();
  pointList_.reset();
  histList_.reset();
  fetch_.reset();
}

void ViewerqvImpl::Init(Form* form, const int* parameter) {
  owner_ = form;
  // Only a parameter of 1 turns the bevel frame off; a null parameter or another value keeps it.
  framed_ = parameter == nullptr || *parameter != 1;
}

void* ViewerqvImpl::Query(void* parent) {
  host_ = static_cast<ViewerqvParent*>(parent);
  // Cast to Viewerqv before it becomes void*, because with several base classes the two addresses
  // can differ. The host must cast the result back to exactly Viewerqv*.
  return static_cast<Viewerqv*>(this);
}

void ViewerqvImpl::SetPage(PageDef* page) {
  std::lock_guard<std::mutex> hold(lock_);
  dropItems();
  // The lists only point at the items and the fetcher: they go with them.
  pointList_.reset();
  histList_.reset();
  page_ = page;
  if (page_ == nullptr) {
    fetch_.reset();
    return;
  }
  if (Window() != nullptr) Window()->setFocus();
  // The items are not made here but by the next Update; until then the item list is empty, so
  // hotValid is false and input reaches no item.
  updateFlags_ |= kViewerRebuild;
  tickPhase_ = ViewerTickPhase::Start;
  pointLevel_ = computePointLevel();
  fetch_ = std::make_shared<PointFetch>();
  // The count belonged to the fetcher just replaced, so it restarts along with the new one.
  readsReported_ = 0;
}

// Collects the block behind each cord of the page's items and returns the level they have in
// common, which rebuild hands to the live items. Cords that lead to no block are skipped.
int32_t ViewerqvImpl::computePointLevel() {
  std::vector<QVDef*> defs;
  auto collect = [&](DefCord cord) {
    FncBlkDef* block = page_->blockOfCord(cord);
    if (block != nullptr) defs.push_back(block);
  };
  for (int32_t i = 0; i < page_->itemCount(); ++i) {
    for (const DefCord& c : pageItemCords(page_->getItemAt(i))) collect(c);
  }
  return commonCordLevel(defs);
}

void ViewerqvImpl::Refresh() {
  // The scale is compared with the one the present tools were made for. Without tools there is
  // nothing to replace, and rebuild makes them itself.
  if (page_ != nullptr && tools_ && page_->getScale() != scale_) updateFlags_ |= kViewerRetool;
  Update();
}

void ViewerqvImpl::Tick() {
  // With a retool (0x80) or rebuild (0x40) pending, the lists and items are about to be replaced,
  // so they are not stepped.
  if (updateFlags_ < kViewerRebuild) {
    switch (tickPhase_) {
      case ViewerTickPhase::Start:
        tickPhase_ = ViewerTickPhase::Points;
        break;
      case ViewerTickPhase::Points:
        // One step per tick: the phase stays here while Step returns true and moves on at the
        // first false or when there is no list. With both lists idle the cycle takes three ticks.
        if (!pointList_ || !pointList_->Step()) tickPhase_ = ViewerTickPhase::Histories;
        break;
      case ViewerTickPhase::Histories:
        if (!histList_ || !histList_->Step()) tickPhase_ = ViewerTickPhase::Start;
        break;
    }
    for (auto& item : items_) item->Tick();
  }
  reportReads();
  Update();
}

void ViewerqvImpl::reportReads() {
  PointItemDataMgr* data = fetch_ ? fetch_->manager.get() : nullptr;
  if (data == nullptr || host_ == nullptr) return;
  const uint32_t count = data->ReadCount();
  // Several reads between two ticks give one report: a count going from 4 to 6 calls DevicesRead
  // once, with the latest reads.
  if (count == readsReported_) return;
  readsReported_ = count;
  host_->DevicesRead(data->LastReads());
}

void ViewerqvImpl::FollowLink(const char* pageName) {
  if (host_ != nullptr) host_->GoToPage(pageName);
}

void ViewerqvImpl::Update() {
  if (updateFlags_ & kViewerRetool) {
    // Overwriting the lower flags loses nothing, as the steps that follow include their work. The
    // rebuild is required: the items were made with a pointer to the tools that retool deletes.
    updateFlags_ = kViewerRebuild;
    retool();
  }
  if (updateFlags_ & kViewerRebuild) {
    // Set before rebuild runs, so a flag raised through the items' pointer to updateFlags_ while
    // they are being made is kept. After the drawing steps the assignment comes last and discards
    // such flags.
    updateFlags_ = kViewerDrawAll;
    rebuild();
  }
  if (updateFlags_ & kViewerDrawAll) {
    redrawAll();
    updateFlags_ = kViewerInvalidate;
  }
  if (updateFlags_ & kViewerDrawChanged) {
    redrawChanged();
    updateFlags_ = kViewerInvalidate;
  }
  if (updateFlags_ & kViewerInvalidate) {
    if (Window() != nullptr) Window()->update();
    updateFlags_ = 0;
  }
}

void ViewerqvImpl::retool() {
  if (page_ == nullptr) return;
  scale_ = page_->getScale();
  tools_.reset(createSizedDrawingTools(nullptr, width_, height_, 5, 4, scale_));
  // A window of no area has no tools and no hit map: nothing is drawn.
  hitMap_.reset(tools_ ? newDIBSect256(width_, height_) : nullptr);
  if (tools_) tools_->ClearBackground();
}

// A drag in progress works through its item's formatter, owner and data
// manager: it ends, uncommitted, before the items go (a page change or a
// rebuild after a resize can come between a press and its release).
void ViewerqvImpl::dropItems() {
  if (drag_) {
    drag_.reset();
    CaptureMouse(false);
  }
  items_.clear();
}

void ViewerqvImpl::addItem(ViewerPageItem* item) {
  if (item != nullptr) items_.emplace_back(item);
}

void ViewerqvImpl::rebuild() {
  if (page_ == nullptr) return;
  std::lock_guard<std::mutex> hold(lock_);
  // A resize while no page was shown uses up its retool flag without making tools, so the first
  // page may find none.
  if (!tools_) retool();
  dropItems();
  pointList_ = std::make_unique<PointItemList>(fetch_);
  histList_ = std::make_unique<HistItemList>();
  // Without tools the lists stay empty and the data manager is not started.
  if (!tools_) return;
  SizedDrawingTools* t = tools_.get();
  PointItemDataMgr* data = fetch_ ? fetch_->manager.get() : nullptr;
  // The items get the address of updateFlags_, so they can ask for a redraw without calling back
  // into this class.
  const LiveItemContext context{data, t, &updateFlags_, pointLevel_, this};
  for (int32_t i = 0; i < page_->itemCount(); ++i) {
    PageItemDef* def = page_->getItemAt(i);
    const LiveItemKind* kind = liveItemKind(def->itemKind());
    if (kind == nullptr) continue;  // pictures and unknown kinds have no live item
    const LiveItemMade made = kind->make(context, def);
    if (made.point != nullptr) pointList_->Add(made.point);
    if (made.hist != nullptr) histList_->Add(made.hist);
    addItem(made.item);
  }
  if (data != nullptr) data->Start();
}

void ViewerqvImpl::redrawAll() {
  if (page_ == nullptr || !tools_) return;
  Log(kLogMsg, "redraw_all()");
  tools_->ClearBackground();
  // Each pixel starts as "no item"; painting item 3's extent then makes its pixels read 3, which
  // is the index Mouse looks up.
  hitMap_->Fill(static_cast<uint8_t>(kViewerNoItem));
  GdiDC* dc = tools_->GetMemDC();
  const int ox = tools_->GetOffsetX(), oy = tools_->GetOffsetY();
  if (framed_) {
    drawBevelIn(dc, GdiRect{ox, oy, ox + tools_->GetWidth() - 3, oy + tools_->GetHeight() - 3},
                tools_->GetMediumLineWidth());
  }
  drawFooter(dc);
  std::unique_ptr<GdiDC> hitDC(GdiDC::onDevice(hitMap_->GetDC()));
  for (size_t i = 0; i < items_.size(); ++i) {
    items_[i]->Draw(dc, static_cast<int32_t>(i) == hot_);
    // Items from index 255 on are still drawn, but their index would clash with the "no item"
    // value or not fit into 8 bits.
    if (i < static_cast<size_t>(kViewerNoItem)) {
      GdiBrush brush(false, dibPaletteColorRef(static_cast<int>(i)));
      items_[i]->PaintExtent(hitDC.get(), &brush);
    }
  }
  drawInfoTip(dc);
}

void ViewerqvImpl::drawFooter(GdiDC* dc) {
  formatToBuffer(footer_, sizeof footer_, "%s Viewer %s", host_ != nullptr ? host_->GetTitle() : "",
                 kViewerVersionText);
  // Saved and restored so that the items drawn next do not inherit the footer's font, colour and
  // alignment.
  const int depth = dc->Save();
  dc->Select(footerFont_.get());
  dc->SetTextColor(rgbRef(128, 128, 128));
  dc->SetBkMode(kBkTransparent);
  dc->SetTextAlign(kTaLeft | kTaTop);
  const GdiPoint size = dc->TextExtent(footer_);
  // Right-aligned by measuring: with offset 0, width 800 and a text 120 wide, it starts at 675.
  dc->TextOut(tools_->GetOffsetX() + tools_->GetWidth() - size.x - 5,
              tools_->GetOffsetY() + tools_->GetHeight() - size.y - 5, footer_);
  dc->Restore(depth);
}

void ViewerqvImpl::redrawChanged() {
  if (!tools_) return;
  GdiDC* dc = tools_->GetMemDC();
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->NeedsRedraw()) items_[i]->Draw(dc, static_cast<int32_t>(i) == hot_);
  }
  // Drawn again after the items, since a redrawn item may have covered the tip. The hit map needs
  // no change here.
  drawInfoTip(dc);
}

void ViewerqvImpl::drawInfoTip(GdiDC* dc) {
  if (!hotValid()) return;
  int32_t x = 0, y = 0;
  const char* text = nullptr;
  if (!items_[static_cast<size_t>(hot_)]->GetInfoTip(x, y, text) || text == nullptr) return;
  std::unique_ptr<GrItem> tip(createGrItemQVToolTip(tools_.get(), text));
  if (!tip) return;
  x += tools_->ToPixelsX(kToolTipOffsetUnits);
  // Raises the tip by two thirds of its height: at height 30 a y of 25 becomes 5, and a y of 15
  // becomes -5 and is held at 0.
  y -= tip->GetHeight() * 2 / 3;
  if (y < 1) y = 0;
  tip->Draw(dc, x, y, false, false);
}

void ViewerqvImpl::Sized(int width, int height) {
  trace(__FILE__, __LINE__, "do_resize(w=%d,h=%d) \n", width, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // Only marks the work; the next Update does it, so several size changes before then cost one
  // retool.
  updateFlags_ |= kViewerRetool;
}

void ViewerqvImpl::Paint(QPainter& painter) {
  if (!tools_) return;
  std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, width_, height_));
  const int w = tools_->GetOffsetX() + tools_->GetWidth();
  const int h = tools_->GetOffsetY() + tools_->GetHeight();
  if (!gdiBitBlt(dc.get(), 0, 0, w, h, tools_->GetMemDC(), 0, 0, kRopSrcCopy)) {
    Log(kLogErr, "paint: the page bitmap could not be copied");
  }
  GdiBrush face(false, gdiButtonFaceColor());
  // The bitmap may not cover the window, either because of the page's scale or because a paint
  // comes between a resize and its Update. The strips to the right and below are filled here.
  dc->FillRect(GdiRect{w, 0, width_, height_}, &face);
  dc->FillRect(GdiRect{0, h, width_, height_}, &face);
}

void ViewerqvImpl::KeyDown(int key, int) {
  const bool taken = hotValid() && items_[static_cast<size_t>(hot_)]->KeyDown(key);
  // The control holds the keyboard, so Escape that no item takes is passed
  // on as the Cancel of the dialog it sits in; in a main window or a pane of
  // one it closes nothing.
  if (!taken && key == kViewerEscapeKey) NotifyEscape();
  Update();
}

void ViewerqvImpl::Char(int code) {
  if (hotValid()) items_[static_cast<size_t>(hot_)]->CharInput(code);
  Update();
}

void ViewerqvImpl::Mouse(int button, int kind, int x, int y, int keys) {
  if (button == kMouseLeft && kind == kMouseDown) {
    if (hotValid()) {
      // The item may return no drag; the mouse is captured only when it does.
      drag_.reset(items_[static_cast<size_t>(hot_)]->BeginDrag(x, y, keys));
      if (drag_) CaptureMouse(true);
    }
  } else if (button == kMouseLeft && kind == kMouseUp) {
    if (drag_) {
      drag_->Drop(x, y);
      drag_.reset();
      CaptureMouse(false);
    }
  } else if (button == kMouseMove) {
    // During a drag the hot item stays fixed, whatever the pointer passes over.
    if (drag_) {
      drag_->Move(x, y);
    } else if (hitMap_) {
      const int32_t i = static_cast<int32_t>(hitMap_->GetPixel(x, y));
      if (i != hot_) {
        // The item being left is told while hot_ still names it. The full redraw that follows is
        // needed because Draw is told which item is hot and the tip belongs to it.
        if (hotValid()) items_[static_cast<size_t>(hot_)]->CancelPress();
        hot_ = i;
        updateFlags_ |= kViewerDrawAll;
      }
      if (hotValid() && items_[static_cast<size_t>(hot_)]->Hover(x, y)) updateFlags_ |= kViewerDrawAll;
    }
  }
  Update();
}
