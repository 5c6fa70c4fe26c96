// What a trend chart charts: one parameter (a point with its name, colour
// index, scale and series) and its value scale.
#pragma once

#include <cstdint>

#include "Hist/histtypes.h"
#include "Hist/parmhistdata.h"
#include "model/defcord.h"

class HistqvScale {
 public:
  virtual ~HistqvScale() = default;
  virtual bool IsAnalog() = 0;
  // The point's text for a value: a state name, or the value in its format.
  virtual const char* FormatValue(char* buffer, int32_t size, float value) = 0;
  // The name of the point's value list (its units text, at most 15 characters).
  virtual const char* GetListName() = 0;
  virtual double GetLow() = 0;
  virtual double GetHigh() = 0;
  // Scale divisions and subdivisions.
  virtual int32_t GetDivisions() = 0;
  virtual int32_t GetSubdivisions() = 0;
};

class HistqvParm {
 public:
  virtual ~HistqvParm() = default;
  virtual void CopyCoordinate(DefCord& out) = 0;
  // At most 63 characters.
  virtual const char* GetName() = 0;
  // The parameter's number among those the manager made (the chart's colour).
  virtual int32_t GetIndex() = 0;
  // Owned by the parameter.
  virtual HistqvScale* GetScale() = 0;
  // A new series over [start, end] at about one sample per pixel of width;
  // empty when nothing is held for the point.
  virtual ParmHistData* GetData(HistTime start, HistTime end, int32_t width) = 0;
};
