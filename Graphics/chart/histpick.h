// The chart's pick codes: 15-bit keys painted into a 16-bit pick bitmap,
// the low 3 bits the kind of thing under the pointer.
#pragma once

#include <cstdint>

#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdiobjects.h"

enum HistHitKind { kHistHitNone = 0, kHistHitCurve = 1, kHistHitNote = 2, kHistHitButton = 3 };

// Curves past these are painted without a code (a wider code would be cut
// into another's).
constexpr int kHistPickCurves = 512;
// Pinned callouts a curve keeps: the code carries their number in 3 bits.
constexpr int kHistMaxNotes = 8;

struct HistHitCode {
  int kind = kHistHitNone;
  int index = 0;  // curve or button; for a callout its curve
  int sub = 0;    // the callout's number
  int x = 0, y = 0;

  // Equal kinds and the same thing; the position does not count.
  bool Same(const HistHitCode& o) const {
    if (kind != o.kind) return false;
    if (kind == kHistHitNone) return true;
    if (kind == kHistHitNote) return index == o.index && sub == o.sub;
    return index == o.index;
  }
};

inline int histCurveCode(int c) { return c << 3 | kHistHitCurve; }
inline int histNoteCode(int c, int k) { return ((c << 3) | (k & 7)) << 3 | kHistHitNote; }
inline int histButtonCode(int i) { return i << 3 | kHistHitButton; }

HistHitCode histDecodePick(uint32_t code, int x, int y);
// The colour that reads back as the key in a 5-5-5 bitmap.
ColorRef histPickColor(int code);

// The chart's pick map: a chart-sized surface holding one code per pixel.
// Kept 32 bits deep (each 5-bit field in the top of its channel) so that
// the curves' mask blits take the fast path of the drawing layer; reads
// back exactly as a 5-5-5 bitmap would.
class HistPickMap {
 public:
  HistPickMap(int width, int height);
  ~HistPickMap();
  HistPickMap(const HistPickMap&) = delete;
  HistPickMap& operator=(const HistPickMap&) = delete;
  // Every pixel to code 0.
  void Clear();
  GdiDC* DC();
  // The code at (x, y); 0 outside.
  uint32_t Key(int x, int y) const;

 private:
  GdiBitmap* bitmap_;
  GdiDC* dc_;
  int width_, height_;
};
