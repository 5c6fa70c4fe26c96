// Printing through Qt's printer: the default printer or a PDF file.
#include "Quorvel/mainwnd/programprinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "platform/gdi/gdidc.h"

namespace {

// A static inside the function is built on first use, so a lookup can be installed even while
// other files' globals are being set up. It starts empty, which selects the system's printer.
PrinterLookup& installedLookup() {
  static PrinterLookup lookup;
  return lookup;
}

PrinterTarget systemDefaultPrinter() {
  PrinterTarget t;
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull() || info.printerName().isEmpty()) {
    t.error = "No default printer is set up.";
    return t;
  }
  t.found = true;
  t.printerName = info.printerName().toStdString();
  return t;
}

}  // namespace

void setPrinterLookup(PrinterLookup lookup) { installedLookup() = std::move(lookup); }

// The lookup runs on every call, so a changed default printer is seen by the next print.
PrinterTarget defaultPrinterTarget() { return installedLookup() ? installedLookup()() : systemDefaultPrinter(); }

// Does not look at target.found; the caller tests that first.
bool printOnePage(const PrinterTarget& target, const char* documentName,
                  const std::function<bool(GdiDC*, int, int)>& draw, std::string& error) {
  QPrinter printer(QPrinter::HighResolution);
  // Output, resolution and document name must be set before the painter begins, because that
  // starts the print job.
  if (!target.pdfPath.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(target.pdfPath));
  } else {
    printer.setPrinterName(QString::fromStdString(target.printerName));
  }
  if (target.resolution > 0) printer.setResolution(target.resolution);
  printer.setDocName(QString::fromLatin1(documentName != nullptr ? documentName : ""));
  if (!printer.isValid()) {
    error = "The printer \"" + target.printerName + "\" cannot be used.";
    return false;
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = "The document could not be started on the printer.";
    return false;
  }
  // Measured at the printer's final resolution, so this has to follow setResolution.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, page.width(), page.height()));
  const bool drawn = dc != nullptr && draw(dc.get(), page.width(), page.height());
  // The context draws through the painter, so it goes before the painter ends. The painter is
  // ended even when drawing failed, and that failure is then the one reported.
  dc.reset();
  const bool ended = painter.end();
  if (!drawn) {
    error = "The program could not be drawn on the page.";
    return false;
  }
  if (!ended) {
    error = "The document could not be finished on the printer.";
    return false;
  }
  return true;
}

// The last two values are edges, not sizes. A page of 1000 x 2000 gives w 950 and h 1900, so left
// 47 (47.5 cut), top 190, right 950 and bottom 1900: the drawing is 903 wide.
PrintRect programPrintRect(int width, int height) {
  const int w = static_cast<int>(0.95 * width);
  const int h = static_cast<int>(0.95 * height);
  return {static_cast<int>(0.05 * w), static_cast<int>(0.1 * h), w, h};
}
