// A device program on a printed page, laid out as the canvas lays it out
// (wires, the input and output columns with their caps, the logic blocks),
// scaled so the program's page width fills the printable width, with a
// status strip of date and time, project name and title at the bottom.
// Nothing live is shown: no monitors, selection, hover or manual markers.
#pragma once

#include <cstdint>

#include "Graphics/grblktools/grblktools.h"
#include "editor/connroute.h"
#include "editor/proqvcontents.h"
#include "platform/gdi/gdiobjects.h"
#include "qvtoolslib/countedptr.h"

class BlkDrawingTools;
class ConnectionGraphics;
class GdiDC;
class SizedDrawingTools;

constexpr int32_t kPrintTitleSize = 256;

// The drawing set of one printed page, alive for one print.
class ProgramPrintContext {
 public:
  // The strip takes 2% of the page's height off its bottom. Glyphs: the
  // drawer to use, else the shared one of the page's scale.
  ProgramPrintContext(GdiDC* dc, const GdiRect& page, const char* title, ProqvContents* contents,
                      const CountedPtr<GrBlkTools>& glyphs = CountedPtr<GrBlkTools>());
  ~ProgramPrintContext();
  ProgramPrintContext(const ProgramPrintContext&) = delete;
  ProgramPrintContext& operator=(const ProgramPrintContext&) = delete;

  // False when the page has no room or the tools could not be made.
  bool IsReady() const;
  void Draw();
  void drawStatusStrip();

  const GdiRect& PageRect() const { return page_; }
  const GdiRect& StripRect() const { return strip_; }
  const GdiRect& DrawingRect() const { return drawing_; }
  // The scaled page in printer pixels.
  int32_t ImageWidth() const { return width_; }
  int32_t ImageHeight() const { return height_; }
  double Scale() const { return scale_; }
  const char* Title() const { return title_; }
  SizedDrawingTools* Tools() const { return tools_.get(); }

 private:
  void DrawColumn(int32_t kindMask, int32_t columnX, int32_t capGlyph);
  WireEnd OnPage(WireEnd e) const;

  CountedPtr<SizedDrawingTools> tools_;
  CountedPtr<BlkDrawingTools> blocks_;
  CountedPtr<ConnectionGraphics> wires_;
  GdiDC* dc_;
  GdiRect page_;
  GdiRect drawing_;
  GdiRect strip_;
  ProqvContents* contents_;
  char title_[kPrintTitleSize] = {};
  int32_t width_ = 0;
  int32_t height_ = 0;
  double scale_ = 0.0;
};

// Prints the program onto the page rectangle of a printer context. False
// when nothing could be drawn.
bool printProgramPage(GdiDC* dc, int left, int top, int right, int bottom, const char* title,
                      ProqvContents* contents);
