// Fixed tables of the device model that depend on the device type (0..22):
// the labels of a device's physical I/O points, from which its default I/O
// block names are made, and the block types each device type allows.
#pragma once

#include <cstdint>

#include "model/fncblkdef.h"

constexpr int32_t kDeviceTypeCount = 23;

constexpr int32_t kMaxIoPoints = 50;

// The label of point `index` of an I/O block type (1 AI, 2 AO, 3 DI, 4 DO;
// 34 CI and 35 FI use the AI rows) on a device type; null for types below 3,
// other block types, indexes past the row's last label and any index or type
// outside the tables.
const char* ioPointLabel(int32_t devType, int32_t ioType, int32_t index);

// The default name of an I/O point before it is made unique: mode -1 gives
// the block type code and the label ("AI9"), mode 1 "ON" and the label, mode
// 0 "OFF" and the label; device type 17 point 28 in mode -1 is "CO2". False
// (and an empty text) when the point has no label or the mode is another.
bool composeIoName(int32_t devType, int32_t ioType, int32_t index, int32_t mode, char* out, int32_t size);

// Whether a block type 0..40 may be placed on a device of a type 0..22;
// false outside the table.
bool blockAllowedOnDevice(int32_t devType, int32_t blockType);
