// makeBlockEditor: the editor of a block type, built from the catalogue.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/fncblk_editor/blkcatalogue.h"
#include "editor/fncblk_editor/fncblkeditor.h"

// The editor of a type 1..40 under the pane; null for any other type.
FncBlkEditor* makeBlockEditor(int32_t typeId, Form* parent, BlkEditorMgrParent* host);

// The helper a catalogue entry stands for.
std::unique_ptr<EditorHelper> makeEditorHelper(const HelperSpec& spec);
