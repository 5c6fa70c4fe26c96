// EditorHelper: one binding of a few dialog controls of a block editor to a
// few fields of the edited block definition. The editor forwards each form
// callback to its helpers in order until one of them takes it.
#pragma once

#include <cstdint>

class DeviceDef;
class FncBlkDef;
class FncBlkEditor;
class FormValue;

class EditorHelper {
 public:
  virtual ~EditorHelper() = default;

  // Remembers the editor; some helpers fill fixed lists here.
  virtual void attach(FncBlkEditor* editor) { editor_ = editor; }
  // Remembers the block (and the bound field in it), then loads.
  virtual void setBlock(FncBlkDef* block) {
    block_ = block;
    load();
  }
  // Copies the bound fields into the controls; disables them when read-only.
  virtual void load() {}
  // A block of the device (by index) was dropped on the editor.
  virtual bool dropBlock(int32_t) { return false; }
  virtual bool action(int32_t) { return false; }
  virtual bool newvalue(int32_t, FormValue&, int32_t) { return false; }
  virtual bool newselect(int32_t, int32_t, int32_t) { return false; }
  virtual bool focus(int32_t, bool) { return false; }

  void bind(DeviceDef* device, FncBlkDef* block) {
    device_ = device;
    setBlock(block);
  }

 protected:
  DeviceDef* device_ = nullptr;
  FncBlkEditor* editor_ = nullptr;
  FncBlkDef* block_ = nullptr;
};
