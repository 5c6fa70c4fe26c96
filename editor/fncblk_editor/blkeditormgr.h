// BlkEditorMgr: the block editors of one program pane - one cached editor per
// block type, made on the first open of a block of that type and reused for
// every later block of the type, at most one of them current.
#pragma once

#include <cstdint>
#include <functional>

#include "editor/fncblk_editor/blkeditors.h"
#include "editor/fncblk_editor/fncblkeditor.h"

class DeviceDef;
class Form;

constexpr int32_t kEditorCacheSize = 41;  // block type ids 0..40

// Makes the editor of a block type under the pane; null when the type has
// none (type 0 among them).
using BlockEditorMaker = std::function<FncBlkEditor*(int32_t typeId, Form* parent, BlkEditorMgrParent* host)>;

class BlkEditorMgr {
 public:
  virtual ~BlkEditorMgr() = default;
  // (x, y) relative to the parent form: the editor opens with its right edge
  // there, vertically centred on it, never at a negative position.
  virtual void OpenEditor(int32_t x, int32_t y, DeviceDef* device, int32_t blockIndex, bool readOnly) = 0;
  // Closes the current editor, with its change check, if it is open.
  virtual void CloseEditor() = 0;
  // Offers a dropped block of the device to the open editor.
  virtual bool DropBlock(int32_t blockIndex) = 0;
  // The editor last opened, or null.
  virtual FncBlkEditor* CurrentEditor() = 0;
  // The cached editor of a type, or null.
  virtual FncBlkEditor* CachedEditor(int32_t typeId) = 0;
};

// The manager deletes its cached editors when it is deleted. The editors
// come from the catalogue unless another maker is handed in.
BlkEditorMgr* makeBlkEditorMgr(Form* parent, BlkEditorMgrParent* host, BlockEditorMaker maker = makeBlockEditor);
