// The program canvas's modes with their cursors, and the factory that makes
// the canvas for its dialog control.
#include "editor/ui/canvascursors.h"
#include "editor/ui/devprogqv_impl.h"

namespace {

class DevProgqvFactory : public CctrlFactory {
 public:
  Cctrl* Create(int, QWidget* window, void*) override { return new DevProgqvImpl(window); }
};

DevProgqvFactory g_devProgqvFactory;

}  // namespace

void registerDevProgqvControl(int controlId) { registerCctrlFactory(&g_devProgqvFactory, controlId); }

void DevProgqvImpl::SetRunMode() {
  if (mode_ == kModeRun) return;
  mode_ = kModeRun;
  pending_ |= kRedrawMonitors;
  LoadStdCursor(Qt::ArrowCursor);
}

void DevProgqvImpl::SetPageScrollMode() {
  mode_ = kModePageScroll;
  LoadStdCursor(Qt::PointingHandCursor);
}

void DevProgqvImpl::SetEditMode() {
  if (mode_ == kModeEdit) return;
  mode_ = kModeEdit;
  pending_ |= kRedrawRender;
  LoadStdCursor(Qt::ArrowCursor);
}

void DevProgqvImpl::BeginInsertBlock(int32_t blockType) {
  if (mode_ == kModeRun) pending_ |= kRedrawRender;
  mode_ = kModeInsert;
  insertType_ = blockType;
  registerInsertionCursors();
  // A type without a cursor of its own gets the arrow.
  LoadCursor(insertionCursorId(blockType));
}
