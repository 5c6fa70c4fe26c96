/*
 * Tells an owner to show an item's info once the pointer has rested on it for over a second, and
 * to hide it when the pointer goes. OnHover records the start, and OnTimer must be called
 * repeatedly, as it alone triggers the showing.
 */
#include "Graphics/widgets/grhover.h"

#include "Graphics/gritem.h"
#include "qvtoolslib/timeutil.h"

namespace {

constexpr double kTicksPerSecond = 10000000.0;  // FILETIME counts 100 ns

void notify(GrItemParent* owner, int id, int event) {
  if (owner != nullptr) owner->Notify(id, event);
}

}  // namespace

void GrHover::OnHover(bool over, GrItemParent* owner, int id) {
  // Repeated reports must not restart the wait.
  if (over == hovering_) return;
  hovering_ = over;
  if (over) {
    hoverStart_ = getUtcFileTime();
  } else {
    Hide(owner, id);
  }
}

void GrHover::OnTimer(GrItemParent* owner, int id) {
  if (infoShown_) {
    if (!hovering_) Hide(owner, id);
    return;
  }
  if (!hovering_) return;
  // Strictly more than one second; a clock set back shows nothing.
  const int64_t ticks = static_cast<int64_t>(getUtcFileTime() - hoverStart_);
  // 10,000,000 ticks is not enough; 10,000,001 is.
  if (static_cast<double>(ticks) / kTicksPerSecond > 1.0) {
    infoShown_ = true;
    notify(owner, id, kGrEvInfoShow);
  }
}

void GrHover::OnLeave(GrItemParent* owner, int id) {
  hovering_ = false;
  Hide(owner, id);
}

void GrHover::Hide(GrItemParent* owner, int id) {
  if (!infoShown_) return;
  // Cleared before the call, so an owner that calls back in gets no second hide event.
  infoShown_ = false;
  notify(owner, id, kGrEvInfoHide);
}
