// The canvas operations the program pane drives besides the drawing ones of
// DevProgqv: the modes, the timer tick and the live-value hand-over. The
// pane finds them on the canvas object that control 2138 answers with; a
// canvas without them is driven for drawing only.
#pragma once

#include <cstdint>

class DevProgqvModes {
 public:
  virtual ~DevProgqvModes() = default;
  virtual void SetRunMode() = 0;
  virtual void SetPageScrollMode() = 0;
  virtual void SetEditMode() = 0;
  virtual void BeginInsertBlock(int32_t blockType) = 0;
  virtual void AnimateTick() = 0;
  virtual void LiveValuesReady() = 0;
};
