// IODEVProg: the program tab of a device pane. A form on dialog 564 with
// the program canvas (control 2138) under a tool bar (1020) of mode and Add
// Block buttons; it owns the device's canvas model and the block editors,
// switches the canvas between its modes and runs the reader that brings the
// device's live values in run mode.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "editor/contentsmgrparent.h"
#include "editor/fncblk_editor/blkeditormgr.h"
#include "editor/iodevprogreader.h"
#include "editor/proqvcontents.h"
#include "editor/qvdevpage.h"
#include "editor/ui/devprogqv.h"
#include "editor/viewmag.h"
#include "forms_src/form.h"
#include "model/project_mgr.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/msgmgr.h"

class DeviceDef;

// Dialog, controls and tool-bar resources of the pane.
constexpr int kIODEVProgDialog = 564;
constexpr int kIODEVProgToolbar = 1020;
constexpr int kIODEVProgStrip = 101;
constexpr int kIODEVProgImages = 36;
constexpr int kIODEVProgButtons = 34;
// Buttons 0..4 always show; the block buttons after them by device type.
constexpr int kIODEVProgFixedButtons = 5;
// A button needs this many pixels of tool-bar width, else two rows.
constexpr int kIODEVProgButtonWidth = 39;

// Commands of the tool bar and of the main window's Edit menu.
enum IODEVProgCommand : int {
  kCmdAdjustView = 8000,
  kCmdRunMode = 9001,
  kCmdEditMode = 9002,
  kCmdPageScroll = 9003,
  kCmdFirstBlock = 9006,  // 9001 + block type
  kCmdCutBlocks = 2139,
  kCmdCopyBlocks = 2140,
  kCmdPasteBlocks = 2141,
  kCmdDeleteBlocks = 2142,
};

// User messages of the pane's form.
enum IODEVProgMessage : intptr_t {
  kMsgEditMode = 0,      // select Edit Mode (a read failed, or the canvas asks)
  kMsgLiveValues = 1,    // the reader stored a read: hand it to the canvas
};

// The button table: kind, image, command, text index (texts below), ended
// by a row of zeros.
const int* iodevProgButtons();
// "Adjust View", "Run Mode", "Edit Mode", "Page Scroll", "Adjust Horizontal",
// "Add Block".
const char* iodevProgButtonTexts();
const ItemDef* const* iodevProgItemDefs();

class IODEVProg : public MsgBase,
                  public QVDevPage,
                  public Form,
                  public ContentsMgrParent,
                  public DevProgqvParent,
                  public ViewMagParent,
                  public BlkEditorMgrParent,
                  public IODEVProgReaderParent {
 public:
  IODEVProg(Form* parent, BlockEditorMaker editorMaker);
  ~IODEVProg() override;

  // QVDevPage.
  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override;
  bool command(int32_t id) override { return blockCommand(id); }
  void setCord(DefCord cord) override;

  // Form.
  bool Action(int id) override;
  bool newselect(int id, int ix, int select) override { return toolbarSelect(id, ix, select); }
  void sized() override { set_blk_selector_height(); }
  void timer() override;
  void usermsg(intptr_t wparam, intptr_t lparam) override;

  // ContentsMgrParent.
  void SetAutoManual(DefCord cord, uint8_t state) override;
  void SetValue(DefCord cord, float value) override;

  // DevProgqvParent.
  void RequestLiveRefresh() override;
  void CanvasResized() override;
  void UpdateToolbar() override;
  void OpenBlockEditor(int32_t x, int32_t y, int32_t blockIndex) override;
  int32_t GetDeviceType() override;

  // ViewMagParent.
  void SetMagnification(int32_t zoom, int32_t pageWidth) override;
  // BlkEditorMgrParent.
  void BlockEdited() override;
  // IODEVProgReaderParent (reader thread).
  void LiveValuesStored() override { PostUserMsg(kMsgLiveValues, 0); }
  void LiveReadFailed() override { PostUserMsg(kMsgEditMode, 0); }

  void reloadContents();
  bool toolbarSelect(int id, int command, int selected);
  void followDeviceProgram();
  bool blockCommand(int id);
  void set_blk_selector_height();
  void updateBlockButtons();
  void updateRunButton();

  // State.
  bool RunFlag() const { return runFlag_; }
  bool TwoRows() const { return twoRows_; }
  bool Shown() const { return shown_; }
  int VisibleButtons() const { return visibleButtons_; }
  const std::array<char, kIODEVProgButtons>& ButtonMask() const { return buttonMask_; }
  DevProgqv* Canvas() const { return canvas_; }
  ProqvContentsMgr* Contents() const { return contents_.get(); }
  DeviceDef* Device() const { return device_; }
  IODEVProgReader& Reader() { return reader_; }
  BlkEditorMgr* Editors() const { return editors_.get(); }

 private:
  // The device's runtime as the project runs it now: a rebuild replaces it,
  // so neither the pane nor its reader keeps one while the pane is hidden.
  RuntimeRef runtime() const;
  bool hasRuntime() const { return static_cast<bool>(runtime()); }
  DefCord deviceCord() const;
  void redraw();
  void redrawAll();

  bool shown_ = false;
  DeviceDef* device_ = nullptr;
  Form* parentForm_;
  DevProgqv* canvas_ = nullptr;
  CountedPtr<ProqvContentsMgr> contents_;
  int visibleButtons_ = kIODEVProgFixedButtons;
  std::array<char, kIODEVProgButtons> buttonMask_{};
  bool twoRows_ = false;
  int toolbarHeight_ = 0, toolbarHeight2_ = 0, extraHeight_ = 0, canvasTop_ = 0, canvasTop2_ = 0;
  bool runFlag_ = false;
  std::unique_ptr<BlkEditorMgr> editors_;
  // Last: the thread goes before anything it reads.
  IODEVProgReader reader_;
};

// The pane for a device pane's form; the caller owns it. Editors come from
// editorMaker (empty: no block editors).
QVDevPage* makeIODEVProg(Form* parent, BlockEditorMaker editorMaker = {});
