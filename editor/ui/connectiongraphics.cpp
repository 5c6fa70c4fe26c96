/*
 * Draws wires between two block ends, either in their normal look or as broad single-colour bands
 * for the pick map. Both ways send the ends through routeWire, which passes the line's points to a
 * sink that does the drawing. Route offsets and hit tests use the same stub length, so they agree
 * with the routes drawn. Sizes, pens and brushes come from one set of drawing tools, which is
 * borrowed and must stay alive as long as this object.
 */
#include "editor/ui/connectiongraphics.h"

#include <algorithm>
#include <new>

#include "Graphics/arrowgraphics.h"
#include "Graphics/sizedtools.h"
#include "platform/gdi/gdidc.h"
#include "qvtoolslib/countedptr.h"

namespace {

// Draws a route's lines on a device context.
class DCSink : public WireSink {
 public:
  explicit DCSink(GdiDC* dc) : dc_(dc) {}
  void MoveTo(int32_t x, int32_t y) override { dc_->MoveTo(x, y); }
  void LineTo(int32_t x, int32_t y) override { dc_->LineTo(x, y); }

 private:
  GdiDC* dc_;
};

// Pick-map wires: a horizontal or vertical run is one filled band as wide
// as the wide pen (painter strokes with round caps on the 16-bit map cost
// most of a canvas render); any other run is stroked with the pen.
class BandSink : public WireSink {
 public:
  BandSink(GdiDC* dc, int width, ColorRef color) : dc_(dc), width_(width), brush_(false, color) {}
  // The start of the run is kept here too, since LineTo needs it to build its band.
  void MoveTo(int32_t x, int32_t y) override {
    x_ = x;
    y_ = y;
    dc_->MoveTo(x, y);
  }
  // With width 5, a run from (10, 20) to (30, 20) fills left 8, top 18, right 33, bottom 23: 5
  // high and reaching past both ends, so that bands meeting at a corner leave no notch.
  void LineTo(int32_t x, int32_t y) override {
    if (x == x_ || y == y_) {
      const int half = width_ / 2;
      dc_->FillRect(GdiRect{std::min(x, x_) - half, std::min(y, y_) - half, std::max(x, x_) - half + width_,
                            std::max(y, y_) - half + width_},
                    &brush_);
      // Filling does not move the current position; a slanted run that follows must start from
      // here.
      dc_->MoveTo(x, y);
    } else {
      dc_->LineTo(x, y);
    }
    x_ = x;
    y_ = y;
  }

 private:
  GdiDC* dc_;
  int width_;
  GdiBrush brush_;
  int32_t x_ = 0, y_ = 0;
};

class ConnectionGraphicsImpl : public ConnectionGraphics {
 public:
  explicit ConnectionGraphicsImpl(SizedDrawingTools* tools)
      : stub_(tools->GetFontHeight() / 2), arrows_(createArrowGraphics(tools->GetFontHeight() / 3)), tools_(tools) {}

  // Leaves its pen, or the null pen and the arrow's brush, selected in the context; the earlier
  // ones are not put back.
  void DrawConnection(GdiDC* dc, bool analog, WireEnd first, WireEnd second, bool highlighted, bool arrow,
                      bool targetManual) override {
    GdiPen* pen = analog ? (highlighted ? tools_->GetNavyPen() : tools_->GetBlueGreyPen())
                         : (highlighted ? tools_->GetDarkRedPen() : tools_->GetRoseGreyPen());
    dc->Select(pen);
    // A block in manual mode takes no value from its wire: the wire stops
    // short of the pin.
    if (targetManual) second = moveAlongSide(second, tools_->ToPixelsX(1000));
    DCSink sink(dc);
    routeWire(stub_, first, second, sink);
    if (!arrow || targetManual || arrows_.isEmpty()) return;
    GdiBrush* brush = analog ? (highlighted ? tools_->GetNavyBrush() : tools_->GetBlueGreyBrush())
                             : (highlighted ? tools_->GetDarkRedBrush() : tools_->GetRoseGreyBrush());
    dc->Select(gdiStockObject(GdiStock::NullPen));
    dc->Select(brush);
    // The arrow is placed outward from the pin, on the side where the wire arrives: side 1 shifts
    // it right, 2 left, 4 up and 8 down. Another side value gets no arrow.
    const int32_t across = tools_->ToPixelsX(400);
    const int32_t down = tools_->ToPixelsX(300);
    switch (second.side) {
      case 1: arrows_->Draw(dc, 5, second.x + across, second.y); break;
      case 2: arrows_->Draw(dc, 6, second.x - across, second.y); break;
      case 4: arrows_->Draw(dc, 7, second.x, second.y - down); break;
      case 8: arrows_->Draw(dc, 8, second.x, second.y + down); break;
      default: break;
    }
  }

  void DrawWire(GdiDC* dc, WireEnd first, WireEnd second, ColorRef color) override {
    GdiPen* pen = gdiCreatePen(kPenSolid, tools_->GetWideLineWidth(), color);
    if (pen == nullptr) return;
    GdiObject* old = dc->Select(pen);
    BandSink sink(dc, tools_->GetWideLineWidth(), color);
    routeWire(stub_, first, second, sink);
    // The pen must leave the context before it is deleted.
    dc->Select(old);
    gdiDeleteObject(pen);
  }

  int32_t RouteOffset(WireEnd first, WireEnd second, uint32_t kind) override {
    return routeOffset(stub_, first, second, kind);
  }

  int32_t HitTest(WireEnd first, WireEnd second, int32_t px, int32_t py) override {
    return routeHitTest(stub_, tools_->GetWideLineWidth(), first, second, px, py);
  }

 private:
  int32_t stub_;
  CountedPtr<ArrowGraphics> arrows_;
  SizedDrawingTools* tools_;
};

}  // namespace

ConnectionGraphics* newConnectionGraphics(SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  return new (std::nothrow) ConnectionGraphicsImpl(tools);
}
