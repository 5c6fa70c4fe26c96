// LarkmeshNet: devices behind a Lark Mesh radio coordinator on a local
// serial port. The coordinator behaves as an RS-485 line, so the transport
// is a serial line (commnet.h) fixed at 19200 baud 8N1 with a 500 ms port
// time-out, whatever the definition says; the coordinator's MAC address
// only names it.
#pragma once

#include <cstdint>

#include "runtime/qvnet.h"

// SetServer takes name (the coordinator's port) and id (its MAC address,
// decimal, or hexadecimal after "0x").
class LarkmeshNet : public qvNet {};

// Opens the port at once.
LarkmeshNet* newLarkmeshNet(const char* portName, int32_t macAddress);
