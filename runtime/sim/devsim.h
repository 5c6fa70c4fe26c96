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
#include "runtime/commdevpart.h"

class DeviceDef;

// The comm's part (CommDevPart) has no line: its writes are the device's
// own. A simulated device is always current, counts as scanned (mode 0) and
// has its data ready while it is simulated; any scan mode but OFF (2)
// simulates it.
class DevSimRT : public CommDevPart {
 public:
  // Leaves the history recorder and releases the blocks; saves nothing.
  ~DevSimRT() override = default;
  // One simulation step; stamp: the table's time becomes now.
  virtual void Step(bool stamp) = 0;
  // state not 0: manual (the block holds its value); 0: automatic (the
  // block is rebuilt from its initial state).
  virtual RTStatus WriteManOverride(DefCord cord, uint8_t state) = 0;
  virtual RTStatus SetBlkValue(DefCord cord, float value) = 0;
  virtual RTStatus WriteRegValue(int32_t reg, int16_t value) = 0;
  // SaveNV writes the non-volatile file when a settable value changed.

  // Whether steps evaluate the blocks; the comm switches it.
  virtual bool IsSimulated() = 0;
  virtual void SetSimulated(bool on) = 0;
  virtual uint8_t GetModelCode() = 0;
  // The device definition's 16-byte version stamp.
  virtual void GetIdentity(uint8_t out[16]) = 0;

  // CommDevPart
  RTStatus SetBlkValue(qvNet*, DefCord cord, float value) final { return SetBlkValue(cord, value); }
  RTStatus WriteManOverride(qvNet*, DefCord cord, int32_t state) final {
    return WriteManOverride(cord, static_cast<uint8_t>(state));
  }
  RTStatus WriteRegValue(qvNet*, int32_t reg, int16_t value) final { return WriteRegValue(reg, value); }
  RTStatus IsDataReady(bool& ready) final {
    ready = IsSimulated();
    return rtStatusOk;
  }
  RTStatus RequestTempScan() final { return rtStatusOk; }
  RTStatus CancelTempScan() final { return rtStatusOk; }
  int32_t GetScanMode() final { return 0; }
  void SetScanMode(int32_t mode) final { SetSimulated(mode != 2); }
};

class RTdata;

// A new simulated device of a definition (copied; later edits are not
// seen), started from its non-volatile file.
DevSimRT* CreateDevSimRT(DeviceDef* device, RTdata* dataIntf, double recordingInterval);

// The non-volatile file's name of a device: the comm name with every byte
// outside [A-Za-z0-9_-] written as %XX, '@', then the address; two devices
// never share a file and the name never leaves the data folder.
void simNVFileName(char* out, int32_t size, const char* commName, int32_t address);
