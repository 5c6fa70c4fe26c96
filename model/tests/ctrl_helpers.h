// Test helpers for controllers, comms and pages: owners that record what
// the definitions tell them, and byte views of saved definitions.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/controllerdef.h"
#include "model/pagedef.h"
#include "model/tests/record_helpers.h"

// The project manager's side of a controller.
struct RecordingOwner : ControllerDefParent {
  std::vector<uint32_t> flags;
  void changed(uint32_t f) override { flags.push_back(f); }
  DefCord& getCord(DefCord& out, ControllerDef* c, const uint8_t stamp[16]) override {
    out = DefCord::forControllerId(c->getName(), stamp);
    return out;
  }
};

// A controller's side of a comm.
struct RecordingController : CommDefParent {
  std::vector<uint32_t> flags;
  int32_t touches = 0;
  DeviceDef* internal = nullptr;
  void changed(uint32_t f) override { flags.push_back(f); }
  DefCord& getCommCord(DefCord& out, CommDef* comm, const uint8_t stamp[16]) override {
    out = DefCord::forController("Ctrl");
    out.level = 2;
    std::strncpy(out.commName, comm->getName(), DefCord::kNameSize - 1);
    std::memcpy(out.commStamp, stamp, 16);
    return out;
  }
  CommDef* getCommByName(const char*) override { return nullptr; }
  MutableNameList* getCommNames(CommDef*) override { return nullptr; }
  DeviceDef* getInternalDevice() override { return internal; }
  void touch() override { ++touches; }
};

// The project manager's side of a page.
struct RecordingPageOwner : PageDefParent {
  int32_t changes = 0;
  std::map<std::string, FncBlkDef*> blocks;  // by block name
  void changed() override { ++changes; }
  FncBlkDef* blockOfCord(DefCord cord) override {
    auto it = blocks.find(cord.blockName);
    return it != blocks.end() ? it->second : nullptr;
  }
};

inline std::vector<uint8_t> stampBytes(const uint8_t s[16]) { return std::vector<uint8_t>(s, s + 16); }

template <class T>
std::vector<uint8_t> stampOfDef(T& def) {
  uint8_t s[16];
  def.getStamp(s);
  return stampBytes(s);
}

// The bytes of a definition saved into a top-level record.
template <class T>
std::vector<uint8_t> savedBytes(T& def) {
  return recordBytes([&](pStreamW& w) { def.save(w); });
}

inline CountedPtr<DeviceDef> device(const char* name, int32_t address, int32_t type = 14) {
  return CountedPtr<DeviceDef>(newDefaultDevice(type, name, address, 0));
}

inline CountedPtr<CommDef> comm(const char* name, int32_t portKind = PK_SERIAL) {
  return CountedPtr<CommDef>(newCommDef(portKind, 0, name));
}
