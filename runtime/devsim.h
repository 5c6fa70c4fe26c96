// DevSimRT: one simulated device. It runs a device's function-block program
// without hardware: each step evaluates every block once, in table order,
// against a value table laid out like a real device's, reports the values
// to the history recorder and keeps the settable values in a non-volatile
// file. The owning comm serialises steps and operations.
#pragma once

#include <cstdint>
#include <vector>

#include "model/controllerrt.h"
#include "model/defcord.h"

class DeviceDef;

class DevSimRT {
 public:
  // Leaves the history recorder and releases the blocks; saves nothing.
  virtual ~DevSimRT() = default;
  // Appends the cord of every block of the device, in block order.
  virtual void CollectPoints(std::vector<DefCord>& list) = 0;
  // One simulation step; stamp: the table's time becomes now.
  virtual void Step(bool stamp) = 0;
  // state not 0: manual (the block holds its value); 0: automatic (the
  // block is rebuilt from its initial state).
  virtual RTStatus WriteManOverride(DefCord cord, uint8_t state) = 0;
  virtual RTStatus GetAutoManStates(DefCord cord, int32_t& count, std::vector<uint8_t>& states) = 0;
  virtual RTStatus GetBlkValue(DefCord cord, float& value, uint64_t& time) = 0;
  virtual RTStatus SetBlkValue(DefCord cord, float value) = 0;
  // The table value of the block of a Modbus register, scaled by its format.
  virtual RTStatus ReadRegValue(int32_t reg, int16_t& value) = 0;
  virtual RTStatus WriteRegValue(int32_t reg, int16_t value) = 0;
  // Writes the non-volatile file when a settable value changed.
  virtual RTStatus SaveNV() = 0;
  virtual RTStatus ClearNV() = 0;
  virtual RTStatus IsNVChanged(bool& changed) = 0;
  virtual int32_t FindBlock(const char* name) = 0;

  // Whether steps evaluate the blocks; the comm switches it.
  virtual bool IsSimulated() = 0;
  virtual void SetSimulated(bool on) = 0;
  virtual int32_t GetAddress() = 0;
  virtual uint8_t GetModelCode() = 0;
  // The device definition's 16-byte version stamp.
  virtual void GetIdentity(uint8_t out[16]) = 0;
};

class RTdata;

// A new simulated device of a definition (copied; later edits are not
// seen), started from its non-volatile file.
DevSimRT* CreateDevSimRT(DeviceDef* device, RTdata* dataIntf, double recordingInterval);

// The non-volatile file's name of a device: the comm name with every byte
// outside [A-Za-z0-9_-] written as %XX, '@', then the address; two devices
// never share a file and the name never leaves the data folder.
void simNVFileName(char* out, int32_t size, const char* commName, int32_t address);
