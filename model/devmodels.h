// Device type categories and the hardware model codes that devices report.
#pragma once

#include <cstdint>

// The category (0, 1 or 2) of a device type 0..22; the workbench picks a
// device's picture by it. Types outside 0..22 give 0.
int32_t devCategory(int32_t devType);
// The model code of the first pair of the type; 0 when no pair has it.
uint8_t devModelCode(int32_t devType);
// The type of the first pair whose code equals the low byte; 0 when none.
int32_t devTypeOfModel(int32_t modelCode);
// The device type a definition's type expects the device to report: the
// types 12 and 11 run on the hardware of 8 and 6.
int32_t expectedHwType(int32_t devType);
// Types whose program image has 15-byte block records.
bool isPIC18Device(int32_t devType);
