// What the node pane's identification tab reads from a controller status:
// the in-sync sums of the project side and the server status text.
#pragma once

#include <cstdint>
#include <string>

#include "model/controllerrt.h"

class ControllerDef;

// Task memory below this many bytes earns the low-memory warning.
constexpr uint32_t kLowTaskMemory = 2048;

// The two little-endian 64-bit halves of a 16-byte stamp added as one
// unsigned 64-bit number (the carry out of the low 32 bits kept, the one
// out of 64 bits dropped).
uint64_t stampHalvesSum(const uint8_t stamp[16]);
// The first 8 bytes of the controller's stamp, little-endian.
uint64_t controllerStampWord(ControllerDef* controller);
// The project's configuration sum of a controller: its stamp halves, then
// for every comm its device sum and its stamp halves.
uint64_t projectConfigSum(ControllerDef* controller);
// In sync: the configuration sums agree and, for a network controller, the
// server holds the controller's own stamp too.
bool nodeInSync(ControllerDef* controller, const CtrlStatus& status, bool local);
// The status text of 1072: version, connections and server time, with the
// low-memory warning when a network controller's task ran short.
std::string serverStatusText(const CtrlStatus& status, bool local);
