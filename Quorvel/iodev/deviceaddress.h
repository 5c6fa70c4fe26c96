// A device's name and project address as both device panes change them:
// the typed address, the clash with another device of the comm or the
// controller's own, and the move that page items follow.
#pragma once

#include <cstdint>

class CommDef;
struct DefCord;
class DeviceDef;
class Form;

// The device takes the name unless it differs only in letter case; the
// tree's item follows.
void renameDevice(DeviceDef* device, const char* name);
// The address a typed text moves the device to; -1 for a text that is no
// unit address (it stays in the edit only) or the present address.
int32_t typedDeviceAddress(DeviceDef* device, const char* text);
// The address of the controller's own device (the first device of its first
// comm) for a cord below the controller; -1 when there is none.
int32_t controllerOwnAddress(const DefCord& cord);
// True when the controller's own device or another device of the comm has
// the address; then the dialog "Device address already exists" was shown.
bool deviceAddressClashes(Form* owner, CommDef* comm, int32_t address, int32_t ownAddress);
// The device takes the address; page items that point at it follow.
void moveDeviceAddress(DeviceDef* device, int32_t address);
