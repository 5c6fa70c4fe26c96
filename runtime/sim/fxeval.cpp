/*
 * Turns a block's formula into a list of instructions and runs it once per evaluation. Compile
 * makes one variable per operand, either a private value or a cell of the device's table, and
 * binds the instructions to them by pointer. Run sets the table for this pass, executes the list
 * in order and returns variable 0 as the block's value.
 */
#include "runtime/sim/fxeval.h"

#include <cmath>

#include "model/blk_pidfx.h"
#include "model/controllerrt.h"
#include "model/devicedef.h"
#include "model/fxcompiler.h"

// table_ points at the program's own table pointer, so the variable follows whichever table Run
// was given. A name that matched no block has a negative index: it reads as 0 and its writes are
// dropped, as a missing value also reads as 0.
float DevVar::Get() {
  if (index_ < 0) return 0.0f;
  const float v = (*table_)->GetValue((*table_)->Data(), index_);
  return v == kMissingValue ? 0.0f : v;
}

void DevVar::Set(float value) {
  if (index_ >= 0) (*table_)->SetValue((*table_)->Data(), index_, value);
}

namespace {

// Any type but BT_FXD is cast to the FX definition, so callers must pass only these two kinds.
const char* formulaOf(FncBlkDef* def) {
  if (def->blockType() == BT_FXD) return static_cast<FXDFncBlkDef*>(def)->expression;
  return static_cast<FXFncBlkDef*>(def)->expression;
}

}  // namespace

bool FxProgram::Compile(DeviceDef* device, const char* text) {
  compiled_ = false;
  variables_.clear();
  instructions_.clear();
  FxPgDef program;
  const char* error = nullptr;
  FxCompilerImpl compiler(text);
  if (!compiler.Compile(program, &error)) return false;
  for (const CountedPtr<FxOperand>& o : program.operands) {
    FxVar* v = nullptr;
    if (o->kind == FXO_CONSTANT) v = new TempVar(o->value);
    else if (o->kind == FXO_TEMP) v = new TempVar(0.0f);
    else if (o->kind == FXO_VARIABLE) v = new DevVar(device->findBlock(o->name), &table_);
    // An operand of another kind still takes a slot, a null one, so that the later indexes keep
    // their places.
    variables_.emplace_back(v);
  }
  // The compiler's indexes are trusted no further than the list they name;
  // a program whose result is not a variable runs nothing.
  auto at = [this](int32_t i) -> FxVar* {
    return i >= 0 && static_cast<size_t>(i) < variables_.size() ? variables_[static_cast<size_t>(i)].get() : nullptr;
  };
  if (at(0) == nullptr) return false;
  for (const CountedPtr<FxInstr>& in : program.instructions) {
    // All three must resolve even for one-operand instructions, since run reads both sources
    // before it looks at the opcode.
    Instr ins{in->op, at(in->dest), at(in->src1), at(in->src2)};
    if (ins.dest == nullptr || ins.a == nullptr || ins.b == nullptr) return false;
    instructions_.push_back(ins);
  }
  compiled_ = true;
  watch_.Restart();
  return true;
}

// Needs a successful Compile, as variable 0 is used unchecked. Time is read once, so every FXOP_DT
// in a pass sees the same dt.
float FxProgram::Run(SimRtScanBuffer& table) {
  table_ = &table;
  run(static_cast<float>(watch_.ElapsedSec(true)));
  return variables_[0]->Get();
}

void FxProgram::run(float dt) {
  for (const Instr& ins : instructions_) {
    // Both sources are read before the destination is written, so an instruction may use one
    // variable as both, as in x = x + 1.
    const float a = ins.a->Get();
    const float b = ins.b->Get();
    const double da = a;
    FxVar& d = *ins.dest;
    switch (ins.op) {
      case FXOP_ASSIGN: d.SetBits(floatBits(a)); break;
      case FXOP_ADD: d.SetBits(floatBits(a + b)); break;
      case FXOP_SUB: d.SetBits(floatBits(a - b)); break;
      case FXOP_MUL: d.SetBits(floatBits(a * b)); break;
      case FXOP_DIV: d.SetBits(floatBits(a / b)); break;
      case FXOP_OR: d.SetBool(isOn(a) || isOn(b)); break;
      case FXOP_AND: d.SetBool(isOn(a) && isOn(b)); break;
      case FXOP_GT: d.SetBool(a > b); break;
      case FXOP_LT: d.SetBool(a < b); break;
      case FXOP_GE: d.SetBool(a >= b); break;
      case FXOP_LE: d.SetBool(a <= b); break;
      case FXOP_EQ: d.SetBool(a == b); break;
      case FXOP_NE: d.SetBool(a != b); break;
      case FXOP_NEG: d.SetBits(floatBits(-a)); break;
      case FXOP_NOT: d.SetBool(a == 0.0f); break;
      case FXOP_DT: d.SetBits(floatBits(dt)); break;
      case FXOP_SIN: d.SetDouble(std::sin(da)); break;
      case FXOP_COS: d.SetDouble(std::cos(da)); break;
      case FXOP_SQRT: d.SetDouble(std::sqrt(da)); break;
      // A NaN on either side makes the comparison false and yields a: the minimum of 2 and NaN is
      // 2, that of NaN and 2 is NaN. FXOP_MAX does likewise.
      case FXOP_MIN: d.SetDouble(b <= a ? b : a); break;
      case FXOP_MAX: d.SetDouble(a <= b ? b : a); break;
      // The result takes the sign of the dividend: -7 mod 3 gives -1.
      case FXOP_MOD: d.SetDouble(std::fmod(da, static_cast<double>(b))); break;
      case FXOP_EXP: d.SetDouble(std::exp(da)); break;
      case FXOP_LOG: d.SetDouble(std::log(da)); break;
      case FXOP_POW: d.SetDouble(std::pow(da, static_cast<double>(b))); break;
      default: break;  // an unknown opcode leaves the destination as it was
    }
  }
}

FXSimBlkImpl::FXSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def) : SimBlkImpl(index, def) {
  program_.Compile(device, formulaOf(def));
}

bool FXSimBlkImpl::Evaluate(SimRtScanBuffer& table) {
  // A formula that did not compile leaves value_ as it was.
  if (program_.IsCompiled()) value_ = program_.Run(table);
  // Compared before publish, which may overwrite the table value compared with. Step takes a true
  // result as a reason to save.
  const bool changed = nonVolatile_ && value_ != self(table);
  publish(table);
  return changed;
}

RtSimBlk* newFXSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def) {
  return new FXSimBlkImpl(device, index, def);
}
