/*
 * Builds the pens, brushes and fonts of a trend chart in one constructor and keeps them in handles
 * for as long as the object lives. Sizes come from the page's drawing tools through ToPixelsX,
 * each with a lower limit, so a tiny page still gets a usable pen width and font height.
 */
#include "Graphics/chart/grhisttools.h"

#include <algorithm>

#include "Graphics/drawtools.h"
#include "forms_src/grcolor.h"

GdiFont* createChartFont(const char* face, int height, bool bold, int escapement) {
  return createFont(height < 8 ? "Small Fonts" : face, height, bold, false, escapement);
}

// lw and small are set in the initialiser list because the pens made in the body already need lw.
// A height of 400 gives a small of 5; anything under 240 gives 2.
GrHistTools::GrHistTools(int w, int h, SizedDrawingTools* tools)
    : width(w),
      height(h),
      lw(std::max(3, tools->ToPixelsX(400))),
      small(std::max(2, h / 80)) {
  const ColorRef grey = g_stdPalette[2].toColorRef();
  gridPen.reset(gdiCreatePen(kPenSolid, 1, rgbRef(192, 192, 192)));
  markerPen.reset(gdiCreatePen(kPenSolid, 3, grey));
  const int a = std::max(4, tools->ToPixelsX(2500));
  fontA.reset(createChartFont("Arial", a, false));
  fontABold.reset(createChartFont("Arial", a, true));
  pen1.reset(gdiCreatePen(kPenSolid, lw, rgbRef(176, 176, 202)));
  pen2.reset(gdiCreatePen(kPenSolid, lw, rgbRef(200, 200, 200)));
  pen3.reset(gdiCreatePen(kPenSolid, 1, grey));
  whitePen.reset(gdiCreatePen(kPenSolid, lw, rgbRef(255, 255, 255)));
  blackPen.reset(gdiCreatePen(kPenSolid, lw, rgbRef(0, 0, 0)));
  nullPen.reset(gdiCreatePen(kPenNull, 1, g_stdPalette[0].toColorRef()));
  pen4.reset(gdiCreatePen(kPenSolid, lw, rgbRef(50, 50, 190)));
  brush1.reset(gdiCreateSolidBrush(rgbRef(176, 176, 202)));
  brush2.reset(gdiCreateSolidBrush(rgbRef(200, 200, 200)));
  brush3.reset(gdiCreateSolidBrush(rgbRef(130, 130, 130)));
  brush4.reset(gdiCreateSolidBrush(rgbRef(130, 130, 190)));
  brush5.reset(gdiCreateSolidBrush(rgbRef(50, 50, 190)));
  // The escapement counts tenths of a degree, so 900 is a quarter turn and the text runs upwards.
  verticalFont.reset(createChartFont("Arial", std::max(3, tools->ToPixelsX(3000)), true, 900));
  scaleFont.reset(createChartFont("Arial", std::max(3, tools->ToPixelsX(2500)), false));
  tickFont.reset(createChartFont("Arial", a, false));
  labelFont.reset(createChartFont("Arial", std::max(4, tools->ToPixelsX(3000)), false));
}
