/*
 * Passes each form callback to the helpers in order and stops at the first that returns true. Two
 * flags filter what gets through: closed_ holds back values while the helpers load or the window
 * is hidden, and readOnly_ holds back selections. bindBlock must come before show, because loading
 * reads the bound block.
 */
#include "editor/fncblk_editor/fncblkeditor.h"

namespace {

// The common controls that follow the read-only flag.
constexpr int kCommonEditable[] = {kCtlName,     kCtlDescription, kCtlRegister,  kCtlBroadcasts,
                                   kCtlUnits,    kCtlScaleLow,    kCtlScaleHigh, kCtlFormat};

// The clock editor's view buttons work in a read-only editor too.
bool passesReadOnly(int id) { return id >= 1343 && id <= 1345; }

}  // namespace

FncBlkEditor::FncBlkEditor(int dialogId, const ItemDef* const* defs, Form* parent, BlkEditorMgrParent* host,
                           EditorHelpers helpers)
    : Form(dialogId, defs, parent, true, false), helpers_(std::move(helpers)), host_(host) {
  for (auto& h : helpers_) h->attach(this);
}

FncBlkEditor::~FncBlkEditor() = default;

void FncBlkEditor::bindBlock(DeviceDef* device, FncBlkDef* block) {
  for (auto& h : helpers_) h->bind(device, block);
}

void FncBlkEditor::show(bool readOnly) {
  // Done before the loads, since the common helper then disables the name again for a reserved
  // block name.
  for (int id : kCommonEditable) Enable(id, !readOnly);
  // Must be set before the loads, where helpers ask isReadOnly.
  readOnly_ = readOnly;
  closed_ = true;
  for (auto& h : helpers_) h->load();
  closed_ = false;
  Show();
}

void FncBlkEditor::reloadAll() {
  for (auto& h : helpers_) h->load();
}

void FncBlkEditor::closeEditor() {
  // Set before hiding, so that a value reported on the way out is dropped by newvalue.
  closed_ = true;
  Hide();
}

bool FncBlkEditor::dropBlock(int32_t blockIndex) {
  for (auto& h : helpers_) {
    if (h->dropBlock(blockIndex)) return true;
  }
  return false;
}

void FncBlkEditor::notifyBlockEdited() {
  if (host_ != nullptr) host_->BlockEdited();
}

bool FncBlkEditor::Action(int id) {
  for (auto& h : helpers_) {
    if (h->action(id)) return true;
  }
  return false;
}

bool FncBlkEditor::newvalue(int id, FormValue& value, int ix) {
  if (closed_) return false;
  for (auto& h : helpers_) {
    if (h->newvalue(id, value, ix)) return true;
  }
  return false;
}

bool FncBlkEditor::newselect(int id, int ix, int select) {
  // In a read-only editor only the ids 1343 to 1345 reach the helpers.
  if (readOnly_ && !passesReadOnly(id)) return false;
  for (auto& h : helpers_) {
    if (h->newselect(id, ix, select)) return true;
  }
  return false;
}

void FncBlkEditor::focus(int id, bool gained) {
  for (auto& h : helpers_) {
    if (h->focus(id, gained)) return;
  }
}
