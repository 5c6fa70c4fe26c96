// FncBlkEditor: the modeless dialog that edits one function block in place.
// One editor serves every block of its type in turn; it is hidden, never
// destroyed, when closed. Its helpers do the work.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/fncblk_editor/editorhelper.h"
#include "forms_src/form.h"

class DeviceDef;
class FncBlkDef;

// What the editors tell the program pane: a change the canvas draws.
class BlkEditorMgrParent {
 public:
  virtual ~BlkEditorMgrParent() = default;
  virtual void BlockEdited() = 0;
};

using EditorHelpers = std::vector<std::unique_ptr<EditorHelper>>;

// Ids of the controls every block dialog may have.
enum CommonBlockControl : int {
  kCtlCancel = kIdCancel,
  kCtlClose = 1025,
  kCtlFloat32 = 1058,
  kCtlInt16 = 1059,
  kCtlRegister = 1079,
  kCtlFormat = 1080,
  kCtlScaleHigh = 1081,
  kCtlScaleLow = 1082,
  kCtlName = 1083,
  kCtlUnits = 1084,
  kCtlBroadcasts = 1210,
  kCtlManualOverride = 1211,
  kCtlDescription = 1464,
  kCtlHelp = 2143,
};

class FncBlkEditor : public Form {
 public:
  FncBlkEditor(int dialogId, const ItemDef* const* defs, Form* parent, BlkEditorMgrParent* host,
               EditorHelpers helpers);
  ~FncBlkEditor() override;

  // Binds every helper, in order, to the device and block.
  void bindBlock(DeviceDef* device, FncBlkDef* block);
  // Loads the helpers while still closed (so the values the controls report
  // back while being filled change nothing), then shows the window.
  void show(bool readOnly);
  void reloadAll();
  void closeEditor();
  bool isClosed() const { return closed_; }
  bool isReadOnly() const { return readOnly_; }
  bool dropBlock(int32_t blockIndex);
  void notifyBlockEdited();
  int32_t helperCount() const { return static_cast<int32_t>(helpers_.size()); }
  const EditorHelper* helper(int32_t i) const { return helpers_.at(static_cast<size_t>(i)).get(); }

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void focus(int id, bool gained) override;

 private:
  EditorHelpers helpers_;
  bool closed_ = true;
  bool readOnly_ = false;
  BlkEditorMgrParent* host_;
};
