// The trend chart's draw: background, grid, scales, curves with their
// callouts and the buttons, each pickable thing also painted with its code
// into the pick map (chart coordinates).
#include <algorithm>
#include <cstring>

#include "Graphics/chart/grhistitem_impl.h"
#include "Graphics/chart/histcurvecolors.h"
#include "forms_src/grcolor.h"

namespace {
// DrawGrid divides the height by a literal 10, which has to change together with this.
constexpr int kGridIntervals = 10;

// The face goes around the plot only: the grid fills the plot white anyway.
void fillAround(GdiDC* dc, const GdiRect& outer, const GdiRect& plot, GdiBrush* brush) {
  const GdiRect in{std::max(outer.left, plot.left), std::max(outer.top, plot.top), std::min(outer.right, plot.right),
                   std::min(outer.bottom, plot.bottom)};
  // With no overlap there is nothing to leave out, and the whole area is filled.
  if (in.left >= in.right || in.top >= in.bottom) {
    dc->FillRect(outer, brush);
    return;
  }
  // Top and bottom strips take the full width and the side strips only the rows between, so no
  // pixel is filled twice. For an area of 400 by 300 and a plot from (60, 20) to (390, 250), the
  // left strip is 0 to 60 in rows 20 to 250.
  dc->FillRect({outer.left, outer.top, outer.right, in.top}, brush);
  dc->FillRect({outer.left, in.bottom, outer.right, outer.bottom}, brush);
  dc->FillRect({outer.left, in.top, in.left, in.bottom}, brush);
  dc->FillRect({in.right, in.top, outer.right, in.bottom}, brush);
}
}  // namespace

// Paints from back to front, once into the picture shifted by (x, y) and once into the pick map
// without the shift, since pointer positions come in chart coordinates. Whatever is painted later
// covers the earlier in both, so what the user sees in front is also what the pointer finds.
void GrHistItemImpl::Draw(GdiDC* hdc, int x, int y, bool, bool) {
  if (hdc == nullptr) return;
  Log(kLogMsg, "Draw - start");
  DCStateGuard guard(hdc);
  GdiBrush face(false, gdiButtonFaceColor());
  fillAround(hdc, {x - 1, y - 5, x + width_, y + height_},
             {plot_.left + x, plot_.top + y, plot_.right + x, plot_.bottom + y}, &face);
  // The codes hold list indices, which change when a curve comes to the front, so the map is
  // rebuilt with each draw.
  pickMap_->Clear();
  GdiDC* pick = pickMap_->DC();
  DCStateGuard pickGuard(pick);
  // Drawers put back what they found selected: give them stock objects.
  pick->Select(gdiStockObject(GdiStock::NullPen));
  pick->Select(gdiStockObject(GdiStock::BlackBrush));
  DrawGrid(hdc, x, y);
  const GdiRect r{plot_.left + x, plot_.top + y, plot_.right + x, plot_.bottom + y};
  timeScale_->Draw(hdc, r.left, r.bottom, r.width(), window_);
  valueScale_->Draw(hdc, x, r.top, r.height(), axis_.unit.c_str(), axis_.min, axis_.max, axis_.divisions);
  // Curves and callouts are clipped to the plot; the clip is undone before the buttons, which lie
  // outside it.
  const int depth = hdc->Save();
  hdc->IntersectClip(r);
  hdc->SetTextColor(g_stdPalette[0].toColorRef());
  // The highlight goes down first and the loop then draws the same curve normally over it. The
  // index is checked because SetParms may have shortened the list since the last hover.
  if (hover_.kind == kHistHitCurve && hover_.index < static_cast<int>(curves_.size())) {
    HistCurveRecord& c = curves_[hover_.index];
    // Styles from 4 up show no name; the history control passes 4.
    if (nameStyle_ < 4) DrawLabel(hdc, c, x, y);
    DrawCurve(hdc, c, x, y, true);
  }
  const auto start = static_cast<HistTime>(window_.GetStart());
  const auto end = static_cast<HistTime>(window_.GetEnd());
  for (int i = 0; i < static_cast<int>(curves_.size()); ++i) {
    const HistCurveRecord& c = curves_[i];
    DrawCurve(hdc, c, x, y, false);
    // Curves past the pick limit are still drawn but cannot be hit.
    if (c.curve && i < kHistPickCurves) {
      const int oy = c.digitalNumber == 0 ? plot_.top : BandBase(c.digitalNumber);
      c.curve->DrawPick(pick, plot_.left, oy, start, end, histPickColor(histCurveCode(i)));
    }
    DrawNotes(hdc, pick, i, x, y);
  }
  // A second pass, so that the hover callout lies over all curves and pinned callouts.
  if (hover_.kind == kHistHitCurve && hover_.index < static_cast<int>(curves_.size())) {
    const HistCurveRecord& c = curves_[hover_.index];
    if (const ParmHistSample* s = SampleUnder(c, hover_.x)) DrawCallout(hdc, c, *s, x, y, true, false);
  }
  hdc->Restore(depth);
  DrawButtons(hdc, pick, x, y);
  // The pick map matches the list again, which OnMouseHover waits for.
  drawn_ = true;
  Log(kLogMsg, "Draw - end");
}

