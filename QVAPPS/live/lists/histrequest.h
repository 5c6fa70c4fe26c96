// When a trend chart on a live page needs new history: the window to ask for
// and whether it moved enough since the last request. No drawing types.
#pragma once

#include <cstdint>

#include "model/histtimewindow.h"

struct HistRequestSpan {
  uint64_t start = 0;  // FILETIME, UTC
  uint64_t end = 0;
};

// The window's start and end; a fixed window whose end lies after now asks
// only up to now.
HistRequestSpan histRequestSpan(const HistTimeWindow& window, uint64_t now);

// True on the first request, when the start lies before the last start, when
// the span differs from the last one by more than a hundredth of the new
// span (whole seconds), or when the end lies past the last end by more than
// that.
bool histRequestNeeded(bool first, const HistRequestSpan& last, const HistRequestSpan& next);
