// A device's non-volatile values between the device and its definition: read
// into the definition's "NVInfo" item, written back from it in batches, and
// cleared in the device, for the workbench's main window and its transfer
// forms; the runtime calls go through callWithSync (mainform/mainsync.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/controllerrt.h"

class DeviceDef;

// A bulk write carries at most this many values.
constexpr int32_t kNVWriteBatch = 25;

// The indexes of the device's blocks that keep values across power cycles,
// in block order.
std::vector<int32_t> nvBlockIndexes(DeviceDef* device);
// Reads those blocks' values and stores them with their names and a time
// stamp as "NVInfo". A device with no data yet (101008) is waited for with
// waitForDevice (true: read once more). False with the status when the read
// failed.
bool nvReadDevice(ControllerRT* runtime, DeviceDef* device, RTStatus& status,
                  const std::function<bool()>& waitForDevice);
// Writes the stored values to the blocks of the same names, kNVWriteBatch at
// a time; entries whose block is gone are skipped. False when a batch failed.
bool nvWriteDevice(ControllerRT* runtime, DeviceDef* device, RTStatus& status);
bool nvClearDevice(ControllerRT* runtime, DeviceDef* device, RTStatus& status);
