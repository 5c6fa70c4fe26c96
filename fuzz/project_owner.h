// The owner of a project read by a fuzz target: no manager, no listeners.
// Included after "model/project_file.h": a header of this folder includes
// no library of its own, as each target links only what its source names.
#pragma once

#include <cstdint>

struct Owner : ProjectParent {
  void changed(uint32_t) override {}
  DefCord& getCord(DefCord& out, ControllerDef* c, const uint8_t stamp[16]) override {
    out = DefCord::forControllerId(c->getName(), stamp);
    return out;
  }
  void changed() override {}
  FncBlkDef* blockOfCord(DefCord) override { return nullptr; }
};
