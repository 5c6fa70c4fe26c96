// Test helpers of the program editor: a main window and a pane that record
// what the canvas model tells them, and makers of devices and blocks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "editor/contentsmgrparent.h"
#include "mainform/mainform.h"
#include "model/blk_io.h"
#include "model/blk_pidfx.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/countedptr.h"

struct RecordingMainForm : QVMainForm {
  std::vector<bool> blockCommands;  // every enableBlockCommands, in order
  int pasteEnables = 0;
  void enableBlockCommands(bool enable) override { blockCommands.push_back(enable); }
  void enablePasteBlocks() override { ++pasteEnables; }
  bool syncDeviceProgram(ControllerRT*, DeviceDef*) override { return true; }
  char* getProjectName(char* buffer, int size) override {
    if (size > 0) buffer[0] = '\0';
    return buffer;
  }
  bool commandsEnabled() const { return !blockCommands.empty() && blockCommands.back(); }
};

// Installs itself as the main window while it lives.
struct ScopedMainForm : RecordingMainForm {
  ScopedMainForm() { setMainForm(this); }
  ~ScopedMainForm() override { setMainForm(nullptr); }
};

struct RecordingParent : ContentsMgrParent {
  struct Write {
    int32_t blockIndex;
    std::string blockName;
    float value;
    uint8_t state;
  };
  std::vector<Write> values, states;
  void SetAutoManual(DefCord cord, uint8_t state) override {
    states.push_back({cord.blockIndex, cord.blockName, 0.0f, state});
  }
  void SetValue(DefCord cord, float value) override { values.push_back({cord.blockIndex, cord.blockName, value, 0}); }
};

// A generic Modbus device (type 21) has no blocks of its own; a network PC
// (type 14) starts with its SYS block.
inline CountedPtr<DeviceDef> makeDevice(int32_t devType = 21, const char* name = "Dev") {
  return CountedPtr<DeviceDef>(newDefaultDevice(devType, name, 7, 0));
}

inline FncBlkDef* addLogic(DeviceDef* d, int32_t type, const char* name, int32_t x = 0, int32_t y = 0) {
  CountedPtr<FncBlkDef> b(newBlockDef(type, name, 0));
  b->canvasX = x;
  b->canvasY = y;
  d->addBlock(b);
  return b.get();
}

inline FXFncBlkDef* addFx(DeviceDef* d, const char* name, const char* expression) {
  auto* fx = static_cast<FXFncBlkDef*>(addLogic(d, BT_FX, name));
  fx->setExpression(expression);
  return fx;
}

inline PIDFncBlkDef* addPid(DeviceDef* d, const char* name, const char* input) {
  auto* pid = static_cast<PIDFncBlkDef*>(addLogic(d, BT_PID, name));
  pid->pv = BlkParm::make(input, 0.0, true);
  return pid;
}

inline FncBlkDef* addInput(DeviceDef* d, const char* name, int32_t channel, int32_t row) {
  CountedPtr<FncBlkDef> b(new AIFncBlkDef(name, channel));
  d->addBlock(b);
  b->canvasY = row;
  return b.get();
}

inline AOFncBlkDef* addOutput(DeviceDef* d, const char* name, int32_t channel, const char* input) {
  CountedPtr<FncBlkDef> b(new AOFncBlkDef(name, channel));
  d->addBlock(b);
  auto* ao = static_cast<AOFncBlkDef*>(b.get());
  setFixedText(ao->input, input, kBlockNameSize);
  return ao;
}
