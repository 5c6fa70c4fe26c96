// The run-time side of the f(x) blocks FX and FXD (and of a PWM's duty
// expression): the formula, compiled once at construction, runs each step
// over the device's value table as a list of three-address instructions on
// run-time variables.
#pragma once

#include <cstdint>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "runtime/sim/simblk.h"

class DeviceDef;
class FncBlkDef;

// A run-time variable of a compiled formula.
class FxVar {
 public:
  virtual ~FxVar() = default;
  virtual float Get() = 0;
  virtual void Set(float value) = 0;
  void SetBool(bool on) { Set(on ? 1.0f : 0.0f); }
  void SetDouble(double value) { Set(static_cast<float>(value)); }
  void SetBits(uint32_t bits) { Set(bitsFloat(bits)); }
};

// The value of a block of the device, read through the table of the
// current step. A block that is not there, or still missing, reads 0.0.
class DevVar : public FxVar {
 public:
  DevVar(int32_t index, SimRtScanBuffer* const* table) : index_(index), table_(table) {}
  float Get() override;
  void Set(float value) override;

 private:
  int32_t index_;
  SimRtScanBuffer* const* table_;
};

// A constant or a temporary.
class TempVar : public FxVar {
 public:
  explicit TempVar(float value = 0.0f) : value_(value) {}
  float Get() override { return value_; }
  void Set(float value) override { value_ = value; }

 private:
  float value_;
};

// A formula compiled once and bound to the blocks of a device; each run
// executes it over the value table of the step. The f(x) blocks and a PWM
// whose duty is an expression run their formulas through it. Not copied:
// its device variables read through its own table pointer.
class FxProgram {
 public:
  FxProgram() = default;
  FxProgram(const FxProgram&) = delete;
  FxProgram& operator=(const FxProgram&) = delete;

  // Compiles text; a name that no block of the device has reads 0.0. False
  // on a syntax error: the program then runs nothing. dt counts from here.
  bool Compile(DeviceDef* device, const char* text);
  bool IsCompiled() const { return compiled_; }
  // Runs every instruction over the table; the value of the result. dt is
  // the time since the previous run. Call only when compiled.
  float Run(SimRtScanBuffer& table);

 private:
  struct Instr {
    int32_t op;
    FxVar* dest;
    FxVar* a;
    FxVar* b;
  };
  void run(float dt);

  bool compiled_ = false;
  std::vector<CountedPtr<FxVar>> variables_;
  std::vector<Instr> instructions_;
  SimRtScanBuffer* table_ = nullptr;
  SimWatch watch_;
};

class FXSimBlkImpl : public SimBlkImpl {
 public:
  // Compiles the block's formula; a syntax error leaves it not compiled.
  FXSimBlkImpl(DeviceDef* device, int32_t index, FncBlkDef* def);
  bool Evaluate(SimRtScanBuffer& table) override;
  bool IsCompiled() const { return program_.IsCompiled(); }

 private:
  FxProgram program_;
};

RtSimBlk* newFXSimBlk(DeviceDef* device, int32_t index, FncBlkDef* def);
