// What a trend chart sees of one charted point: its name, its place in the
// chart's list (which picks its colour), its scale, and its history over a
// time window.
#pragma once

#include <cstdint>

#include "Hist/parmhistdata.h"

// The display range and kind of a point.
class HistqvScale {
 public:
  virtual ~HistqvScale() = default;
  // True for an analog point, false for a digital one.
  virtual bool IsAnalog() const = 0;
  // The value as the point's display text in buf (size bytes with the terminator).
  virtual char* Format(char* buf, int32_t size, float value) const = 0;
  virtual const char* GetUnit() const = 0;  // may be empty, never null
  virtual double GetMin() const = 0;
  virtual double GetMax() const = 0;
  virtual int32_t GetDivisions() const = 0;
};

class HistqvParm {
 public:
  virtual ~HistqvParm() = default;
  virtual const char* GetName() const = 0;  // at most 64 characters
  // The point's number in its manager's list: the chart's colour index.
  virtual int32_t GetIndex() const = 0;
  // Owned by the parameter.
  virtual const HistqvScale* GetScale() const = 0;
  // A new series the caller owns: the point's history over [start, end]
  // (UTC) with a sample step that fits width pixels; no segments when
  // nothing is held for the point.
  virtual ParmHistData* GetData(HistTime start, HistTime end, int32_t width) const = 0;
};
