// The drags of the program canvas, one from a press to its release: moving
// the selected blocks, the rubber band, scrolling by dragging the page and
// a drag handed to a value monitor. Points are window pixels of the canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/proqvblock.h"
#include "forms_src/dragparents.h"
#include "qvtoolslib/countedptr.h"

class DevProgqvImpl;

// The selected blocks follow the pointer and are placed at the release:
// logic blocks where they land, inputs and outputs in the nearest row.
class BlockMoverDragProcessor : public DragProcessor {
 public:
  BlockMoverDragProcessor(DevProgqvImpl* canvas, int32_t x, int32_t y);
  void Move(int x, int y) override;
  void Drop(int x, int y) override;

 private:
  struct Moved {
    int32_t startX, startY;  // image pixels of the top-left corner
    int32_t index;           // contents index
    CountedPtr<ProqvBlock> block;
  };
  void Follow(Moved& m, int32_t x, int32_t y) const;
  // Layout when the page no longer holds the program, else render.
  void PageCheck();

  int32_t pressX_, pressY_;
  std::vector<Moved> moved_;
  DevProgqvImpl* canvas_;
};

// The rubber band: selects the blocks lying wholly inside it.
class SelectionDragProcessor : public DragProcessor {
 public:
  SelectionDragProcessor(DevProgqvImpl* canvas, int32_t x, int32_t y, int32_t keyFlags);
  void Move(int x, int y) override;
  void Drop(int x, int y) override;

 private:
  void Band(int32_t x, int32_t y);

  int32_t startX_, startY_;  // image pixels of the press
  DevProgqvImpl* canvas_;
};

// The page point under the pointer at the press stays under it.
class MoveOriginDragProcessor : public DragProcessor {
 public:
  MoveOriginDragProcessor(DevProgqvImpl* canvas, int32_t x, int32_t y);
  void Move(int x, int y) override;
  void Drop(int, int) override {}

 private:
  int32_t startX_, startY_;  // image pixels of the press
  DevProgqvImpl* canvas_;
};

// Hands the press, moves and release to a monitor of the canvas's list.
class MonitorDragProcessor : public DragProcessor {
 public:
  MonitorDragProcessor(DevProgqvImpl* canvas, int32_t x, int32_t y, int32_t keyFlags, int32_t monitorIndex);
  void Move(int x, int y) override;
  void Drop(int x, int y) override;

 private:
  int32_t pressX_, pressY_;
  DevProgqvImpl* canvas_;
  int32_t index_;
};
