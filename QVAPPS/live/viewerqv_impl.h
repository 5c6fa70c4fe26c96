// The viewer page's body (read by its tests).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Graphics/sizedtools.h"
#include "QVAPPS/live/lists/viewerlists.h"
#include "QVAPPS/live/viewerqv.h"
#include "forms_src/cctrl.h"
#include "forms_src/dibsect.h"
#include "qvtoolslib/msgmgr.h"

// Pending work, done by Update from the highest bit down; each step leads
// to the next.
enum ViewerUpdate : int32_t {
  kViewerRetool = 0x80,
  kViewerRebuild = 0x40,
  kViewerDrawAll = kViewerRedrawAll,
  kViewerDrawChanged = kViewerRedrawChanged,
  kViewerInvalidate = 0x01,
};

// Where the tick's work is: a start, then the point list's steps while they
// do something, then the history list's.
enum class ViewerTickPhase : int32_t { Start, Points, Histories };

// The hit map's "no item" index; only the first 255 items react to input.
constexpr int32_t kViewerNoItem = 255;

class ViewerqvImpl final : public Viewerqv, public Cctrl, public PageItemLinkParent, public MsgBase {
 public:
  explicit ViewerqvImpl(QWidget* window);
  ~ViewerqvImpl() override;

  // Viewerqv
  void SetPage(PageDef* page) override;
  void Refresh() override;
  void Tick() override;
  // PageItemLinkParent
  void FollowLink(const char* pageName) override;
  // Cctrl
  void Init(Form* form, const int* parameter) override;
  void* Query(void* parent) override;
  void Sized(int width, int height) override;
  void Paint(QPainter& painter) override;
  void KeyDown(int key, int) override;
  void Char(int code) override;
  void Mouse(int button, int kind, int x, int y, int keys) override;
  void OnDestroy() override { delete this; }

  // Does the pending work (after input, on Refresh and on Tick).
  void Update();

  // For the tests.
  int32_t Flags() const { return updateFlags_; }
  int32_t Hot() const { return hot_; }
  size_t ItemCount() const { return items_.size(); }
  ViewerPageItem* ItemAt(size_t i) const { return items_[i].get(); }
  SizedDrawingTools* Tools() const { return tools_.get(); }
  DIBSect* HitMap() const { return hitMap_.get(); }
  PointItemList* Points() const { return pointList_.get(); }
  HistItemList* Histories() const { return histList_.get(); }
  PointFetch* Fetch() const { return fetch_.get(); }
  int32_t PointLevel() const { return pointLevel_; }
  bool Dragging() const { return drag_ != nullptr; }
  // The footer text of the last full redraw.
  const char* FooterText() const { return footer_; }

 private:
  void retool();
  void rebuild();
  void addItem(ViewerPageItem* item);
  void dropItems();
  void redrawAll();
  void redrawChanged();
  void drawFooter(GdiDC* dc);
  void drawInfoTip(GdiDC* dc);
  int32_t computePointLevel();
  void reportReads();
  bool hotValid() const { return hot_ >= 0 && hot_ < kViewerNoItem && static_cast<size_t>(hot_) < items_.size(); }

  Form* owner_ = nullptr;
  ViewerqvParent* host_ = nullptr;
  PageDef* page_ = nullptr;
  std::shared_ptr<PointFetch> fetch_;
  std::unique_ptr<PointItemList> pointList_;
  std::unique_ptr<HistItemList> histList_;
  std::vector<CountedPtr<ViewerPageItem>> items_;
  bool framed_ = true;
  int32_t height_ = 0, width_ = 0;
  std::unique_ptr<SizedDrawingTools> tools_;
  std::unique_ptr<DIBSect> hitMap_;
  std::unique_ptr<DragProcessor> drag_;
  int32_t hot_ = kViewerNoItem;
  int32_t updateFlags_ = 0;
  double scale_ = 1.0;
  int32_t pointLevel_ = 4;
  std::mutex lock_;  // a page change never meets a half-built item set
  std::unique_ptr<GdiFont> footerFont_;
  ViewerTickPhase tickPhase_ = ViewerTickPhase::Start;
  uint32_t readsReported_ = 0;  // the data manager's read count the host last heard of
  char footer_[512] = {};
};
