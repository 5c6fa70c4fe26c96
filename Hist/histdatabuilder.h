// HistDataBuilder: one history grown from successive pieces of the same
// device's history (each newer than the last) and trimmed at its old end.
// It copies no values: each segment is a list of ranges of records of the
// appended pieces, which it keeps alive through counted references.
#pragma once

#include "Hist/histdata.h"
#include "qvtoolslib/countedptr.h"

class HistDataBuilder : public HistData {
 public:
  // False with error pointing at "not same device", "not same points" or
  // "no new data" (static texts); the builder is then unchanged.
  virtual bool Append(const CountedPtr<HistData>& piece, const char*& error) = 0;
  // Drops the records older than t.
  virtual void TrimBefore(HistTime t) = 0;
};

// An empty builder: no key, no point names, no segment.
HistDataBuilder* createHistDataBuilder();
