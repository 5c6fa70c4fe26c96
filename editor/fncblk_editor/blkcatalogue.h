// The editor catalogue: for every block type 1..40 its dialog, caption,
// control definitions and the helpers its editor gets, in array order, each
// with its control ids and an accessor of the field group it binds.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "editor/fncblk_editor/inputhelpers.h"

class ItemDef;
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

// The accessor of the field group a helper binds in its block: a 16-byte
// source name, a block parameter, a flag or time unit, a network parameter.
using FieldRef =
    std::variant<std::monostate, FieldOf<char>, FieldOf<BlkParm>, FieldOf<int32_t>, FieldOf<RemotePoint>>;

struct HelperSpec {
  HelperKind kind;
  std::array<int32_t, 6> ids{};  // control ids in the constructor's order
  int32_t mask = 0;              // kind mask of Input and Net helpers
  FieldRef field{};

  // The accessor of a T field; empty when the helper binds another kind.
  template <class T>
  FieldOf<T> fieldAs() const {
    const FieldOf<T>* f = std::get_if<FieldOf<T>>(&field);
    return f != nullptr ? *f : FieldOf<T>();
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
