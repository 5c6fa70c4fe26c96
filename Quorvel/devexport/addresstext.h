// The address rules of the device commands: the address text of the Add
// Device(s) dialog and the address a pasted device takes. Devices answer
// on Modbus unit addresses 1 to 247; anything else is never given to a new
// device (0 is the broadcast address, 248 and above are reserved): the
// model's isDeviceAddress.
#pragma once

#include <cstdint>
#include <vector>

class CommDef;

// The dialog keeps at most this many characters of the address text.
constexpr int32_t kAddressTextLimit = 264;

// "3,10, 101:110": numbers and ranges ("first-last" or "first:last"), each
// address once in the order first named; 0, reversed ranges and addresses
// outside 1..247 are left out.
std::vector<int32_t> parseAddressText(const char* text);

// The first address the comm has free from start up to 247, then from 1;
// 0 when every unit address is taken. The comm's own rule decides what is
// free (it also keeps the controller's internal device's address).
int32_t nextFreeUnitAddress(CommDef* comm, int32_t start);
