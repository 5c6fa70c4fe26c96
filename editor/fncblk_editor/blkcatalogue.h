// The editor catalogue: for every block type 1..40 its dialog, caption,
// control definitions and the helpers its editor gets, in array order, each
// with its control ids and an accessor of the field group it binds.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

class FncBlkDef;
class ItemDef;
struct BlkParm;
struct RemotePoint;

// What a helper of the catalogue is.
enum class HelperKind {
  Common,       // FncBlkEditorHlp
  Input,        // InputEditorHlp(list, mask, show-all check)
  Param,        // ParameterEditorHlp(edit, list, dyn, any)
  ParamD,       // ParameterEditorHlpD(on, off, list, dyn, any)
  ToggleParam,  // ToggleParameterEditorHlp(pic, list, dyn, any, hint1, hint2)
  Toggle,       // ToggleEditorHlp(check)
  HMS,          // HMSEditorHlp(hr, min, sec): the unit behind a parameter
  Net,          // NetParmEditorHlp(mask, register edit, address edit)
  AI, AO, AV, DV, FX, PID, LVD, CTR, SYS, PIR, TBL, CLK, SNP, WV, WFV, TXT, SCAN, RTC, SCH, CI, FI, EM,
};

// Typed accessors of the field group a helper binds in its block.
using LinkField = char* (*)(FncBlkDef*);        // a 16-byte source name
using ParmField = BlkParm* (*)(FncBlkDef*);     // a block parameter
using IntField = int32_t* (*)(FncBlkDef*);      // a flag or a time unit
using NetField = RemotePoint* (*)(FncBlkDef*);  // a network parameter
using FieldRef = std::variant<std::monostate, LinkField, ParmField, IntField, NetField>;

struct HelperSpec {
  HelperKind kind;
  std::array<int32_t, 6> ids{};  // control ids in the constructor's order
  int32_t mask = 0;              // kind mask of Input and Net helpers
  FieldRef field{};

  template <class F>
  F fieldAs() const {
    const F* f = std::get_if<F>(&field);
    return f != nullptr ? *f : nullptr;
  }
};

struct EditorSpec {
  int32_t type;
  int32_t dialogId;
  const char* caption;
  std::vector<HelperSpec> helpers;
  const ItemDef* const* defs;  // null-terminated; null when none
};

// The catalogue entry of a type; null for types without an editor.
const EditorSpec* editorSpecOf(int32_t type);

// The AI input types by index, and the AO output types (null-terminated).
extern const char* const aiInputTypeNames[11];
extern const char* const aoOutputTypeNames[3];
