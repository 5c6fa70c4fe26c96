// The formatter's own state, seen by its tests.
#pragma once

#include <vector>

#include "Graphics/itemfmt/gritemfmt.h"

// Keeps the settings that the constructor works out once and the const methods then read.
// SetStates splits the state text and hands each line to AddStateLine, which drops those it cannot
// use.
class GrItemFmtImpl final : public GrItemFmt {
 public:
  GrItemFmtImpl(const char* unit, int formatIndex, float min, float max, const char* states);
  float Nearest(float v) const override;
  char* Format(char* buffer, int size, float v, bool useStates) const override;
  float ToFraction(float v) const override;
  float FromFraction(float f) const override;
  float StepUp(float v) const override;
  float StepDown(float v) const override;
  float Clamp(float v) const override;
  const char* GetUnit() const override { return unit_; }
  // Passing false prints the limit as a number even when the formatter has named states.
  char* MinText(char* buffer, int size) const override { return Format(buffer, size, min_, false); }
  char* MaxText(char* buffer, int size) const override { return Format(buffer, size, max_, false); }

  const std::vector<GrItemFmtState>& States() const { return states_; }
  int Decimals() const { return decimals_; }
  float Min() const { return min_; }
  float Max() const { return max_; }

 private:
  void SetStates(const char* text);
  void AddStateLine(const char* line);
  float Step() const;

  // Sorted by value and free of NaN, which sorting and the range ends rely on.
  std::vector<GrItemFmtState> states_;
  char unit_[16] = {};
  int32_t decimals_ = 0;
  float min_ = 0;
  float max_ = 100;
};
