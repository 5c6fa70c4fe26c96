// The pane's tool bar: its button table, which block buttons show for the
// device type, its one or two rows, and what a chosen button does.
#include <algorithm>

#include "editor/iodev_prog/iodevprog.h"
#include "mainform/mainsync.h"
#include "forms_src/itemdef.h"
#include "model/devicedef.h"
#include "model/devtables.h"

namespace {

enum ButtonKind { kPush = 1, kRadio = 3 };
// Text indices in iodevProgButtonTexts.
enum ButtonText { kTextAdjustView = 0, kTextRunMode, kTextEditMode, kTextPageScroll, kTextAdjustHorz, kTextAddBlock };

// Block type and image of each Add Block button, in tool-bar order.
constexpr int kBlockButtons[][2] = {
    {5, 5},   {6, 6},   {14, 21}, {15, 22}, {7, 7},   {31, 29}, {23, 20}, {8, 8},   {19, 16}, {9, 9},
    {10, 10}, {11, 11}, {22, 19}, {12, 12}, {17, 14}, {18, 15}, {20, 17}, {21, 18}, {13, 13}, {27, 23},
    {28, 24}, {29, 25}, {30, 26}, {25, 28}, {32, 30}, {26, 31}, {33, 32}, {36, 33}, {37, 34}, {38, 35},
};
static_assert(4 + std::size(kBlockButtons) == kIODEVProgButtons);

struct ButtonTable {
  int rows[(kIODEVProgButtons + 1) * 4] = {};
  ButtonTable() {
    const int fixed[4][4] = {{kPush, 0, kCmdAdjustView, kTextAdjustView},
                             {kRadio, 1, kCmdRunMode, kTextRunMode},
                             {kRadio, 2, kCmdEditMode, kTextEditMode},
                             {kRadio, 3, kCmdPageScroll, kTextPageScroll}};
    int* r = rows;
    for (const auto& f : fixed) r = std::copy(std::begin(f), std::end(f), r);
    for (const auto& b : kBlockButtons) {
      const int row[4] = {kRadio, b[1], kCmdRunMode + b[0], kTextAddBlock};
      r = std::copy(std::begin(row), std::end(row), r);
    }
  }
};

const ButtonTable& buttonTable() {
  static const ButtonTable table;
  return table;
}

}  // namespace

const int* iodevProgButtons() { return buttonTable().rows; }

const char* iodevProgButtonTexts() {
  return "Adjust View\0Run Mode\0Edit Mode\0Page Scroll\0Adjust Horizontal\0Add Block\0";
}

const ItemDef* const* iodevProgItemDefs() {
  static const int* const kSets[] = {iodevProgButtons(), nullptr};
  static const CctrlItemDef canvas(kDevProgqvControlId, 0, kOptGrowWidth | kOptGrowHeight);
  static const ToolBarItemDef toolbar(kIODEVProgToolbar, kIODEVProgStrip, kIODEVProgImages, iodevProgButtonTexts(),
                                      kSets, kOptGrowWidth);
  static const ItemDef* const kDefs[] = {&canvas, &toolbar, nullptr};
  return kDefs;
}

void IODEVProg::updateBlockButtons() {
  buttonMask_.fill(0);
  std::fill_n(buttonMask_.begin(), kIODEVProgFixedButtons, 1);
  visibleButtons_ = kIODEVProgFixedButtons;
  if (device_ != nullptr) {
    const int32_t devType = device_->getDevType();
    const int* rows = iodevProgButtons();
    for (int i = kIODEVProgFixedButtons; i < kIODEVProgButtons; ++i) {
      if (!blockAllowedOnDevice(devType, rows[i * 4 + 2] - kCmdRunMode)) continue;
      buttonMask_[static_cast<size_t>(i)] = 1;
      ++visibleButtons_;
    }
  }
  SetText(kIODEVProgToolbar, buttonMask_.data(), kIODEVProgButtons);
}

