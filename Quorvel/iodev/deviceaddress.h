// A device's project address as both device panes change it: the clash
// with another device of the comm or the controller's own, and the move
// that page items follow.
#pragma once

#include <cstdint>

class CommDef;
class DeviceDef;
class Form;

// True when the controller's own device or another device of the comm has
// the address; then the dialog "Device address already exists" was shown.
bool deviceAddressClashes(Form* owner, CommDef* comm, int32_t address, int32_t ownAddress);
// The device takes the address; page items that point at it follow.
void moveDeviceAddress(DeviceDef* device, int32_t address);
