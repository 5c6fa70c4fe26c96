// What the canvas model asks of its owner (the program pane): carry a typed
// value or an automatic/manual switch to the controller. The model ignores
// the results; the pane logs or shows them.
#pragma once

#include <cstdint>

#include "model/defcord.h"

class ContentsMgrParent {
 public:
  virtual ~ContentsMgrParent() = default;
  virtual void SetAutoManual(DefCord cord, uint8_t state) = 0;
  virtual void SetValue(DefCord cord, float value) = 0;
};
