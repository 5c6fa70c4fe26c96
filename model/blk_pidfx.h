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

// FX and FXD hold the same data.
class ExprFncBlkDef : public FncBlkDef {
 public:
  std::vector<std::array<char, kBlockNameSize>> inputNames;  // rebuilt by getInputLinks
  char expression[kExpressionSize] = {};
  bool nonVolatile = false;

  void setExpression(const char* text) { setFixedText(expression, text, kExpressionSize); }
  bool isNonVolatile() override { return nonVolatile; }
  // One link per distinct name of the expression, in order of appearance.
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  // Replaces whole-word occurrences of the old name (case-sensitive).
  void renameLink(const char* oldName, const char* newName) override;

 protected:
  ExprFncBlkDef(int32_t typeId, const char* name, uint8_t kind) : FncBlkDef(typeId, name, kind) {}
  explicit ExprFncBlkDef(pStreamR& record);
  virtual int32_t recordTag() const = 0;
};

class FXFncBlkDef : public ExprFncBlkDef {
 public:
  explicit FXFncBlkDef(const char* name, uint8_t kind = 0) : ExprFncBlkDef(BT_FX, name, kind) {}
  explicit FXFncBlkDef(pStreamR& record) : ExprFncBlkDef(record) {}
  int32_t blockType() override { return BT_FX; }

 protected:
  int32_t recordTag() const override { return 1107; }
};

class FXDFncBlkDef : public ExprFncBlkDef {
 public:
  explicit FXDFncBlkDef(const char* name, uint8_t kind = 0) : ExprFncBlkDef(BT_FXD, name, kind) {}
  explicit FXDFncBlkDef(pStreamR& record) : ExprFncBlkDef(record) {}
  int32_t blockType() override { return BT_FXD; }

 protected:
  int32_t recordTag() const override { return 1131; }
};
