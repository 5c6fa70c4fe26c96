// The PID loop block and the expression blocks FX (analog) and FXD (digital).
#pragma once

#include <array>
#include <vector>

#include "model/fncblkdef.h"

class PIDFncBlkDef : public FncBlkDef {
 public:
  BlkParm pv = BlkParm::wired();
  BlkParm setPoint = BlkParm::wired();
  BlkParm proportional = BlkParm::typed(1.0);
  BlkParm integral = BlkParm::typed(0.1);
  BlkParm derivative = BlkParm::typed(0.0);
  BlkParm deadbandIncreasing = BlkParm::typed(1.0);
  BlkParm deadbandDecreasing = BlkParm::typed(1.0);
  BlkParm action = BlkParm::typed(0.0);  // 1.0 direct, 0.0 reverse
  BlkParm rampRate = BlkParm::typed(100.0);
  BlkParm enable = BlkParm::wired();
  int32_t rampOption = 0;
  float rampTime = 0.0f;
  bool rampTimeInMinutes = true;

  explicit PIDFncBlkDef(const char* name, uint8_t kind = 0);
  explicit PIDFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_PID; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

constexpr int32_t kExpressionSize = 1024;
constexpr int32_t kExpressionRecordVersion = 111;

// FX and FXD hold the same data; each type is its own class.
template <int32_t kType, int32_t kTag>
class ExpressionFncBlkDef : public FncBlkDef {
 public:
  std::vector<std::array<char, kBlockNameSize>> inputNames;  // rebuilt by getInputLinks
  char expression[kExpressionSize] = {};
  bool nonVolatile = false;

  explicit ExpressionFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(kType, name, kind) {}
  explicit ExpressionFncBlkDef(pStreamR& record);
  int32_t blockType() override { return kType; }
  void setExpression(const char* text) { setFixedText(expression, text, kExpressionSize); }
  bool isNonVolatile() override { return nonVolatile; }
  // One link per distinct name of the expression, in order of appearance.
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  // Replaces whole-word occurrences of the old name (case-sensitive).
  void renameLink(const char* oldName, const char* newName) override;
};

extern template class ExpressionFncBlkDef<BT_FX, 1107>;
extern template class ExpressionFncBlkDef<BT_FXD, 1131>;
using FXFncBlkDef = ExpressionFncBlkDef<BT_FX, 1107>;
using FXDFncBlkDef = ExpressionFncBlkDef<BT_FXD, 1131>;
