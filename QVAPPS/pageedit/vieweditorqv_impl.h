// The page editor's body (read by its tests).
#pragma once

#include <memory>
#include <vector>

#include "Graphics/sizedtools.h"
#include "QVAPPS/pageedit/pagecontents.h"
#include "QVAPPS/pageedit/vieweditorqv.h"
#include "forms_src/cctrl.h"
#include "forms_src/dibsect.h"
#include "forms_src/dragparents.h"
#include "platform/gdi/gdiobjects.h"
#include "qvtoolslib/msgmgr.h"

// Pending work, done by Update from the highest bit down.
enum EditorUpdate : int32_t {
  kEditorRetool = 0x20,
  kEditorDrawAll = 0x10,
  kEditorInvalidate = 0x04,
};

// Only the first 255 items are painted into the hit map (i + 1; 0 = none).
constexpr int32_t kEditorHitItems = 255;

class ViewEditorqvImpl final : public ViewEditorqv, public Cctrl, public MsgBase {
 public:
  explicit ViewEditorqvImpl(QWidget* window);
  ~ViewEditorqvImpl() override;

  // ViewEditorqv
  void SetPage(PageDef* page) override;
  void SetTool(int32_t kind) override;
  bool Paste() override;
  bool Delete() override;
  void Copy() override;
  bool Cut() override;
  void Refresh() override;
  // Cctrl
  void Init(Form* form, const int* parameter) override;
  void* Query(void* parent) override;
  void Sized(int width, int height) override;
  void Paint(QPainter& painter) override;
  void KeyDown(int key, int flags) override;
  void Mouse(int button, int kind, int x, int y, int keys) override;
  void OnDestroy() override { delete this; }

  void Update();

  // For the drag processors and the tests.
  void MarkFlags(int32_t flags) { updateFlags_ |= flags; }
  PageContents* Contents() const { return contents_.get(); }
  SizedDrawingTools* Tools() const { return tools_.get(); }
  DIBSect* HitMap() const { return hitMap_.get(); }
  PageDef* Page() const { return page_; }
  ViewqvParent* Host() const { return host_; }
  int32_t Tool() const { return tool_; }
  int32_t Hot() const { return hot_; }
  int32_t Flags() const { return updateFlags_; }
  bool Dragging() const { return drag_ != nullptr; }
  bool BandShown() const { return bandShown_; }
  void SetBand(const GdiRect& band, bool shown) {
    band_ = band;
    bandShown_ = shown;
  }
  const GdiRect& Band() const { return band_; }
  void SetHot(int32_t hot) { hot_ = hot; }
  // Places the definition made for the tool at the screen point (page units).
  void PlaceNewItem(int x, int y);

 private:
  void retool();
  void redrawAll();
  DragProcessor* press(int x, int y, int keys);
  void edit(int x, int y);
  int32_t itemAt(int x, int y) const;
  void arrowMove(int dx, int dy);

  Form* owner_ = nullptr;
  ViewqvParent* host_ = nullptr;
  std::unique_ptr<DIBSect> hitMap_;
  std::unique_ptr<SizedDrawingTools> tools_;
  PageDef* page_ = nullptr;
  std::unique_ptr<PageContents> contents_;
  std::unique_ptr<DragProcessor> drag_;
  int32_t tool_ = 0;
  GdiRect band_;
  bool bandShown_ = false;
  int32_t hot_ = 0;
  int32_t updateFlags_ = 0;
  int32_t height_ = 0, width_ = 0;
  double scale_ = 1.0;
};

// The drags of the editor (made by its press and arrow keys).
DragProcessor* newNewItemDragProcessor(ViewEditorqvImpl* editor);
DragProcessor* newItemMoverDragProcessor(ViewEditorqvImpl* editor, int originX, int originY);
DragProcessor* newGraphResizeDragProcessor(ViewEditorqvImpl* editor, PageGrItem* item);
DragProcessor* newViewerSelectionDragProcessor(ViewEditorqvImpl* editor, int x, int y, int keys);
