// Drawing tools of a known unit for item tests, and an owner that records
// the events its items send.
#pragma once

#include <memory>
#include <vector>

#include "Graphics/gritem.h"
#include "Graphics/sizedtools.h"
#include "platform/ui/uiwindow.h"

// P(u) = (u * unit + 50000) / 100000: unit 1000 gives P(u) = u / 100.
inline std::unique_ptr<SizedDrawingTools> toolsOfUnit(int unit) {
  platform::ui::ensureApplication();
  return std::unique_ptr<SizedDrawingTools>(createSizedDrawingTools(nullptr, 100, 100, 1, 1, unit / 100.0));
}

struct RecordingParent : GrItemParent {
  bool Notify(int itemId, int event) override {
    ids.push_back(itemId);
    events.push_back(event);
    return true;
  }
  std::vector<int> ids;
  std::vector<int> events;
};
