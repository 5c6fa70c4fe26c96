/*
 * Builds the editor of a block type from its catalogue entry. makeBlockEditor looks the entry up,
 * has makeEditorHelper make a helper for each spec in it, and gives the dialog id, control
 * definitions and helpers to a new FncBlkEditor. makeEditorHelper tries the field kinds first,
 * then the kinds that serve one block type. The order of the spec list is kept, and it matters:
 * the editor offers a callback to its helpers in that order until one takes it.
 */
#include "editor/fncblk_editor/blkeditors.h"

#include "editor/fncblk_editor/clkeditorhlp.h"
#include "editor/fncblk_editor/fncblkeditorhlp.h"
#include "editor/fncblk_editor/inputhelpers.h"
#include "editor/fncblk_editor/iotypehelpers.h"
#include "editor/fncblk_editor/netparmhelper.h"
#include "editor/fncblk_editor/typehelpers.h"
#include "editor/fncblk_editor/valuetypehelpers.h"
#include "editor/fncblk_editor/weatherhelpers.h"

namespace {

using K = HelperKind;

// The helpers bound to a field group, made from their ids and accessor.
std::unique_ptr<EditorHelper> makeFieldHelper(const HelperSpec& s) {
  // The ids are read by position, and each kind takes its own number of them: one for Toggle, five
  // for ParamD, six for ToggleParam. The order in the catalogue must match the constructor called
  // here.
  const auto& id = s.ids;
  switch (s.kind) {
    case K::Input: return std::make_unique<InputEditorHlp>(id[0], s.mask, id[1], s.fieldAs<char>());
    case K::Param: return std::make_unique<ParameterEditorHlp>(id[0], id[1], id[2], id[3], s.fieldAs<BlkParm>());
    case K::ParamD:
      return std::make_unique<ParameterEditorHlpD>(id[0], id[1], id[2], id[3], id[4], s.fieldAs<BlkParm>());
    case K::ToggleParam:
      return std::make_unique<ToggleParameterEditorHlp>(id[0], id[1], id[2], id[3], id[4], id[5],
                                                        s.fieldAs<BlkParm>());
    case K::Toggle: return std::make_unique<ToggleEditorHlp>(id[0], s.fieldAs<int32_t>());
    case K::HMS: return std::make_unique<HMSEditorHlp>(id[0], id[1], id[2], s.fieldAs<int32_t>());
    case K::Net:
      return std::make_unique<NetParmEditorHlp>(standardNetParmIds(s.mask, id[0], id[1]), s.fieldAs<RemotePoint>());
    // Null here means "not a field kind" and sends makeEditorHelper on to makeTypeHelper.
    default: return nullptr;
  }
}

// The helpers of one block type's own fields.
std::unique_ptr<EditorHelper> makeTypeHelper(HelperKind kind) {
  switch (kind) {
    case K::AI: return std::make_unique<AIFncBlkEditorHlp>();
    case K::AO: return std::make_unique<AOFncBlkEditorHlp>();
    case K::AV: return std::make_unique<AVFncBlkEditorHlp>();
    case K::DV: return std::make_unique<DVFncBlkEditorHlp>();
    case K::FX: return std::make_unique<FXFncBlkEditorHlp>();
    case K::PID: return std::make_unique<PIDFncBlkEditorHlp>();
    case K::LVD: return std::make_unique<LVDFncBlkEditorHlp>();
    case K::CTR: return std::make_unique<CTRFncBlkEditorHlp>();
    case K::SYS: return std::make_unique<SYSFncBlkEditorHlp>();
    case K::PIR: return std::make_unique<PIRFncBlkEditorHlp>();
    case K::TBL: return std::make_unique<TBLFncBlkEditorHlp>();
    // Helpers are made before the FncBlkEditor that takes them, so the control class is registered
    // before the dialog is built.
    case K::CLK:
      // The clock dialog's schedule timeline is a custom control.
      registerTimelineControls({kCtlClkTimeline});
      return std::make_unique<CLKFncBlkEditorHlp>();
    case K::SNP: return std::make_unique<SNPFncBlkEditorHlp>();
    case K::WV: return std::make_unique<WVFncBlkEditorHlp>();
    case K::WFV: return std::make_unique<WFVFncBlkEditorHlp>();
    case K::TXT: return std::make_unique<TXTFncBlkEditorHlp>();
    case K::SCAN: return std::make_unique<SCANFncBlkEditorHlp>();
    case K::RTC: return std::make_unique<RTCFncBlkEditorHlp>();
    case K::SCH: return std::make_unique<SCHFncBlkEditorHlp>();
    case K::CI: return std::make_unique<CIFncBlkEditorHlp>();
    case K::FI: return std::make_unique<FIFncBlkEditorHlp>();
    case K::EM: return std::make_unique<EMFncBlkEditorHlp>();
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<EditorHelper> makeEditorHelper(const HelperSpec& spec) {
  // Common needs its own test, since neither switch has a case for it and it would end as null.
  if (spec.kind == K::Common) return std::make_unique<FncBlkEditorHlp>();
  if (auto helper = makeFieldHelper(spec)) return helper;
  return makeTypeHelper(spec.kind);
}

FncBlkEditor* makeBlockEditor(int32_t typeId, Form* parent, BlkEditorMgrParent* host) {
  const EditorSpec* spec = editorSpecOf(typeId);
  if (spec == nullptr) return nullptr;
  EditorHelpers helpers;
  for (const HelperSpec& h : spec->helpers) {
    // A kind that no switch knows gives null and is left out, so the editor's helper list holds no
    // null pointers.
    if (auto helper = makeEditorHelper(h)) helpers.push_back(std::move(helper));
  }
  // The editor takes over the helpers; the editor itself is returned as a plain pointer that
  // nothing here keeps.
  return new FncBlkEditor(spec->dialogId, spec->defs, parent, host, std::move(helpers));
}
