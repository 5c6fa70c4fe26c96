// Timing and counting blocks: PUL, DLY, PWM, CTR.
#pragma once

#include "model/fncblkdef.h"

// The input and the pulse width are both BlkParm, so either can be a constant or follow another
// block. In a fresh block the input is dynamic with source "--none--", while the width is the
// constant 10.0 with an empty source.
class PULFncBlkDef : public FncBlkDef {
 public:
  BlkParm input = BlkParm::wired();
  int32_t slope = 0;
  int32_t shape = 0;
  BlkParm pulseWidth = BlkParm::typed(10.0);
  int32_t pulseWidthUnit = kUnitSeconds;

  explicit PULFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_PUL, name, kind) {}
  explicit PULFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_PUL; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class DLYFncBlkDef : public FncBlkDef {
 public:
  BlkParm input = BlkParm::wired();
  BlkParm onDelay = BlkParm::typed(1.0);
  // Each delay has its own unit, stored apart from the number: 1.0 with kUnitSeconds is one
  // second, and the same 1.0 with kUnitMinutes is one minute.
  int32_t onDelayUnit = kUnitSeconds;
  BlkParm offDelay = BlkParm::typed(1.0);
  int32_t offDelayUnit = kUnitSeconds;
  int32_t outputEdge = 0;

  explicit DLYFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_DLY, name, kind) {}
  explicit DLYFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_DLY; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class PWMFncBlkDef : public FncBlkDef {
 public:
  BlkParm input = BlkParm::wired();
  BlkParm cycleTime = BlkParm::typed(10.0);
  int32_t cycleTimeUnit = kUnitSeconds;
  int32_t outputEdge = 0;

  // The f(x) text that the input's field carries from byte 8 to its first
  // NUL or to the field's end (up to 8 characters); blank for a name of at
  // most 8 characters, "--none--" included.
  static constexpr int32_t kExpressionFrom = 8;
  using ExpressionText = char[kBlockNameSize - kExpressionFrom + 1];

  explicit PWMFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_PWM, name, kind) {}
  explicit PWMFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_PWM; }
  // The parameter is a reference to an array of exactly 16 - 8 + 1 = 9 characters, eight of text
  // and one terminator, so a buffer of another size does not compile.
  void getExpressionText(ExpressionText& text) const;
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class CTRFncBlkDef : public FncBlkDef {
 public:
  // Both inputs are plain 16-byte names, not BlkParm: they have no constant and no dynamic flag,
  // and they start empty rather than as "--none--".
  char countInput[kBlockNameSize] = {};
  int32_t countEdge = 0;
  char resetInput[kBlockNameSize] = {};
  int32_t resetEdge = 0;
  bool nonVolatile = false;

  explicit CTRFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_CTR, name, kind) {}
  explicit CTRFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_CTR; }
  bool isNonVolatile() override { return nonVolatile; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};
