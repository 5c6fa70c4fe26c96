// The program pane: construction, the pane operations, the device and its
// contents, the canvas's requests, the editors and the live-value hand-over.
#include "editor/iodev_prog/iodevprog.h"
#include "editor/fncblk_editor/blkeditors.h"

#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/qvdef.h"
#include "qvtoolslib/textutil.h"

IODEVProg::IODEVProg(Form* parent, BlockEditorMaker editorMaker)
    : MsgBase("IODEVProg", -1),
      Form(kIODEVProgDialog, iodevProgItemDefs(), parent, true, false),
      parentForm_(parent),
      reader_(this, this) {
  toolbarHeight_ = ItemHeight(kIODEVProgToolbar);
  toolbarHeight2_ = 2 * toolbarHeight_;
  extraHeight_ = toolbarHeight_;
  canvasTop_ = ItemTop(kDevProgqvControlId);
  canvasTop2_ = canvasTop_ + extraHeight_;
  // The canvas takes this pane as its host and answers with its interface.
  canvas_ = static_cast<DevProgqv*>(Query(kDevProgqvControlId, static_cast<DevProgqvParent*>(this)));
  // Without a maker of the caller's the editors come from the catalogue.
  editors_.reset(makeBlkEditorMgr(this, this, editorMaker ? std::move(editorMaker) : BlockEditorMaker(makeBlockEditor)));
  reader_.Start(nullptr, 0);
}

IODEVProg::~IODEVProg() {
  // The reader first: it is let go at once; a read in flight ends on its
  // thread, which touches nothing of the pane afterwards.
  reader_.Shutdown();
  editors_.reset();
  if (canvas_ != nullptr) {
    canvas_->SetContents(nullptr);
    Query(kDevProgqvControlId, static_cast<DevProgqvParent*>(nullptr));
  }
  contents_.reset();
}

QVDevPage* makeIODEVProg(Form* parent, BlockEditorMaker editorMaker) {
  return new IODEVProg(parent, std::move(editorMaker));
}

DefCord IODEVProg::deviceCord() const { return cordOf(device_); }

RuntimeRef IODEVProg::runtime() const {
  return theProject && device_ != nullptr ? theProject->runtimeOfCord(deviceCord()) : RuntimeRef();
}

void IODEVProg::RequestLiveRefresh() {
  // Each read goes to the runtime the project runs at that moment.
  reader_.SetSource(contents_.get(), shown_ ? runtime() : RuntimeRef(), deviceCord());
  reader_.RequestRefresh();
}

void IODEVProg::redraw() {
  if (canvas_ != nullptr) canvas_->Redraw();
}

void IODEVProg::redrawAll() {
  if (canvas_ != nullptr) canvas_->RedrawAll();
}

void IODEVProg::show() {
  reloadContents();
  shown_ = true;
  Show();
}

void IODEVProg::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  MoveTo(x, y);
  ResizeItem(0, width, height);
  show();
}

void IODEVProg::hide() {
  shown_ = false;
  reader_.SetSource(contents_.get(), RuntimeRef(), deviceCord());
  if (canvas_ != nullptr) canvas_->ReleaseDrawingTools();
  Hide();
}

void IODEVProg::setCord(DefCord cord) {
  SyncLockGuard guard(reader_.Lock());
  device_ = cord.isEmpty() || !theProject ? nullptr : theProject->deviceOfCord(cord);
  if (shown_) reloadContents();
}

void IODEVProg::reloadContents() {
  SyncLockGuard guard(reader_.Lock());
  CountedPtr<ProqvContentsMgr> old = contents_;
  contents_.reset();
  if (device_ != nullptr) {
    contents_.reset(dynamic_cast<ProqvContentsMgr*>(makeProqvContents(device_, this)));
  }
  if (canvas_ != nullptr) canvas_->SetContents(contents_.get());
  reader_.SetSource(contents_.get(), runtime(), deviceCord());
  // The canvas and the reader have let go of the old contents.
  old.reset();
  updateBlockButtons();
  updateRunButton();
  set_blk_selector_height();
}

bool IODEVProg::Action(int id) {
  trace(__FILE__, __LINE__, "mainform action id=%d sx=%d\n", id, 0);
  if (id == kCmdAdjustView && device_ != nullptr) {
    showViewMagDlg(this, this, device_->getSettingC(), device_->getSettingB());
  }
  return false;
}

void IODEVProg::timer() {
  if (shown_ && canvas_ != nullptr) canvas_->AnimateTick();
}

void IODEVProg::usermsg(intptr_t wparam, intptr_t) {
  if (wparam == kMsgEditMode) {
    UpdateToolbar();
  } else if (wparam == kMsgLiveValues && canvas_ != nullptr) {
    canvas_->LiveValuesReady();
  }
}

void IODEVProg::SetAutoManual(DefCord cord, uint8_t state) {
  if (const RuntimeRef rt = runtime()) rt->DevSetBlkAutoManV(cord, state);
}

void IODEVProg::SetValue(DefCord cord, float value) {
  if (const RuntimeRef rt = runtime()) rt->DevSetV(cord, value);
}

void IODEVProg::CanvasResized() {
  if (shown_) redraw();
}

void IODEVProg::UpdateToolbar() { SetNum(kIODEVProgToolbar, 1, 2); }

void IODEVProg::OpenBlockEditor(int32_t x, int32_t y, int32_t blockIndex) {
  if (device_ == nullptr || !contents_ || !editors_) return;
  FncBlkDef* def = contents_->GetBlockDef(blockIndex);
  if (def == nullptr) return;
  editors_->OpenEditor(x, y, device_, device_->indexOfBlockDef(def), runFlag_);
}

int32_t IODEVProg::GetDeviceType() { return device_ != nullptr ? device_->getDevType() : 0; }

void IODEVProg::SetMagnification(int32_t zoom, int32_t pageWidth) {
  if (canvas_ == nullptr) return;
  canvas_->SetMagnification(zoom, pageWidth);
  canvas_->Redraw();
}

void IODEVProg::BlockEdited() {
  if (contents_) contents_->Rebuild();
  redrawAll();
}
