// HistDataBuilder: one history grown from successive pieces of the same
// device's history (each newer than the last) and trimmed at its old end.
// Each segment is a list of ranges of records of the appended pieces, which
// it keeps alive through counted references. Only the short pieces of a
// live chart's refreshes are copied: the records of those that continue the
// last segment go into one array of the builder's own, a single range, so
// that the history stays a few ranges however often it is refreshed.
#pragma once

#include "Hist/histdata.h"
#include "Hist/parmhistdata.h"
#include "qvtoolslib/countedptr.h"

class HistDataBuilder : public HistData {
 public:
  // False with error pointing at "not same device", "not same points" or
  // "no new data" (static texts); the builder is then unchanged.
  virtual bool Append(const CountedPtr<HistData>& piece, const char*& error) = 0;
  // Drops the records older than t.
  virtual void TrimBefore(HistTime t) = 0;
  // What parmSeriesOf makes of point (an index into the point names) over
  // the window at step seconds; the caller owns it. The builder keeps the
  // point's series of its whole history and updates it with the records
  // each Append and TrimBefore change. The caller holds whatever lock it
  // holds for Append.
  virtual ParmHistData* PointSeries(int32_t point, const HistTimeSpan& window, int32_t step) = 0;
};

// An empty builder: no key, no point names, no segment.
HistDataBuilder* createHistDataBuilder();
