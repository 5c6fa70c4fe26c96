// The value formatter of point items: a float shown as text with the point's
// decimals, or as the name of the nearest of its named states, and mapped to
// and from the fraction (0 to 1) of a bar or scale. No drawing types here, so
// readers of stored point definitions use it without a display.
#pragma once

#include <cstdint>

// A value of -1e36 or below means no reading is available.
constexpr float kItemFmtEmpty = -1e36f;

struct GrItemFmtState {
  char name[20] = {};
  float value = 0;
  bool operator==(const GrItemFmtState& o) const;
  bool operator<(const GrItemFmtState& o) const { return value < o.value; }
};

class GrItemFmt {
 public:
  virtual ~GrItemFmt() = default;
  virtual float Nearest(float v) const = 0;
  // The text of v in buffer (size characters, terminator included).
  virtual char* Format(char* buffer, int size, float v, bool useStates) const = 0;
  virtual float ToFraction(float v) const = 0;
  virtual float FromFraction(float f) const = 0;
  virtual float StepUp(float v) const = 0;
  virtual float StepDown(float v) const = 0;
  virtual float Clamp(float v) const = 0;
  virtual const char* GetUnit() const = 0;
  virtual char* MinText(char* buffer, int size) const = 0;
  virtual char* MaxText(char* buffer, int size) const = 0;
};

// A new formatter the caller owns, or null when memory runs out. The format
// index (0..14) picks the decimals; states, when not null, holds lines of
// "value,name" that replace decimals, min and max.
GrItemFmt* createItemFmt(const char* unit, int formatIndex, float min, float max, const char* states);

// The decimals of a format index; an index outside the list shows none.
int itemFmtDecimals(int formatIndex);
