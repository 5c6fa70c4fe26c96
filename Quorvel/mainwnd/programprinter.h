// Where a printout goes: the system's default printer, found when the print
// starts. Tests (and anything that wants a file) point the lookup at a PDF
// file instead.
#pragma once

#include <functional>
#include <string>

class GdiDC;

struct PrinterTarget {
  bool found = false;
  std::string printerName;  // a named printer, when pdfPath is empty
  std::string pdfPath;      // a PDF file takes the pages instead
  int resolution = 0;       // dots per inch; 0: the printer's high resolution
  std::string error;        // why none was found
};

using PrinterLookup = std::function<PrinterTarget()>;
// Replaces the lookup of the default printer; an empty one restores it.
void setPrinterLookup(PrinterLookup lookup);
PrinterTarget defaultPrinterTarget();

// Draws one page on the target as a document of that name: draw gets the
// context and the printable width and height in device pixels and answers
// whether it drew. False with the reason in error.
bool printOnePage(const PrinterTarget& target, const char* documentName,
                  const std::function<bool(GdiDC*, int, int)>& draw, std::string& error);

// The printout's drawing rectangle inside the printable W x H: 95% of each,
// less a left margin of 5% and a top margin of 10% of that.
struct PrintRect {
  int left, top, right, bottom;
};
PrintRect programPrintRect(int width, int height);
