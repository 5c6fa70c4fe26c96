#include "editor/fncblk_editor/blkeditors.h"

#include "editor/fncblk_editor/fncblkeditorhlp.h"
#include "editor/fncblk_editor/typehelpers.h"

std::unique_ptr<EditorHelper> makeEditorHelper(const HelperSpec& spec) {
  switch (spec.kind) {
    case HelperKind::Common:
      return std::make_unique<FncBlkEditorHlp>();
    case HelperKind::TBL:
      return std::make_unique<TBLFncBlkEditorHlp>();
    case HelperKind::SNP:
      return std::make_unique<SNPFncBlkEditorHlp>();
    case HelperKind::SCH:
      return std::make_unique<SCHFncBlkEditorHlp>();
    case HelperKind::EM:
      return std::make_unique<EMFncBlkEditorHlp>();
    default:
      // Not built yet: Input, Param, ParamD, ToggleParam, Toggle, HMS, Net,
      // AI, AO, AV, DV, FX, PID, LVD, CTR, SYS, PIR, CLK, WV, WFV, TXT, SCAN,
      // RTC, CI, FI. Their ids and field accessors are in spec.
      return nullptr;
  }
}

FncBlkEditor* makeBlockEditor(int32_t typeId, Form* parent, BlkEditorMgrParent* host) {
  const EditorSpec* spec = editorSpecOf(typeId);
  if (spec == nullptr) return nullptr;
  EditorHelpers helpers;
  for (const HelperSpec& h : spec->helpers) {
    if (auto helper = makeEditorHelper(h)) helpers.push_back(std::move(helper));
  }
  return new FncBlkEditor(spec->dialogId, spec->defs, parent, host, std::move(helpers));
}
