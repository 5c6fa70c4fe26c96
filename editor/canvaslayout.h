// The arithmetic of the program canvas's layout: the page the program
// needs, the size of the off-screen image at a zoom and window size, the
// scale that maps the page onto it, the rows of the input and output
// columns that get a cap and the channel numbers the columns show. Plain
// numbers, so the canvas, the printout and the fuzzer share one set.
#pragma once

#include <array>
#include <cstdint>

// The image and its pick map stay within this many pixels each; a zoom
// that would pass it is lowered for the drawing (the stored zoom stays).
constexpr int64_t kCanvasPixelBudget = 32'000'000;
// The pick map's largest side (32767, its rows rounded up to 4 pixels).
constexpr int32_t kCanvasMaxSide = 32764;

// Design units: the page's top margin above row 0, and the room the canvas
// (a logic column and a half) and the printout leave below the lowest logic
// block.
constexpr int64_t kPageTopMargin = 4000;
constexpr int64_t kCanvasBottomMargin = 9600;
constexpr int64_t kPrintBottomMargin = 6400;

// What the contents report, in design units (rows for the I/O column).
struct CanvasExtents {
  int64_t maxLogicX = 0;
  int64_t maxLogicY = 0;
  int64_t maxIoRow = 0;
  int64_t pageWidth = 0;
};

struct CanvasLayout {
  bool ok = false;      // false: no drawing set (nothing drawn or hit)
  int64_t pageWidth = 0;   // W, design units
  int64_t pageHeight = 0;  // H
  int32_t width = 0;       // image pixels
  int32_t height = 0;
  double scale = 0.0;   // the factor handed to the scaled drawing tools
  int32_t unit = 0;     // pixels per 100000 design units that factor gives
  bool reduced = false; // the zoom was lowered to keep within the budget
};

// 4800 for a physical input or output type, else 6400.
int32_t blockColumnWidth(int32_t type);

// W: the right-most logic block plus a logic and an I/O column, or the
// stored page width when larger. H: the lowest logic block plus the bottom
// margin, or below the lowest I/O row one row and the top margin, the
// larger.
int64_t canvasPageWidth(const CanvasExtents& e);
int64_t canvasPageHeight(const CanvasExtents& e, int64_t bottomMargin = kCanvasBottomMargin);
// The drawing-tools factor that puts `units` design units across `pixels`
// pixels (in floating point: integer division gave 0 under 100000 units);
// 0 when there is nothing to fit.
double fitScale(int64_t units, int64_t pixels);

// Zoom above 0: 8 x zoom pixels per 100000 units; 0 fits the page width to
// the window; -1 and below fit the whole page. The image is as wide as the
// window in the fitted modes, never shorter than the window, and never over
// the budget or the largest side.
CanvasLayout layoutCanvas(const CanvasExtents& e, int32_t zoom, int32_t clientWidth, int32_t clientHeight);

// Occupied rows 0..99 of a column; a row outside them is never marked.
class IoRowMarks {
 public:
  void Mark(int64_t row);
  bool IsMarked(int64_t row) const;
  // A row gets a cap when it is row 0 or the row above it is empty (a row
  // above 0 is outside the table, so always empty).
  bool NeedsCap(int64_t row) const { return row <= 0 || !IsMarked(row - 1); }

 private:
  std::array<bool, 100> rows_{};
};

// The channel the canvas shows for an I/O block of a device type: types 19
// (+1000012), 20 and 22 (+100011) number their channels apart.
int32_t canvasChannel(int32_t channel, int32_t deviceType);

// Pick keys: index x 8 + kind in 15 bits, so indices stay below 4096.
enum CanvasPickKind : int32_t { kPickNone = 0, kPickBlock = 1, kPickConnection = 2, kPickMonitor = 3 };
constexpr int32_t kPickIndexLimit = 4096;
constexpr int32_t canvasPickKey(int32_t index, int32_t kind) { return index * 8 + kind; }