void GrHistItemImpl::DrawGrid(GdiDC* dc, int x, int y) {
  const int l = plot_.left + x, t = plot_.top + y, rr = plot_.right + x, b = plot_.bottom + y;
  DCStateGuard guard(dc);
  dc->Select(chartTools_->pen(chartTools_->gridPen));
  dc->FillRect({l, t, rr, b}, static_cast<GdiBrush*>(gdiStockObject(GdiStock::WhiteBrush)));
  const float step = static_cast<float>(plot_.height()) / 10.0f;
  for (int i = 0; i <= kGridIntervals; ++i) {
    // Each row is computed from the bottom rather than from the previous row, so rounding does not
    // add up: with a step of 30.5, the offsets are 30, 61 and 91.
    const int yi = b - static_cast<int>(static_cast<float>(i) * step);
    dc->MoveTo(l, yi);
    dc->LineTo(rr, yi);
  }
  // At least 1, as it divides the width below.
  const int n = std::max(1, window_.GetDivisions());
  for (int j = 0; j <= n; ++j) {
    const int xj = j * (plot_.width() / n) + l;
    dc->MoveTo(xj, t);
    dc->LineTo(xj, b);
  }
  dc->Select(chartTools_->pen(chartTools_->markerPen));
  // The live marker stays one column inside the plot, because the clip and fill leave out the
  // right edge itself.
  const int xm = window_.IsLive() ? rr - 1 : (l + rr) / 2;
  dc->MoveTo(xm, t);
  dc->LineTo(xm, b);
}

void GrHistItemImpl::DrawCurve(GdiDC* dc, const HistCurveRecord& c, int x, int y, bool hot) {
  if (!c.curve) return;
  // Analog curves hang from the plot's top, digital ones from the base of their band. Draw uses
  // the same origin for the pick map; if the two differed, the pointer would miss the visible
  // curve.
  const int oy = c.digitalNumber == 0 ? plot_.top : BandBase(c.digitalNumber);
  c.curve->Draw(dc, plot_.left + x, oy + y, static_cast<HistTime>(window_.GetStart()),
                static_cast<HistTime>(window_.GetEnd()), hot);
}

void GrHistItemImpl::DrawLabel(GdiDC* dc, HistCurveRecord& c, int x, int y) {
  DefCord cord;
  c.parm->CopyCoordinate(cord);
  char path[256] = "";
  cord.toPath(path, sizeof path, nameStyle_);
  DCStateGuard guard(dc);
  dc->Select(chartTools_->font(chartTools_->labelFont));
  dc->SetTextColor(g_stdPalette[0].toColorRef());
  dc->SetBkMode(kBkTransparent);
  dc->TextOut(plot_.left + x + 10, y + 10, path);
}

void GrHistItemImpl::DrawNotes(GdiDC* dc, GdiDC* pick, int c, int x, int y) {
  HistCurveRecord& rec = curves_[c];
  for (int k = 0; k < static_cast<int>(rec.notes.size()); ++k) {
    HistPinnedNote& n = rec.notes[k];
    const bool hot = hover_.kind == kHistHitNote && hover_.index == c && hover_.sub == k;
    // Recomputed from the stored sample on every draw, so a pinned callout follows its point when
    // the window or the scale moves.
    const GdiPoint a = SamplePoint(rec, n.sample);
    const int placement = CalloutPlacement(a.x, a.y);
    DrawCallout(dc, rec, n.sample, x, y, hot, true);
    if (c >= kHistPickCurves) continue;
    GdiBrush code(false, histPickColor(histNoteCode(c, k)));
    const GdiPoint box = annotator_->FillBox(pick, a.x, a.y, placement, &code);
    // The corner is kept in chart coordinates for OnMouseDown, which tests the close box against
    // it.
    n.boxX = box.x;
    n.boxY = box.y;
  }
}

void GrHistItemImpl::DrawCallout(GdiDC* dc, const HistCurveRecord& c, const ParmHistSample& s, int x, int y,
                                 bool hot, bool pinned) {
  // Anchor and placement are found in chart coordinates, as the plot is; the shift is added only
  // when drawing.
  const GdiPoint a = SamplePoint(c, s);
  const int placement = CalloutPlacement(a.x, a.y);
  const HistCalloutText t = CalloutText(c, s);
  annotator_->Draw(dc, x + a.x, y + a.y, histCurveLightBrush(c.parm->GetIndex()), placement, c.IsAnalog(),
                   c.parm->GetName(), t.value.c_str(), t.range.c_str(), t.time.c_str(), hot, pinned);
}

void GrHistItemImpl::DrawButtons(GdiDC* dc, GdiDC* pick, int x, int y) {
  for (int i = 0; i < kHistButtons; ++i) {
    HistButton* b = buttons_[i].get();
    if (b == nullptr) continue;
    b->Draw(dc, x, y, hover_.kind == kHistHitButton && hover_.index == i);
    // Painted after curves and callouts, so a button's code prevails wherever they meet.
    GdiBrush code(false, histPickColor(histButtonCode(i)));
    b->PaintPick(pick, &code);
  }
}
