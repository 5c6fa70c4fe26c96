// The owner of a project read by a fuzz target: no manager, no listeners.
#pragma once

#include <cstdint>

#include "model/project_file.h"

struct Owner : ProjectParent {
  void changed(uint32_t) override {}
  DefCord& getCord(DefCord& out, ControllerDef* c, const uint8_t stamp[16]) override {
    out = DefCord::forControllerId(c->getName(), stamp);
    return out;
  }
  void changed() override {}
  FncBlkDef* blockOfCord(DefCord) override { return nullptr; }
};
