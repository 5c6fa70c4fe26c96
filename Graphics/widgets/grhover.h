// The hover-and-info timing of the items with a hover area: the pointer
// resting on the area for more than one second shows the item's
// information (event 4); leaving hides it (event 5). Time is UTC now from
// the program's clock, read at the move and at each timer tick.
#pragma once

#include <cstdint>

class GrItemParent;

class GrHover {
 public:
  void OnHover(bool over, GrItemParent* owner, int id);
  void OnTimer(GrItemParent* owner, int id);
  void OnLeave(GrItemParent* owner, int id);
  bool IsInfoShown() const { return infoShown_; }
  bool IsHovering() const { return hovering_; }

 private:
  void Hide(GrItemParent* owner, int id);

  uint64_t hoverStart_ = 0;
  bool hovering_ = false;
  bool infoShown_ = false;
};
