// Trend curves: one object per charted point turns the point's series into
// a picture once per data refresh and afterwards only copies that picture
// onto the chart, shifted when the window moved by less than its span. An
// analog curve keeps three one-bit masks (line, band or highlight, pick
// trace); a digital curve keeps step polylines.
#pragma once

#include <cstdint>
#include <vector>

#include "Hist/histqvparm.h"
#include "platform/gdi/gdidc.h"

class HistCurve {
 public:
  virtual ~HistCurve() = default;
  // The plot size in pixels; an analog curve makes its masks again at the
  // next SetData.
  virtual void SetGeometry(int width, int height) = 0;
  // Renders the series for the window [start, end] (UTC).
  virtual void SetData(const ParmHistData* series, HistTime start, HistTime end, bool hiLo) = 0;
  // Paints the cached picture at (x, y) for the window asked; nothing when
  // its span differs from the rendered one or the two do not overlap.
  virtual void Draw(GdiDC* dc, int x, int y, HistTime start, HistTime end, bool hot) = 0;
  virtual void DrawPick(GdiDC* pickDC, int x, int y, HistTime start, HistTime end, ColorRef code) = 0;
};

// Null when the parameter or its scale is missing.
HistCurve* createHistCurve(HistqvParm* parm, int width, int height);
HistCurve* createHistDCurve(HistqvParm* parm, int width, int height);

// The geometry both kinds share, usable without a display.

// x of time t in a window [t0, t1] of width pixels, rounded, kept in 0..width.
int histCurveX(HistTime t, HistTime t0, HistTime t1, int width);
// y of a value: max on row 0, min on row height; every value on row height
// when max equals min.
int histCurveY(float v, float min, float max, int height);

// How a picture rendered for [s0, s1] lands on a window [t0, t1]: copy width
// c from source column b to destination column a.
struct HistCurveShift {
  bool any = false;
  int a = 0, b = 0, c = 0;
};
HistCurveShift histCurveShift(HistTime t0, HistTime t1, HistTime s0, HistTime s1, int width);

// The points an analog segment is drawn through: per pixel column the
// highest and lowest y of its averages, in the order they occur (one point
// when they agree).
std::vector<GdiPoint> histLinePoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width,
                                     float min, float max, int height);
// The band polygon of a segment: per column the highest maximum left to
// right, then the lowest minimum right to left.
std::vector<GdiPoint> histBandPoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width,
                                     float min, float max, int height);
// Both of the above from one pass over the samples (either may be null).
void histCurvePoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width, float min,
                     float max, int height, std::vector<GdiPoint>* line, std::vector<GdiPoint>* band);
// The step line of a digital segment (y 0 off, -step on); a column holding
// both levels keeps one vertical edge ending at its last level. At most
// 16384 points.
std::vector<GdiPoint> histStepPoints(const ParmHistData& series, int segment, HistTime t0, HistTime t1, int width,
                                     int step);
