// Off-screen device-independent bitmaps whose pixels can be read back, with
// a ready bitmap-file header: a 16-bit (5-5-5) and an 8-bit palette variant.
// Drawing goes through a QPainter on GetDC(). The 8-bit variant keeps a 32-bit
// image painted with the exact palette colours and turns colours back into
// palette indexes where pixels are read or written out.
#pragma once

#include <QColor>
#include <cstdint>
#include <cstdio>

class QPaintDevice;

struct DIBRun {
  int at;     // the x (row run) or y (column run) asked about
  int first;  // leftmost / topmost of the run
  int last;   // rightmost / bottommost of the run
};

class DIBSect {
 public:
  virtual ~DIBSect() = default;
  virtual QPaintDevice* GetDC() = 0;
  virtual uint32_t ToColorRef(uint32_t pixel) const = 0;
  virtual DIBRun RowRun(int x, int y, uint32_t value) const = 0;
  virtual DIBRun ColumnRun(int x, int y, uint32_t value) const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual uint32_t GetPixel(int x, int y) const = 0;
  virtual void Fill(uint8_t value) = 0;
  // Writes the header block and the pixel memory: a complete BMP file.
  virtual bool WriteBitmapFile(FILE* file) const = 0;
};

DIBSect* newDIBSect64k(int width, int height);
DIBSect* newDIBSect256(int width, int height);

// Entry of the 8-bit variant's colour table as a COLORREF (0x00BBGGRR).
uint32_t dibPaletteColorRef(int index);
// The colour to paint with for a COLORREF; a palette-index reference
// (0x10FF0000 + index, as ToColorRef of the 8-bit variant gives) selects
// that entry of the 8-bit colour table.
QColor dibColor(uint32_t colorRef);