void IODEVProg::updateRunButton() {
  runFlag_ = false;
  const RuntimeRef rt = runtime();
  if (device_ != nullptr && rt && !rt->IsOffline()) {
    bool dataReady = false;
    RTStatus st = rt->DevGetStatus(deviceCord(), dataReady);
    runFlag_ = st.IsOk() && dataReady;
  }
  // Selecting a button that is not the selected one reaches toolbarSelect.
  SetNum(kIODEVProgToolbar, 1, runFlag_ ? 1 : 2);
}

void IODEVProg::set_blk_selector_height() {
  const int width = ItemWidth(kIODEVProgToolbar);
  const bool two = width < kIODEVProgButtonWidth * visibleButtons_;
  if (two == twoRows_) return;
  twoRows_ = two;
  const int canvasLeft = ItemLeft(kDevProgqvControlId);
  const int canvasWidth = ItemWidth(kDevProgqvControlId);
  const int canvasHeight = ItemHeight(kDevProgqvControlId);
  if (two) {
    ResizeItem(kIODEVProgToolbar, width, toolbarHeight2_);
    ResizeItem(kDevProgqvControlId, canvasWidth, canvasHeight - extraHeight_);
    MoveItem(kDevProgqvControlId, canvasLeft, canvasTop2_);
  } else {
    ResizeItem(kIODEVProgToolbar, width, toolbarHeight_);
    ResizeItem(kDevProgqvControlId, canvasWidth, canvasHeight + extraHeight_);
    MoveItem(kDevProgqvControlId, canvasLeft, canvasTop_);
  }
}

// Every edit of the program gives the device a new program stamp: the
// reader asks for the values of the program the device runs now, not of
// the one the pane was opened on (the runtime refuses those as out of sync).
void IODEVProg::followDeviceProgram() { reader_.SetSource(contents_.get(), runtime(), deviceCord()); }

bool IODEVProg::toolbarSelect(int id, int command, int selected) {
  if (id == kIODEVProgToolbar && selected != 0) {
    if (command == kCmdRunMode) {
      if (runFlag_) {
        followDeviceProgram();
        if (canvas_ != nullptr) canvas_->SetRunMode();
      } else if (mainFormSync() != nullptr && mainFormSync()->syncDeviceProgram(runtime().get(), device_)) {
        followDeviceProgram();
        if (canvas_ != nullptr) canvas_->SetRunMode();
        runFlag_ = true;
      } else {
        // Back to Edit Mode once this choice has settled in the tool bar: a
        // radio choice made from inside its own report would be dropped.
        PostUserMsg(kMsgEditMode, 0);
      }
    } else if (command == kCmdEditMode) {
      if (canvas_ != nullptr) canvas_->SetEditMode();
      runFlag_ = false;
      if (const RuntimeRef rt = device_ != nullptr ? runtime() : RuntimeRef()) rt->CancelTempScan(deviceCord());
    } else if (command == kCmdPageScroll) {
      if (canvas_ != nullptr) canvas_->SetPageScrollMode();
    } else if (command >= kCmdFirstBlock) {
      if (canvas_ != nullptr) canvas_->BeginInsertBlock(command - kCmdRunMode);
      runFlag_ = false;
    }
  }
  redraw();
  return true;
}

bool IODEVProg::blockCommand(int id) {
  if (id < kCmdCutBlocks || id > kCmdDeleteBlocks) return false;
  if (runFlag_ || !contents_) return true;
  bool changed = false;
  switch (id) {
    case kCmdCutBlocks:
      changed = contents_->CutSelected();
      break;
    case kCmdCopyBlocks:
      contents_->CopySelected();
      break;
    case kCmdPasteBlocks:
      changed = contents_->Paste();
      break;
    default:
      changed = contents_->DeleteSelected();
      break;
  }
  if (changed) redrawAll();
  return true;
}
