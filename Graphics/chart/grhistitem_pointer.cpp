// The trend chart's pointer handling: hover with bring-to-front, pinning
// and removing callouts, button presses and the pan of a fixed window.
#include <algorithm>
#include <cstring>

#include "Graphics/chart/grhistitem_impl.h"

// The others close up: A B C with c 0 becomes B C A. Callers must therefore correct any index they
// hold. The axis is taken over even when the curve was already last, and a digital curve leaves
// the previous axis standing.
void GrHistItemImpl::BringToFront(int c) {
  if (c < 0 || c >= static_cast<int>(curves_.size())) return;
  if (c != static_cast<int>(curves_.size()) - 1) {
    HistCurveRecord r = std::move(curves_[c]);
    curves_.erase(curves_.begin() + c);
    curves_.push_back(std::move(r));
    // The pick map still carries the old indices, so hovering pauses until the next Draw.
    drawn_ = false;
  }
  const HistCurveRecord& top = curves_.back();
  if (!top.IsAnalog()) return;
  HistqvScale* sc = top.Scale();
  const char* unit = sc->GetListName();
  axis_.unit = std::string(unit != nullptr ? unit : "").substr(0, 19);
  axis_.min = static_cast<float>(sc->GetLow());
  axis_.max = static_cast<float>(sc->GetHigh());
  axis_.divisions = sc->GetDivisions();
}

bool GrHistItemImpl::OnMouseHover(int x, int y) {
  if (!drawn_) return false;
  HistHitCode h = HitTest(x, y);
  const int last = static_cast<int>(curves_.size()) - 1;
  if (!h.Same(hover_)) {
    if (h.kind == kHistHitCurve) {
      BringToFront(h.index);
      // The hit named the old place; the curve is now the last.
      h.index = last;
    } else if (h.kind == kHistHitNote && h.index <= last) {
      BringToFront(h.index);
      h.index = last;
      std::vector<HistPinnedNote>& notes = curves_.back().notes;
      if (h.sub < static_cast<int>(notes.size())) {
        // Copied before the erase, which would destroy the original; at the end of the list the
        // callout is drawn over its neighbours.
        HistPinnedNote n = notes[h.sub];
        notes.erase(notes.begin() + h.sub);
        notes.push_back(n);
        h.sub = static_cast<int>(notes.size()) - 1;
      }
      drawn_ = false;
    }
    hover_ = h;
    RequestRedraw();
    return true;
  }
  // Same curve at another column: the callout has to move to the sample there.
  if (h.kind == kHistHitCurve && h.x != hover_.x) {
    hover_ = h;
    RequestRedraw();
    return true;
  }
  return false;
}

void GrHistItemImpl::PinNote(int x, int y) {
  const int c = hover_.index;
  if (c < 0 || c >= static_cast<int>(curves_.size())) return;
  HistCurveRecord& rec = curves_[c];
  // A ninth callout's code would read as the first's.
  if (rec.notes.size() >= static_cast<size_t>(kHistMaxNotes)) return;
  const ParmHistSample* s = SampleUnder(rec, x);
  if (s == nullptr) return;
  // Stores a copy of the sample, so the callout outlives the next RefreshData. Its box corner
  // stays 0, 0 until it is drawn.
  rec.notes.push_back({*s, 0, 0});
  hover_ = HistHitCode{kHistHitNote, c, static_cast<int>(rec.notes.size()) - 1, x, y};
}

// Acts on hover_, not on the pick map, so the caller must hover at the same point first. True
// means moves and the release are wanted.
bool GrHistItemImpl::OnMouseDown(int x, int y, unsigned) {
  switch (hover_.kind) {
    case kHistHitButton:
      if (hover_.index >= 0 && hover_.index < kHistButtons) buttons_[hover_.index]->OnPress();
      // True even though nothing is dragged: the button needs its release.
      return true;
    case kHistHitCurve:
      PinNote(x, y);
      RequestRedraw();
      return false;
    case kHistHitNote: {
      if (hover_.index >= static_cast<int>(curves_.size())) return false;
      std::vector<HistPinnedNote>& notes = curves_[hover_.index].notes;
      if (hover_.sub >= static_cast<int>(notes.size())) return false;
      const HistPinnedNote& n = notes[hover_.sub];
      if (annotator_->HitClose(n.boxX, n.boxY, x, y)) {
        notes.erase(notes.begin() + hover_.sub);
        hover_.kind = kHistHitNone;
        RequestRedraw();
      }
      return false;
    }
    default:
      // Moves are measured from this start, not from one another.
      dragStart_ = window_;
      dragX_ = x;
      lastShift_ = 0;
      return window_.IsLive() == 0;
  }
}

void GrHistItemImpl::OnMouseMove(int x, int) {
  if (hover_.kind != kHistHitNone) return;
  const int w = plot_.width();
  if (w <= 0) return;
  // The whole way from the press, so rounding does not build up: a span of 3600 seconds over 400
  // pixels, pressed at 300 and now at 200, shifts by 3600 * 100 / 400 = 900 seconds.
  const double shift = dragStart_.GetSpanSeconds() * (dragX_ - x) / w;
  if (shift == lastShift_) return;
  HistTimeWindow moved = dragStart_;
  moved.ShiftSeconds(shift);
  window_ = moved;
  lastShift_ = shift;
  RequestRedraw();
}

// The owner hears of a pan only here; the moves just ask for redraws.
void GrHistItemImpl::OnMouseUp(int, int) {
  if (hover_.kind == kHistHitNone) {
    ReportTimeWindow();
  } else if (hover_.kind == kHistHitButton && hover_.index >= 0 && hover_.index < kHistButtons) {
    buttons_[hover_.index]->OnRelease();
  }
}
