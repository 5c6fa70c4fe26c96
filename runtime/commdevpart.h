// CommDevPart: what a comm asks of one of its devices, whatever runs it: the
// device runtime of a real line (DevRT) or the simulated device (DevSimRT).
// The comm finds the device and holds its locks for the call; the part
// answers. net: the comm's line, held for the call; none on a comm without
// one.
#pragma once

#include <cstdint>
#include <vector>

#include "model/controllerrt.h"
#include "model/defcord.h"

class qvNet;

class CommDevPart {
 public:
  virtual ~CommDevPart() = default;
  virtual int32_t GetAddress() = 0;
  // Appends the cord of every block, in block order.
  virtual void CollectPoints(std::vector<DefCord>& list) = 0;
  virtual RTStatus IsDataReady(bool& ready) = 0;
  virtual RTStatus RequestTempScan() = 0;
  virtual RTStatus CancelTempScan() = 0;
  virtual RTStatus GetBlkValue(DefCord cord, float& value, uint64_t& time) = 0;
  virtual RTStatus SetBlkValue(qvNet* net, DefCord cord, float value) = 0;
  virtual RTStatus WriteManOverride(qvNet* net, DefCord cord, int32_t state) = 0;
  // states gets one byte (0 or 1) per block with manual override.
  virtual RTStatus GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) = 0;
  // A block value as a 16-bit register value scaled by its display format.
  virtual RTStatus ReadRegValue(int32_t reg, int16_t& value) = 0;
  virtual RTStatus WriteRegValue(qvNet* net, int32_t reg, int16_t value) = 0;
  // The non-volatile values the program keeps for the device.
  virtual RTStatus SaveNV() = 0;
  virtual RTStatus ClearNV() = 0;
  virtual RTStatus IsNVChanged(bool& changed) = 0;
  // The scan mode of the device definition (2: off).
  virtual int32_t GetScanMode() = 0;
  virtual void SetScanMode(int32_t mode) = 0;
  // The block's index by name, -1 when absent.
  virtual int32_t FindBlock(const char* name) = 0;
};
