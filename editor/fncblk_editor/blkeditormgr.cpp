/*
 * Opens, closes and reuses the block editors of a pane. OpenEditor first closes the current
 * editor, then fetches or makes the one for the block's type, places it, binds the block and shows
 * it. The cache owns the editors, while current_ only points into it and may refer to an editor
 * that is already closed.
 */
#include "editor/fncblk_editor/blkeditormgr.h"

#include <algorithm>
#include <memory>

#include "model/devicedef.h"
#include "model/fncblkdef.h"

namespace {

class BlkEditorMgrImpl : public BlkEditorMgr {
 public:
  BlkEditorMgrImpl(Form* parent, BlkEditorMgrParent* host, BlockEditorMaker maker)
      : parent_(parent), host_(host), maker_(std::move(maker)) {}

  void OpenEditor(int32_t x, int32_t y, DeviceDef* device, int32_t blockIndex, bool readOnly) override {
    CloseEditor();
    if (device == nullptr) return;
    CountedPtr<FncBlkDef> block = device->getBlockAt(blockIndex);
    if (block.isEmpty()) return;
    FncBlkEditor* editor = editorOf(block->blockType());
    if (editor == nullptr) return;
    // Set before the closed check, so that an editor that refuses to close becomes current again
    // after CloseEditor cleared it.
    current_ = editor;
    // An editor of this type still open after a refused close keeps its block:
    // ask once more, and if it refuses again only bring it forward.
    if (!editor->isClosed()) {
      editor->Action(kCtlCancel);
      if (!editor->isClosed()) {
        editor->Activate();
        return;
      }
    }
    place(editor, x, y);
    editor->bindBlock(device, block.get());
    editor->show(readOnly);
  }

  void CloseEditor() override {
    if (current_ == nullptr || current_->isClosed()) return;
    current_->Action(kCtlCancel);
    // Cleared even when the editor refused the cancel, so callers have to ask the editor itself
    // whether it is closed.
    current_ = nullptr;
  }

  bool DropBlock(int32_t blockIndex) override {
    if (current_ == nullptr || current_->isClosed()) return false;
    if (!current_->dropBlock(blockIndex)) return false;
    current_->Show();
    current_->Activate();
    return true;
  }

  FncBlkEditor* CurrentEditor() override { return current_; }
  FncBlkEditor* CachedEditor(int32_t typeId) override {
    return typeId >= 0 && typeId < kEditorCacheSize ? cache_[typeId].get() : nullptr;
  }

 private:
  FncBlkEditor* editorOf(int32_t typeId) {
    if (typeId < 0 || typeId >= kEditorCacheSize) return nullptr;
    // When the maker returns null the slot stays empty, and the next open asks it again.
    if (cache_[typeId] == nullptr && maker_) {
      CloseEditor();
      cache_[typeId].reset(maker_(typeId, parent_, host_));
    }
    return cache_[typeId].get();
  }

  void place(FncBlkEditor* editor, int32_t x, int32_t y) {
    int32_t left = parent_ != nullptr ? parent_->ItemLeft(0) : 0;
    int32_t top = parent_ != nullptr ? parent_->ItemTop(0) : 0;
    // With x 300, parent left 100 and editor width 250 the left edge is 150; a negative result
    // becomes 0.
    int32_t ex = std::max(0, x + left - editor->ItemWidth(0));
    int32_t ey = std::max(0, y + top - editor->ItemHeight(0) / 2);
    editor->MoveTo(ex, ey);
  }

  Form* parent_;
  BlkEditorMgrParent* host_;
  BlockEditorMaker maker_;
  std::unique_ptr<FncBlkEditor> cache_[kEditorCacheSize];
  FncBlkEditor* current_ = nullptr;
};

}  // namespace

BlkEditorMgr* makeBlkEditorMgr(Form* parent, BlkEditorMgrParent* host, BlockEditorMaker maker) {
  return new BlkEditorMgrImpl(parent, host, std::move(maker));
}
